// OptionalContentJoin: the optional content (layers) of both inputs as one
// /OCProperties, a new object: /OCGs lists the first input's groups, then
// the second's; the default configuration /D shows every group as its own
// document showed it, and lists both inputs' /Order (the second's after the
// first's), /RBGroups, /Locked and /AS; the alternate configurations
// /Configs of both follow one another. The first input's other entries of
// /D and of /OCProperties are kept (the second's where the first input has
// none).
//
// Format notes: a group's state in its document is the default
// configuration's /BaseState (ON unless it says OFF; Unchanged counts as
// ON in a default configuration) unless the group is listed in /ON or
// /OFF. The two documents may have different base states, so the joined
// configuration lists every group in /ON or /OFF, and a group off in its
// document stays off. Two groups of the same name, one in each input, stay
// two groups with states of their own: no second-input group may stand
// replaced by a first-input one (SecondInputEdits::keepApart).
#ifndef CORVEX_MERGE_PARTS_OPTIONALCONTENTJOIN_H
#define CORVEX_MERGE_PARTS_OPTIONALCONTENTJOIN_H

#include "io/RenumberedCopy.h"
#include "parts/JoinedText.h"
#include "parts/PartReader.h"

#include <cstdint>
#include <vector>

class SecondInputEdits;

class OptionalContentJoin
{
public:
    // Reads an input's /OCProperties: its groups and their states.
    PartState read(InputSide side, PartReader& reader, const PartValue& catalog);
    bool secondHasGroups() const { return !sides[1].groups.empty(); }

    // Puts the joined dictionary's text together; the second input's groups
    // are kept apart from the first's.
    void join(PartReader& first, PartReader& second, SecondInputEdits& edits);
    void write(int32_t number, const Renumbering& numbering, MergeOutput& output) const;

private:
    struct Group
    {
        ObjectTextScanner::Value span; // in Side::groupArray
        bool on = true;
    };
    struct Side
    {
        PartValue properties;
        PartValue groupArray;
        std::vector<Group> groups;
        bool hasConfiguration = false;
        PartValue configuration; // /D
    };
    void readStates(PartReader& reader, Side& side);
    void appendGroups(bool on);
    void appendArrays(PartReader& first, PartReader& second, const PartValue* holders[2],
                      const char* key);
    void appendOtherEntries(const PartValue& dictionary, InputSide side,
                            const char* const* joinedKeys);

    Side sides[2];
    JoinedText joined;
};

#endif
