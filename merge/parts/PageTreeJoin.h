// PageTreeJoin: the second page tree root becomes the last kid of the first.
// The second root gets a /Parent (written as it is copied, see
// copyRenumbered); the first root gets the second as its last kid and the
// sum of both page counts as its /Count, edited in its raw text (also where
// /Count or /Kids are objects of their own) after both inputs are written.
#ifndef CORVEX_MERGE_PARTS_PAGETREEJOIN_H
#define CORVEX_MERGE_PARTS_PAGETREEJOIN_H

#include "io/ParentLink.h"

#include <cstdint>
#include <vector>

class MergeInput;
class MergeOutput;
class Renumbering;
struct ObjectText;

// A page tree root that the join adds as a kid of the first root.
struct PageTreeKid
{
    int32_t number = 0; // output number
    int32_t generation = 0;
    int64_t pageCount = 0;
};

class PageTreeJoin
{
public:
    // Finds both page tree roots and the first root's indirect /Count and
    // /Kids; throws when an input has no page tree the join can use.
    void findPageTreeRoots(MergeInput& first, MergeInput& second);
    // The same for a first input that is written alone (it starts a list's
    // output; later files' roots become its kids).
    void findFirstRoot(MergeInput& first);
    // The same for a list's later join, whose first root was found by its
    // first: only the second root is looked for.
    void findSecondRoot(MergeInput& second);

    int32_t firstRoot() const { return firstPagesRoot; }
    // First-input objects that are written again, changed: they must not
    // stand for a second-input object.
    bool rewrites(int32_t n) const { return n == firstCountObject || n == firstKidsObject; }
    ParentLink parentLink() const { return link; }

    // The second root as the kid it becomes.
    static PageTreeKid secondRootKid(MergeInput& second, const Renumbering& numbering);
    // Writes the first root (text: as read by the first pass) with the
    // added roots as its last kids, in order, and their page counts added to
    // its count, and the root's indirect count and kids objects changed
    // alike. A pair join adds the second root; a list join, which writes
    // the root again after its last file, the roots of all the files after
    // its first.
    void writeJoinedRoot(const ObjectText& text, MergeInput& first,
                         const std::vector<PageTreeKid>& addedKids, MergeOutput& output);

private:
    bool writeCountObject(MergeInput& first, int32_t number, int64_t addedPages,
                          MergeOutput& output);
    bool writeKidsObject(MergeInput& first, int32_t number,
                         const std::vector<PageTreeKid>& addedKids, MergeOutput& output);

    int32_t firstPagesRoot = 0;
    int32_t firstCountObject = 0;
    int32_t firstKidsObject = 0;
    ParentLink link;
};

#endif
