// DestinationTargets: which page a destination leads to, for the parts of
// a document that point at its pages (outline items, links, the open
// action, named destinations): an explicit destination names its page
// first; a named one is looked up among the document's named destinations,
// a string in the name tree (/Names /Dests), a name in the catalog's /Dests
// dictionary (each form also found in the other, as viewers do); a
// destination dictionary leads where its /D does. It also keeps the named
// destinations as written, with their pages, for a selection to prune.
#ifndef CORVEX_MERGE_PARTS_DESTINATIONTARGETS_H
#define CORVEX_MERGE_PARTS_DESTINATIONTARGETS_H

#include "parts/PartReader.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class DestinationTargets
{
public:
    // One named destination as written: its key's and its value's text.
    struct Named
    {
        std::string key;
        std::string value;
        int32_t page = 0;
    };
    // Where the names stand: the name tree (its holder is the names
    // dictionary) and the /Dests dictionary.
    struct Names
    {
        bool present = false;
        PartValue holder;
        std::vector<Named> entries;
    };

    // Reads both forms of the document's named destinations.
    void read(PartReader& reader, const PartValue& catalog);
    const Names& tree() const { return nameTree; }
    const Names& dictionary() const { return destsDictionary; }

    // The page object that destination (a value in holder) leads to; 0 when
    // it leads to none that is known.
    int32_t pageOf(PartReader& reader, const PartValue& holder,
                   const ObjectTextScanner::Value& destination) const;
    // The page that an item's or an annotation's /Dest, or else its GoTo
    // action's /D, leads to; hasTarget false when it has neither.
    int32_t targetOf(PartReader& reader, const PartValue& dictionary, bool& hasTarget) const;

private:
    int32_t explicitPage(PartReader& reader, const PartValue& value, int depth) const;
    int32_t resolvedPage(PartReader& reader, const PartValue& value, int depth) const;

    Names nameTree;
    Names destsDictionary;
    std::unordered_map<std::string, int32_t> treePages; // by the name's bytes
    std::unordered_map<std::string, int32_t> dictionaryPages;
};

#endif
