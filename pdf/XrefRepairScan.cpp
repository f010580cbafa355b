// XrefRepairScan: one pass over the file in large blocks, noting object
// headers, trailers and the names that mark an object's kind.
//
// Format notes:
// - A header is "n g obj" with white space between the three and none of
//   them run into the bytes around it; "endobj" never matches, as its "obj"
//   follows regular bytes.
// - Stream data is skipped from the "stream" keyword to the next
//   "endstream": headers and trailers inside a stream (an embedded file, a
//   content stream that prints PDF syntax) are not the file's own. A stream
//   whose "endstream" never comes is a file cut short: the scan then goes
//   over its data again looking for headers, since the rest of the file is
//   all there is.
// - Numbers are read from at most ten digits; a header with more names no
//   object this reader can hold and is passed by, as is one whose generation
//   is beyond the largest an object can have.
#include "XrefRepairScan.h"

#include "InputSource.h"
#include "PdfObject.h"
#include "TokenSyntax.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace {

using TokenSyntax::isRegular;
using TokenSyntax::isWhiteSpace;

// Bytes read at once: above the input source's direct-read size, so every
// block comes straight from the file into the scan's buffer.
constexpr size_t kScanBlock = size_t(1) << 20;
// Bytes kept before the unscanned part of the buffer, so that a header
// whose "obj" starts a block is read whole: two ten-digit numbers and the
// white space around them, with room to spare.
constexpr size_t kLookBehind = 64;
// Bytes a match may need after its first byte: "endstream", "trailer" or
// "/Catalog" and the byte that ends it.
constexpr size_t kLookAhead = 16;
constexpr int kMaxDigits = 10;

constexpr char kObj[] = "obj";
constexpr char kTrailer[] = "trailer";
constexpr char kStream[] = "stream";
constexpr char kEndstream[] = "endstream";
constexpr size_t kEndstreamLength = sizeof kEndstream - 1;

struct MarkName
{
    const char* name; // with its slash
    uint8_t mark;
};
constexpr MarkName kMarkNames[] = {
    {"/Catalog", MarkCatalog},
    {"/ObjStm", MarkObjectStream},
    {"/XRef", MarkXrefStream},
};

bool isDigit(uint8_t c)
{
    return c >= '0' && c <= '9';
}

class Scanner
{
public:
    Scanner(InputSource& source, XrefRepairScan& result)
        : source(source), fileSize(source.size()), result(result)
    {
    }

    // Scans from position on; returns where the data of a stream that never
    // ends begins, or InputSource::NotFound when the scan reached the end.
    uint64_t scan(uint64_t position, bool skipStreamData);

private:
    bool fill(uint64_t from);
    bool refill(uint64_t processedTo);
    bool matches(size_t index, const char* word) const;
    // Whether the byte at index, which may lie past the end of the file,
    // ends a token.
    bool endsToken(size_t index) const;
    bool startsToken(size_t index) const;
    void readHeader(size_t objIndex);
    void readName(size_t slashIndex);
    size_t findEndstream(size_t from) const;
    size_t step(size_t i, bool skipStreamData, uint64_t& streamDataStart);

    static constexpr size_t kNotFound = SIZE_MAX;

    InputSource& source;
    uint64_t fileSize;
    XrefRepairScan& result;
    std::vector<uint8_t> buffer;
    uint64_t bufferStart = 0; // file position of buffer[0]
    const uint8_t* endstreamBytes = reinterpret_cast<const uint8_t*>(kEndstream);
    std::boyer_moore_horspool_searcher<const uint8_t*> endstreamSearcher{
        endstreamBytes, endstreamBytes + kEndstreamLength};
};

bool Scanner::fill(uint64_t from)
{
    bufferStart = from;
    buffer.resize(kScanBlock);
    buffer.resize(source.readAt(from, buffer.data(), kScanBlock));
    return !buffer.empty();
}

// Keeps the look-behind before processedTo and reads the next block after it.
bool Scanner::refill(uint64_t processedTo)
{
    uint64_t keepFrom = processedTo > bufferStart + kLookBehind ? processedTo - kLookBehind : bufferStart;
    uint64_t bufferEnd = bufferStart + buffer.size();
    if (bufferEnd >= fileSize) {
        return false;
    }
    size_t kept = static_cast<size_t>(bufferEnd - keepFrom);
    std::memmove(buffer.data(), buffer.data() + (keepFrom - bufferStart), kept);
    buffer.resize(kept + kScanBlock);
    size_t got = source.readAt(bufferEnd, buffer.data() + kept, kScanBlock);
    buffer.resize(kept + got);
    bufferStart = keepFrom;
    return got > 0;
}

bool Scanner::matches(size_t index, const char* word) const
{
    size_t length = std::strlen(word);
    return index + length <= buffer.size() && std::memcmp(buffer.data() + index, word, length) == 0;
}

bool Scanner::endsToken(size_t index) const
{
    return index >= buffer.size() || !isRegular(buffer[index]);
}

