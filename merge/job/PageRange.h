// PageRange: a page selection as users of other PDF joiners write it after
// an input: page numbers from 1 ("7"), "z" for the last page, "rN" for the
// Nth page from the end ("r1" is the last), ranges of two of those ("3-9",
// "z-1" backwards), several of them separated by commas ("1-3,7,z"), and
// the whole optionally followed by ":odd" or ":even", which keeps the pages
// at the odd or even places of the list it names. Pages come in the order
// written, a page named twice twice.
#ifndef CORVEX_MERGE_JOB_PAGERANGE_H
#define CORVEX_MERGE_JOB_PAGERANGE_H

#include <cstdint>
#include <string>
#include <vector>

class PageRange
{
public:
    // False when text is not a page range (then it names a file).
    static bool parse(const std::string& text, PageRange& range);

    const std::string& text() const { return written; }

    // The pages it names in a document of pageCount pages, as indexes from
    // 0 in output order. False when it names a page the document does not
    // have (missing gets that page as written, "7" or "r9") or none at all
    // (missing then empty).
    bool resolve(int64_t pageCount, std::vector<int64_t>& pages, std::string& missing) const;

private:
    struct Bound
    {
        enum Kind
        {
            Number, // from the start
            FromEnd, // rN; "z" is r1
        } kind = Number;
        int64_t value = 0;
        std::string text;
    };
    struct Item
    {
        Bound first;
        Bound last; // == first for a single page
    };
    static bool parseBound(const std::string& text, Bound& bound);
    static int64_t pageOf(const Bound& bound, int64_t pageCount);

    std::string written;
    std::vector<Item> items;
    int parity = 0; // 0: all; 1: odd places; 2: even places
};

#endif
