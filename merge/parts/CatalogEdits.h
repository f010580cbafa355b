// CatalogEdits: the changes the joins make to the first input's catalog, the
// one catalog of the output, and to the few first-input objects that hang
// from it and are joined in place (the structure tree root, the one element
// under it that takes the second document in): an entry's value replaced,
// or the entry put in, right after the "<<", when the object has none.
// Every new value is known before anything is written (it names the join's
// new objects, whose numbers are given first), so each edited object is
// written once, right after the header, with all of its edits; the first
// input's pass finds it placed and leaves it. (A list join writes them
// again for every file it joins, the later copy being the one its table
// names.)
#ifndef CORVEX_MERGE_PARTS_CATALOGEDITS_H
#define CORVEX_MERGE_PARTS_CATALOGEDITS_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class MergeInput;
class MergeOutput;

class CatalogEdits
{
public:
    // key: a name such as "/Outlines"; value: the text of its new value.
    void setValue(const char* key, const std::string& value);
    void setReference(const char* key, int32_t number, int32_t generation);
    // An edit of first-input object n, another than the catalog.
    void setObjectValue(int32_t n, const char* key, const std::string& value);
    bool empty() const { return edits.empty(); }

    // Whether first-input object n is one these edits change: it is
    // written changed and must not stand for a second-input object.
    bool rewrites(int32_t n) const;

    // Writes the first input's catalog and the other edited objects with
    // their edits and places each; an object is left as it is when it has
    // no dictionary to edit or was placed already (an outline or page tree
    // object that is also the catalog, in a hostile file).
    void write(MergeInput& first, MergeOutput& output);
    // The objects write writes (the catalog first input's).
    std::vector<int32_t> editedObjects(MergeInput& first) const;
    // The texts write would write, by object number, without writing them:
    // what a list's later joins read of the objects its joins edit.
    std::vector<std::pair<int32_t, std::string>> editedTexts(MergeInput& first) const;

private:
    struct Edit
    {
        int32_t object; // 0: the catalog
        std::string key;
        std::string value;
    };
    std::vector<int32_t> editedIds() const;
    bool editedText(MergeInput& first, int32_t n, int32_t editsOf, int32_t& generation,
                    std::string& edited) const;
    void writeObject(MergeInput& first, MergeOutput& output, int32_t n, int32_t editsOf);

    std::vector<Edit> edits;
    int32_t catalog = 0;
};

#endif
