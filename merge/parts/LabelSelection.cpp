#include "parts/LabelSelection.h"

#include "parts/NameTree.h"
#include "parts/PartReader.h"
#include "parts/ShapeEdits.h"
#include "parts/TreeWriter.h"

#include <algorithm>
#include <charconv>
#include <string>

using namespace ObjectTextScanner;

namespace {
struct LabelRange
{
    int64_t start = 0;
    std::string style;  // "/D", "/r" ...; "" for none (the prefix alone)
    std::string prefix; // the string's text, or ""
    int64_t first = 1;  // /St
};

// A page's label: its range (-1: none) and its number in it.
struct Label
{
    int64_t range;
    int64_t number;
};

bool integerToken(const PartValue& holder, const Value& value, int64_t& number)
{
    if (value.kind != TokenKind::Regular || value.isReference) {
        return false;
    }
    const char* begin = holder.text.data() + value.begin;
    const char* end = holder.text.data() + value.end;
    return std::from_chars(begin, end, number).ptr == end;
}

std::vector<LabelRange> readRanges(PartReader& reader, const PartValue& root, int64_t pageCount)
{
    std::vector<LabelRange> ranges;
    NameTree::walk(reader, root, NameTree::Kind::Numbers,
                   [&](const PartValue& pairs, const Value& key, const Value& value) {
                       LabelRange range;
                       PartValue label, entry;
                       if (!integerToken(pairs, key, range.start) || range.start < 0 ||
                           range.start >= pageCount || !reader.resolve(pairs, value, label) ||
                           !label.isDictionary()) {
                           return;
                       }
                       if (reader.lookup(label, "/S", entry) && entry.kind == TokenKind::Name) {
                           range.style = entry.text;
                       }
                       if (reader.lookup(label, "/P", entry) && entry.kind == TokenKind::String) {
                           range.prefix = entry.text;
                       }
                       Value first;
                       if (findPartEntry(label, "/St", first)) {
                           integerToken(label, first, range.first);
                       }
                       ranges.push_back(std::move(range));
                   });
    // Of two ranges at one page the first given holds, as in the join.
    std::stable_sort(ranges.begin(), ranges.end(),
                     [](const LabelRange& a, const LabelRange& b) { return a.start < b.start; });
    ranges.erase(std::unique(ranges.begin(), ranges.end(),
                             [](const LabelRange& a, const LabelRange& b) {
                                 return a.start == b.start;
                             }),
                 ranges.end());
    return ranges;
}

Label labelOf(const std::vector<LabelRange>& ranges, int64_t page)
{
    auto after = std::upper_bound(ranges.begin(), ranges.end(), page,
                                  [](int64_t p, const LabelRange& r) { return p < r.start; });
    if (after == ranges.begin()) {
        return Label{-1, page + 1};
    }
    const LabelRange& range = *(after - 1);
    return Label{after - 1 - ranges.begin(), range.first + (page - range.start)};
}

std::string rangeText(const std::vector<LabelRange>& ranges, const Label& label)
{
    if (label.range < 0) {
        return "<< /S /D /St " + std::to_string(label.number) + " >>";
    }
    const LabelRange& range = ranges[static_cast<size_t>(label.range)];
    std::string text = "<<";
    if (!range.style.empty()) {
        text += " /S " + range.style;
    }
    if (!range.prefix.empty()) {
        text += " /P " + range.prefix;
    }
    if (label.number != 1) {
        text += " /St " + std::to_string(label.number);
    }
    return text + " >>";
}
} // namespace

void selectLabels(PartReader& reader, const PartValue& catalog, const std::vector<int64_t>& pages,
                  int64_t pageCount, InputOverlay& overlay, ShapeEdits& edits)
{
    PartValue root;
    if (!reader.lookup(catalog, "/PageLabels", root) || !root.isDictionary()) {
        return;
    }
    std::vector<LabelRange> ranges = readRanges(reader, root, pageCount);
    TreeWriter::TextPairs pairs;
    Label before{-2, 0};
    for (size_t j = 0; j < pages.size(); ++j) {
        Label label = labelOf(ranges, pages[j]);
        // A range without a style shows its prefix alone, but its /St still
        // counts on from page to page: kept so, as readers compute it.
        bool continues = label.range == before.range && label.number == before.number + 1;
        if (!continues) {
            pairs.emplace_back(std::to_string(j), rangeText(ranges, label));
        }
        before = label;
    }
    int32_t tree = TreeWriter::addTo(overlay, NameTree::Kind::Numbers, pairs);
    edits.setEntry(catalog, "/PageLabels", std::to_string(tree) + " 0 R");
}
