// SecondInputEdits: the edit list of the second input: every change the
// joins of the document parts make in second-input objects, found before
// they are copied and made as each is copied (copyRenumbered). A renamed
// field gets its new /T; a use of a renamed destination gets the new name
// (a link's or outline item's /Dest, the /D of a GoTo action, also one
// reached through /Next); a default appearance (/DA) that names a renamed
// font gets the font's new name. Of the logical structure: a structure
// element whose role, class or ID is renamed gets the new name in its /S,
// /C or /ID, as does a table cell's /Headers that names a renamed ID; the
// /StructParent and /StructParents keys of pages, annotations and XObjects
// are shifted past the first input's keys (or removed where the second's
// tree is not joined); the second document's top elements get their new
// parent. Uses are found in the one sweep of duplicate detection over the
// second input (it watches that sweep), and the objects edited are the ones
// no written object may stand for, with the objects that must stay apart
// though they are copied as they are (a layer of the second input is
// another layer than an equal one of the first).
#ifndef CORVEX_MERGE_PARTS_SECONDINPUTEDITS_H
#define CORVEX_MERGE_PARTS_SECONDINPUTEDITS_H

#include "duplicates/SecondInputWatcher.h"
#include "io/RenumberedCopy.h"
#include "text/ObjectTextScanner.h"
#include "text/StringTokens.h"

#include <unordered_map>
#include <unordered_set>
#include <vector>

class SecondInputEdits : public SecondInputWatcher
{
public:
    // The renames whose uses the sweep looks for.
    void setDestinationRenames(StringTokens::NameLookup lookup)
    {
        destinations = std::move(lookup);
    }
    void setFontRenames(StringTokens::NameLookup lookup) { fonts = std::move(lookup); }
    void setRoleRenames(StringTokens::NameLookup lookup) { roles = std::move(lookup); }
    void setClassRenames(StringTokens::NameLookup lookup) { classes = std::move(lookup); }
    void setIdRenames(StringTokens::NameLookup lookup) { ids = std::move(lookup); }
    // The second input's parent tree keys, as its pages, annotations and
    // XObjects name them: shifted by so many keys, or removed.
    void shiftStructParents(int64_t by);
    void removeStructParents();

    // An edit of object n known before the sweep (a renamed field's /T).
    void add(int32_t n, const TextEdit& edit);
    // Object n is copied as it is, but no written object may stand for it.
    void keepApart(int32_t n) { apart.insert(n); }
    // Whether anything is edited or kept apart: else the sweep need not be
    // watched.
    bool active() const;
    // The edits of object n in text order, once the sweep is done; null
    // when the object is copied as it is.
    const TextEdits* editsOf(int32_t n) const;

    void watch(int32_t n, const ObjectText& text) override;
    void sweepDone(MergeInput& second) override;
    bool rewrites(int32_t n) const override { return edits.count(n) != 0 || apart.count(n) != 0; }

private:
    enum class StructParents
    {
        Kept,
        Shifted,
        Removed,
    };
    // A /StructParent(s) whose value is a reference to the integer object.
    struct IndirectKey
    {
        int32_t holder;
        size_t keyBegin;
        ObjectTextScanner::Value value;
    };

    bool mayUse(std::string_view body) const;
    // SecondInputEdits_uses.cpp
    void findUses(int32_t n, const uint8_t* text, size_t from, size_t end);
    // One dictionary or array open around findUses' scan, and what the scan
    // does when one closes and with a value inside one.
    struct UseFrame;
    void closeUseFrame(int32_t n, const uint8_t* text, std::vector<UseFrame>& stack);
    void noteUseValue(int32_t n, const uint8_t* text, std::vector<UseFrame>& stack,
                      const ObjectTextScanner::Value& value);
    void renameDestination(int32_t n, const uint8_t* text, const ObjectTextScanner::Value& use);
    void renameFonts(int32_t n, const uint8_t* text, const ObjectTextScanner::Value& appearance);
    bool renamedToken(const StringTokens::NameLookup& lookup, const uint8_t* text,
                      const ObjectTextScanner::Value& use, TextEdit& edit) const;
    void editStructParent(int32_t n, const uint8_t* text, size_t keyBegin,
                          const ObjectTextScanner::Value& value);
    void editKey(int32_t n, size_t keyBegin, const ObjectTextScanner::Value& value, int64_t key,
                 bool valid);
    void resolveIndirectKeys(MergeInput& second);

    StringTokens::NameLookup destinations;
    StringTokens::NameLookup fonts;
    StringTokens::NameLookup roles;
    StringTokens::NameLookup classes;
    StringTokens::NameLookup ids;
    StructParents structParents = StructParents::Kept;
    int64_t keyShift = 0;
    std::unordered_map<int32_t, TextEdits> edits;
    std::unordered_set<int32_t> apart;
    // Objects that a /Dest or a GoTo action's /D names by reference: each may
    // be a destination's name written as an object of its own.
    std::vector<int32_t> indirectNames;
    std::vector<IndirectKey> indirectKeys;
};

#endif