bool Scanner::startsToken(size_t index) const
{
    return (index == 0 && bufferStart == 0) || (index > 0 && !isRegular(buffer[index - 1]));
}

void Scanner::readHeader(size_t objIndex)
{
    // Backwards from "obj": white space, the generation, white space, the
    // number, and a byte that ends the token before it (or the file start).
    size_t lowest = objIndex > kLookBehind ? objIndex - kLookBehind : 0;
    size_t k = objIndex;
    auto skipSpace = [&]() {
        size_t before = k;
        while (k > lowest && isWhiteSpace(buffer[k - 1])) {
            --k;
        }
        return k < before;
    };
    auto readDigits = [&](int64_t& value) {
        size_t end = k;
        while (k > lowest && isDigit(buffer[k - 1]) && end - k < size_t(kMaxDigits)) {
            --k;
        }
        if (k == end || (k > lowest && isDigit(buffer[k - 1]))) {
            return false;
        }
        value = 0;
        for (size_t i = k; i < end; ++i) {
            value = value * 10 + (buffer[i] - '0');
        }
        return true;
    };
    int64_t generation = 0;
    int64_t number = 0;
    if (!skipSpace() || !readDigits(generation) || !skipSpace() || !readDigits(number) ||
        !startsToken(k) || number > INT32_MAX || generation > kLargestGeneration) {
        return;
    }
    result.objects.push_back({static_cast<int64_t>(bufferStart + k), static_cast<int32_t>(number),
                              static_cast<int32_t>(generation), 0});
}

void Scanner::readName(size_t slashIndex)
{
    if (result.objects.empty()) {
        return;
    }
    for (const MarkName& candidate : kMarkNames) {
        if (matches(slashIndex, candidate.name) &&
            endsToken(slashIndex + std::strlen(candidate.name))) {
            result.objects.back().marks |= candidate.mark;
            return;
        }
    }
}

// Returns the index just past the next "endstream" at or after from, or
// NotFound when the buffer holds none.
size_t Scanner::findEndstream(size_t from) const
{
    auto begin = buffer.begin() + static_cast<std::ptrdiff_t>(std::min(from, buffer.size()));
    auto found = std::search(begin, buffer.end(), endstreamSearcher);
    if (found == buffer.end()) {
        return kNotFound;
    }
    return static_cast<size_t>(found - buffer.begin()) + kEndstreamLength;
}

// Looks at the byte at index outside stream data; returns where to go on.
size_t Scanner::step(size_t i, bool skipStreamData, uint64_t& streamDataStart)
{
    switch (buffer[i]) {
    case 'o':
        if (matches(i, kObj) && endsToken(i + 3)) {
            readHeader(i);
            return i + 3;
        }
        break;
    case 't':
        if (matches(i, kTrailer) && startsToken(i) && endsToken(i + 7)) {
            result.trailers.push_back(static_cast<int64_t>(bufferStart + i + 7));
            return i + 7;
        }
        break;
    case 's':
        if (skipStreamData && matches(i, kStream) && startsToken(i) && i + 6 < buffer.size() &&
            (buffer[i + 6] == '\r' || buffer[i + 6] == '\n')) {
            streamDataStart = bufferStart + i + 6;
            return i + 6;
        }
        break;
    case '/':
        readName(i);
        break;
    default:
        break;
    }
    return i + 1;
}

uint64_t Scanner::scan(uint64_t position, bool skipStreamData)
{
    if (!fill(position)) {
        return InputSource::NotFound;
    }
    size_t i = 0;
    uint64_t streamDataStart = InputSource::NotFound;
    for (;;) {
        if (streamDataStart != InputSource::NotFound) {
            size_t after = findEndstream(i);
            if (after != kNotFound) {
                i = after;
                streamDataStart = InputSource::NotFound;
                continue;
            }
            // A match may straddle two blocks: keep its first bytes.
            i = std::max(i, buffer.size() - std::min(buffer.size(), kEndstreamLength - 1));
        } else {
            const bool atEnd = bufferStart + buffer.size() >= fileSize;
            const size_t end = atEnd ? buffer.size() : buffer.size() - std::min(buffer.size(), kLookAhead);
            while (i < end && streamDataStart == InputSource::NotFound) {
                i = step(i, skipStreamData, streamDataStart);
            }
            if (streamDataStart != InputSource::NotFound) {
                continue;
            }
        }
        uint64_t processedTo = bufferStart + i;
        if (!refill(processedTo)) {
            return streamDataStart;
        }
        i = static_cast<size_t>(processedTo - bufferStart);
    }
}

} // namespace

XrefRepairScan scanForObjects(InputSource& source, uint64_t start)
{
    XrefRepairScan result;
    Scanner scanner(source, result);
    uint64_t unterminated = scanner.scan(start, true);
    if (unterminated != InputSource::NotFound) {
        scanner.scan(unterminated, false);
    }
    return result;
}
