// DuplicateDetector: the one sweep over the second input that takes what
// the examinations need of each object.
#include "duplicates/DuplicateDetector.h"

#include "CPdfException.h"
#include "duplicates/SecondInputWatcher.h"
#include "io/MergeInput.h"
#include "messages/JobConsole.h"
#include "messages/MergeMessages.h"
#include "text/TextSearch.h"

#include <algorithm>
#include <cstring>

using namespace ObjectTextScanner;

namespace {
// Texts whose presence keeps an object from being replaced (unless an
// annotation leads to it): pages and page trees, object streams, anything
// with a parent, TrueType font programs.
constexpr const char* Exclusions[] = {"/Page", "/Pages", "/ObjStm", "/Parent", "/FontFile2"};

// Whether any of the exclusions occurs in the text: one pass over its "/".
bool hasExclusion(const uint8_t* text, size_t from, size_t end)
{
    const uint8_t* p = text + from;
    const uint8_t* limit = text + end;
    while (p < limit) {
        p = static_cast<const uint8_t*>(std::memchr(p, '/', static_cast<size_t>(limit - p)));
        if (p == nullptr) {
            return false;
        }
        size_t left = static_cast<size_t>(limit - p);
        for (const char* exclusion : Exclusions) {
            size_t length = std::strlen(exclusion);
            if (left >= length && std::memcmp(p, exclusion, length) == 0) {
                return true;
            }
        }
        ++p;
    }
    return false;
}

// The longest text looked for; a piece keeps this many bytes but one of the
// piece before it, so that a text across two pieces is found.
constexpr size_t LongestSearched = 10; // "/FontFile2"

// What summarise looks for in a body, and the fingerprint of its tail (the
// text from tailFrom on), taken in one pass over a text whose stream data
// is in the file.
struct BodyScan
{
    bool excluded = false;
    bool annotParent = false;
    TextFingerprint tail;
};

BodyScan scanBodyInPieces(const ObjectText& text, size_t from, size_t tailFrom)
{
    BodyScan scan;
    std::vector<uint8_t> window;
    uint64_t consumed = 0;
    size_t tailSkip = tailFrom - from;
    text.forEachPiece(from, [&](const uint8_t* piece, size_t length) {
        if (consumed + length > tailSkip) {
            size_t skip = consumed < tailSkip ? static_cast<size_t>(tailSkip - consumed) : 0;
            scan.tail.append(piece + skip, length - skip);
        }
        consumed += length;
        if (scan.excluded && scan.annotParent) {
            return;
        }
        size_t kept = std::min(window.size(), LongestSearched - 1);
        window.erase(window.begin(), window.end() - static_cast<std::ptrdiff_t>(kept));
        window.insert(window.end(), piece, piece + length);
        scan.excluded = scan.excluded || hasExclusion(window.data(), 0, window.size());
        scan.annotParent =
            scan.annotParent || findInText(window.data(), 0, window.size(), "Annot") != 0;
    });
    return scan;
}
} // namespace

void DuplicateDetector::summarise(int32_t n, const ObjectText& text, JobConsole& console)
{
    if (watcher != nullptr) {
        watcher->watch(n, text);
    }
    Summary& summary = summaries[n];
    summary.readable = true;
    summary.generation = text.header.generation;
    summary.stream = text.head.streamEnd != NotFound;
    if (text.bodySkipped) {
        summary.unmatchable = true;
        return;
    }
    const uint8_t* bytes = text.data();
    size_t from = text.bodyStart();
    size_t end = text.size();
    // The exclusions and the annotation count as two searches toward the progress dots.
    console.countSearch();
    console.countSearch();
    if (!text.hasDataInFile()) {
        summary.excluded = hasExclusion(bytes, from, end);
        summary.annotParent = findInText(bytes, from, end, "Annot") != 0;
    }
    summary.firstReference = static_cast<uint32_t>(summaryReferences.size());
    size_t cursor = from;
    for (const Reference& reference : text.head.references) {
        if (reference.numberBegin < cursor) {
            continue;
        }
        SummaryReference record;
        record.number = reference.number;
        record.segment = TextFingerprint::of(bytes + cursor, reference.numberBegin - cursor);
        summaryReferences.push_back(record);
        cursor = reference.numberEnd;
    }
    summary.referenceCount =
        static_cast<uint32_t>(summaryReferences.size()) - summary.firstReference;
    if (!text.hasDataInFile()) {
        summary.tail = TextFingerprint::of(bytes + cursor, end - cursor);
        return;
    }
    // The references stand before the stream data: so does the tail's start.
    BodyScan scan = scanBodyInPieces(text, from, cursor);
    summary.excluded = scan.excluded;
    summary.annotParent = scan.annotParent;
    summary.tail = scan.tail;
}

void DuplicateDetector::summariseSecondInput(MergeInput& input, JobConsole& console)
{
    int32_t count = input.count();
    summaries.assign(static_cast<size_t>(count), Summary());
    summaryReferences.clear();
    summaryReferences.reserve(static_cast<size_t>(count) * 4);
    // File order for objects in the file, stream order for those in object
    // streams, so the file is read forward and each stream decoded once.
    // Writers mostly number the objects in that order: each of the two
    // lists is sorted only when it is not yet (ties stay in number order).
    struct Place
    {
        uint64_t offset; // in the file, or the object stream's number
        int32_t index;   // in the object stream
        int32_t number;
    };
    std::vector<Place> inFile;
    std::vector<Place> inStreams;
    for (int32_t n = 1; n < count; ++n) {
        const XrefEntry& entry = input.entry(n);
        if (entry.kind == XrefEntryKind::InUse) {
            // An examination cannot search an object beyond the file's end.
            if (input.headerOffset() + static_cast<uint64_t>(entry.offset) > input.fileSize()) {
                throw CPdfException(MergeMessages::FindInFileError);
            }
            inFile.push_back(Place{static_cast<uint64_t>(entry.offset), 0, n});
        } else if (entry.kind == XrefEntryKind::Compressed) {
            inStreams.push_back(Place{static_cast<uint64_t>(entry.offset), entry.generation, n});
        }
    }
    auto byOffset = [](const Place& a, const Place& b) { return a.offset < b.offset; };
    auto byStream = [](const Place& a, const Place& b) {
        int64_t x = static_cast<int64_t>(a.offset);
        int64_t y = static_cast<int64_t>(b.offset);
        return x != y ? x < y : a.index < b.index;
    };
    if (!std::is_sorted(inFile.begin(), inFile.end(), byOffset)) {
        std::stable_sort(inFile.begin(), inFile.end(), byOffset);
    }
    if (!std::is_sorted(inStreams.begin(), inStreams.end(), byStream)) {
        std::stable_sort(inStreams.begin(), inStreams.end(), byStream);
    }
    std::vector<int32_t> streams;
    for (const Place& place : inStreams) {
        if (streams.empty() || streams.back() != static_cast<int32_t>(place.offset)) {
            streams.push_back(static_cast<int32_t>(place.offset));
        }
    }
    std::vector<Place> places;
    places.swap(inFile);
    places.insert(places.end(), inStreams.begin(), inStreams.end());
    // The streams decode on other threads while the objects before them are read.
    struct DecodingAhead
    {
        MergeInput& input;
        ~DecodingAhead() { input.stopDecodingAhead(); }
    } decodingAhead{input};
    input.decodeAhead(std::move(streams));
    ObjectText text;
    for (const Place& place : places) {
        int32_t n = place.number;
        if (input.readObjectText(n, text, &writtenBodyLengths, StreamData::MayStayInFile)) {
            summarise(n, text, console);
        }
    }
}
