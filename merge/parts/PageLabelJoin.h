// PageLabelJoin: the page labels of both inputs as one number tree, so that
// every output page shows the label it had in its own document: the first
// input's ranges, then the second's with their page indexes shifted by the
// first input's page count. An input without labels numbers its pages 1,
// 2, 3, ..., written as a range of decimal numbers from its first page.
//
// Format notes: a range's key is the index of its first page. Keys that are
// no page of their input (negative, or at or past its page count) label
// nothing and are left out, as are keys given twice (the first is kept) and
// values that are no dictionary. An input whose first range starts after
// its first page had no label on those pages, which a viewer shows as their
// page numbers: the second input gets a decimal range there, so that its
// pages do not run on in the first input's last range.
#ifndef CORVEX_MERGE_PARTS_PAGELABELJOIN_H
#define CORVEX_MERGE_PARTS_PAGELABELJOIN_H

#include "io/RenumberedCopy.h"
#include "parts/PartReader.h"

#include <cstdint>
#include <string>
#include <vector>

class MergeOutput;
class Renumbering;

class PageLabelJoin
{
public:
    // Reads an input's /PageLabels; pages: its page count.
    PartState read(InputSide side, PartReader& reader, const PartValue& catalog, int32_t pages);
    // After both are read: whether the output needs a joined tree (either
    // input has ranges), given both page counts. The first input's side is
    // read for the first join only: a list's later joins go on from the
    // ranges its joins before made (keepValues), its pages so far counted in
    // firstPages.
    bool join(int64_t firstPages, int32_t secondPages);
    // The second input's ranges, once its numbering is final, kept with
    // their values in output numbers for the list's next join.
    void keepValues(const Renumbering& numbering);
    // Forgets the second input's ranges of a join that failed.
    void dropPending();

    int32_t treeObjects() const;
    void writeTree(int32_t firstNumber, const Renumbering& numbering, MergeOutput& output) const;

private:
    struct Range
    {
        int64_t page; // index of its first page in the output
        InputSide side;
        std::string value; // the label dictionary's text (or a reference to it)
    };
    std::vector<Range> ranges[2]; // by input, as read
    std::vector<Range> joined;
    bool started = false; // joined holds the first input's side
    size_t kept = 0;      // ranges of joined whose values are in output numbers
};

#endif
