// SecondInputEdits: the edit list of the second input: every change the
// joins of the document parts make in second-input objects, found before
// they are copied and made as each is copied (copyRenumbered). A renamed
// field gets its new /T; a use of a renamed destination gets the new name
// (a link's or outline item's /Dest, the /D of a GoTo action, also one
// reached through /Next); a default appearance (/DA) that names a renamed
// font gets the font's new name. Uses are found in the one sweep of
// duplicate detection over the second input (it watches that sweep), and
// the objects edited are the ones no written object may stand for.
#ifndef CORVEX_MERGE_PARTS_SECONDINPUTEDITS_H
#define CORVEX_MERGE_PARTS_SECONDINPUTEDITS_H

#include "duplicates/SecondInputWatcher.h"
#include "io/RenumberedCopy.h"
#include "text/ObjectTextScanner.h"
#include "text/StringTokens.h"

#include <unordered_map>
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

    // An edit of object n known before the sweep (a renamed field's /T).
    void add(int32_t n, const TextEdit& edit);
    // Whether anything is renamed: else no object is edited, and the sweep
    // need not be watched.
    bool active() const { return destinations || fonts || !edits.empty(); }
    // The edits of object n in text order, once the sweep is done; null
    // when the object is copied as it is.
    const TextEdits* editsOf(int32_t n) const;

    void watch(int32_t n, const ObjectText& text) override;
    void sweepDone(MergeInput& second) override;
    bool rewrites(int32_t n) const override { return edits.count(n) != 0; }

private:
    // SecondInputEdits_uses.cpp
    void findUses(int32_t n, const uint8_t* text, size_t from, size_t end);
    void renameDestination(int32_t n, const uint8_t* text, const ObjectTextScanner::Value& use);
    void renameFonts(int32_t n, const uint8_t* text, const ObjectTextScanner::Value& appearance);

    StringTokens::NameLookup destinations;
    StringTokens::NameLookup fonts;
    std::unordered_map<int32_t, TextEdits> edits;
    // Objects that a /Dest or a GoTo action's /D names by reference: each may
    // be a destination's name written as an object of its own.
    std::vector<int32_t> indirectNames;
};

#endif
