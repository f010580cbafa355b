// CatalogEdits: the changes the joins make to the first input's catalog, the
// one catalog of the output: an entry's value replaced, or the entry put in,
// right after the "<<", when the catalog has none.
// A join writes the catalog once with all of them, right after the header,
// so the first input's pass finds it placed and leaves it; an entry is never
// written twice. (A list join writes it again for every file it joins, the
// later copy being the one its table names.)
#ifndef CORVEX_MERGE_PARTS_CATALOGEDITS_H
#define CORVEX_MERGE_PARTS_CATALOGEDITS_H

#include <cstdint>
#include <string>
#include <vector>

class MergeInput;
class MergeOutput;

class CatalogEdits
{
public:
    // key: a name such as "/Outlines"; value: the text of its new value.
    void setValue(const char* key, const std::string& value);
    void setReference(const char* key, int32_t number, int32_t generation);
    bool empty() const { return edits.empty(); }

    // Whether first-input object n is the catalog these edits change: it is
    // written changed and must not stand for a second-input object.
    bool rewrites(int32_t n) const { return !edits.empty() && n == catalog; }

    // Writes the first input's catalog with the edits and places it; nothing
    // when there are none, or when the catalog has no dictionary to edit or
    // was placed already (an outline or page tree object that is also the
    // catalog, in a hostile file).
    void write(MergeInput& first, MergeOutput& output);

private:
    struct Edit
    {
        std::string key;
        std::string value;
    };
    std::vector<Edit> edits;
    int32_t catalog = 0;
};

#endif
