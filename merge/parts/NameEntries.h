// NameEntries: the names one input gives in one name tree (or /Dests
// dictionary), each with the text of its value as written, references
// still the input's own. A tree may hold hundreds of thousands of names, so
// they are kept in two runs of bytes (the names' bytes, the values' texts)
// with the ends of each entry, not as a string pair apiece.
#ifndef CORVEX_MERGE_PARTS_NAMEENTRIES_H
#define CORVEX_MERGE_PARTS_NAMEENTRIES_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class NameEntries
{
public:
    static constexpr size_t NotFound = SIZE_MAX;

    // key: the name's bytes; value: its value's text.
    void add(std::string_view key, std::string_view value);
    // Sorts the entries by name in byte order, as a name tree holds them,
    // keeping of equal names the first added. Ranks count in this order.
    void sortByKey();

    bool empty() const { return ends.empty(); }
    // Drops every entry, giving back their memory (a tree refused half read).
    void clear();

    // Entries, once sorted.
    size_t size() const { return order.size(); }
    std::string_view key(size_t rank) const { return keyOf(order[rank]); }
    std::string_view value(size_t rank) const { return valueOf(order[rank]); }
    // The rank of the name, or NotFound (once sorted).
    size_t find(std::string_view name) const;
    bool contains(std::string_view name) const { return find(name) != NotFound; }

private:
    std::string_view keyOf(uint32_t index) const;
    std::string_view valueOf(uint32_t index) const;

    std::string keys;
    std::string values;
    struct Ends
    {
        uint32_t key;
        uint32_t value;
    };
    std::vector<Ends> ends; // of each entry, in the order added
    std::vector<uint32_t> order;
};

#endif
