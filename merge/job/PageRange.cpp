#include "job/PageRange.h"

#include <charconv>

namespace {
// Page numbers beyond this name no page of any file (a page tree of 32-bit
// counts), and keep the arithmetic below in range.
constexpr int64_t LargestPageNumber = INT32_MAX;

std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? end : end - start));
        if (end == std::string::npos) {
            return parts;
        }
        start = end + 1;
    }
}
} // namespace

bool PageRange::parseBound(const std::string& text, Bound& bound)
{
    bound.text = text;
    if (text == "z") {
        bound.kind = Bound::FromEnd;
        bound.value = 1;
        return true;
    }
    bool fromEnd = !text.empty() && text[0] == 'r';
    const char* begin = text.data() + (fromEnd ? 1 : 0);
    const char* end = text.data() + text.size();
    if (begin == end || *begin < '0' || *begin > '9') {
        return false;
    }
    std::from_chars_result parsed = std::from_chars(begin, end, bound.value);
    if (parsed.ptr != end || parsed.ec != std::errc() || bound.value < 1 ||
        bound.value > LargestPageNumber) {
        // "0" and numbers past any page count are ranges all the same: they
        // name no page, which resolve says.
        if (parsed.ptr != end) {
            return false;
        }
        bound.value = parsed.ec == std::errc() ? bound.value : LargestPageNumber + 1;
    }
    bound.kind = fromEnd ? Bound::FromEnd : Bound::Number;
    return true;
}

bool PageRange::parse(const std::string& text, PageRange& range)
{
    range = PageRange();
    range.written = text;
    std::string list = text;
    for (const auto& suffix : {std::make_pair(":odd", 1), std::make_pair(":even", 2)}) {
        const std::string ending = suffix.first;
        if (list.size() > ending.size() &&
            list.compare(list.size() - ending.size(), ending.size(), ending) == 0) {
            list.resize(list.size() - ending.size());
            range.parity = suffix.second;
            break;
        }
    }
    if (list.empty()) {
        return false;
    }
    for (const std::string& part : split(list, ',')) {
        std::vector<std::string> bounds = split(part, '-');
        Item item;
        if (bounds.size() > 2 || !parseBound(bounds.front(), item.first) ||
            !parseBound(bounds.back(), item.last)) {
            return false;
        }
        range.items.push_back(item);
    }
    return true;
}

int64_t PageRange::pageOf(const Bound& bound, int64_t pageCount)
{
    return bound.kind == Bound::Number ? bound.value : pageCount + 1 - bound.value;
}

bool PageRange::resolve(int64_t pageCount, std::vector<int64_t>& pages, std::string& missing) const
{
    pages.clear();
    missing.clear();
    std::vector<int64_t> listed;
    for (const Item& item : items) {
        for (const Bound* bound : {&item.first, &item.last}) {
            int64_t page = pageOf(*bound, pageCount);
            if (page < 1 || page > pageCount) {
                missing = bound->text;
                return false;
            }
        }
        int64_t from = pageOf(item.first, pageCount);
        int64_t to = pageOf(item.last, pageCount);
        for (int64_t page = from;; page += from <= to ? 1 : -1) {
            listed.push_back(page - 1);
            if (page == to) {
                break;
            }
        }
    }
    for (size_t place = 0; place < listed.size(); ++place) {
        // Places count from 1: the first page is at an odd place.
        if (parity == 0 || (place % 2 == 0) == (parity == 1)) {
            pages.push_back(listed[place]);
        }
    }
    return !pages.empty();
}
