#include "parts/PageLabelJoin.h"

#include "io/MergeOutput.h"
#include "parts/NameTree.h"
#include "parts/TreeWriter.h"

#include <algorithm>

using namespace ObjectTextScanner;

namespace {
// The label of pages an input does not label: decimal numbers from 1.
constexpr char DecimalRange[] = "<< /S /D >>";
} // namespace

PartState PageLabelJoin::read(InputSide side, PartReader& reader, const PartValue& catalog,
                              int32_t pages)
{
    std::vector<Range>& read = ranges[side == InputSide::Second ? 1 : 0];
    read.clear();
    Value entry;
    if (!findPartEntry(catalog, "/PageLabels", entry)) {
        return PartState::Absent;
    }
    PartValue root;
    if (!reader.resolve(catalog, entry, root)) {
        return PartState::Unreadable;
    }
    bool whole = NameTree::walk(
        reader, root, NameTree::Kind::Numbers,
        [&](const PartValue& pairs, const Value& key, const Value& value) {
            int64_t page = 0;
            if (!NameTree::numberKey(pairs, key, page) || page < 0 || page >= pages ||
                !(value.isReference || value.kind == TokenKind::DictOpen)) {
                return;
            }
            read.push_back(
                Range{page, side, pairs.text.substr(value.begin, value.end - value.begin)});
        });
    if (!whole) {
        read.clear();
        return PartState::Unreadable;
    }
    std::stable_sort(read.begin(), read.end(),
                     [](const Range& a, const Range& b) { return a.page < b.page; });
    read.erase(std::unique(read.begin(), read.end(),
                           [](const Range& a, const Range& b) { return a.page == b.page; }),
               read.end());
    return PartState::Read;
}

bool PageLabelJoin::join(int64_t firstPages, int32_t secondPages)
{
    bool firstHas = started ? !joined.empty() : !ranges[0].empty();
    if ((!firstHas && ranges[1].empty()) || firstPages <= 0 || secondPages <= 0) {
        return false;
    }
    if (joined.empty()) {
        // The first input's unlabelled pages before its first range stay
        // so: they start the output as they started it.
        if (ranges[0].empty()) {
            joined.push_back(Range{0, InputSide::First, DecimalRange});
        }
        joined.insert(joined.end(), ranges[0].begin(), ranges[0].end());
    }
    started = true;
    if (ranges[1].empty() || ranges[1].front().page > 0) {
        joined.push_back(Range{firstPages, InputSide::First, DecimalRange});
    }
    for (const Range& range : ranges[1]) {
        joined.push_back(Range{range.page + firstPages, InputSide::Second, range.value});
    }
    ranges[1].clear();
    return true;
}

void PageLabelJoin::keepValues(const Renumbering& numbering)
{
    started = true;
    ranges[1].clear();
    for (size_t i = kept; i < joined.size(); ++i) {
        if (joined[i].side == InputSide::Second) {
            joined[i].value = renumberedValue(joined[i].value, numbering);
            joined[i].side = InputSide::First;
        }
    }
    kept = joined.size();
}

void PageLabelJoin::dropPending()
{
    ranges[1].clear();
    joined.resize(kept);
}

int32_t PageLabelJoin::treeObjects() const
{
    return TreeWriter::nodeCount(joined.size());
}

void PageLabelJoin::writeTree(int32_t firstNumber, const Renumbering& numbering,
                              MergeOutput& output) const
{
    TreeWriter::write(
        output, firstNumber, joined.size(), NameTree::Kind::Numbers,
        [&](size_t i) { output.writeNumber(joined[i].page); },
        [&](size_t i) { writeValueFrom(joined[i].side, joined[i].value, numbering, output); });
}
