// XrefTable: where the objects of the file start and end, as the table's
// entries give them: each start checked for the header of its object (the
// damage check), and the end of an object taken as the next start after it.
#include "XrefTable.h"

#include "ByteSliceStream.h"
#include "DocumentDecryption.h"
#include "FileWindowStream.h"
#include "InputSource.h"
#include "PdfParser.h"
#include "PdfStream.h"
#include "TokenSyntax.h"

#include <algorithm>

namespace {

// Bytes read at an object start to see whether its header stands there,
// and the block read ahead for such probes.
constexpr int64_t kObjectHeaderProbe = 64;
constexpr int64_t kProbeBlock = 64 * 1024;
// Starts a block read for a probe reaches ahead of the one probed.
constexpr size_t kProbedAhead = 64;

// Digits in a probe: more than this may pass the range of the lexer's
// integers, which the probe leaves to the lexer.
constexpr int kLongestProbedNumber = 18;

// A run of decimal digits at p, read as the lexer reads an integer; Unsure
// where the lexer could read something else there (a sign, a point, a
// number too long to compare here).
XrefTable::HeaderProbe probeDigits(const uint8_t*& p, const uint8_t* end, int64_t& value)
{
    if (p >= end || *p == '-' || *p == '.' || *p == '%') {
        return p >= end ? XrefTable::HeaderProbe::Absent : XrefTable::HeaderProbe::Unsure;
    }
    if (*p < '0' || *p > '9') {
        return XrefTable::HeaderProbe::Absent;
    }
    value = 0;
    int digits = 0;
    for (; p < end && *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        if (++digits > kLongestProbedNumber) {
            return XrefTable::HeaderProbe::Unsure;
        }
    }
    return p < end && *p == '.' ? XrefTable::HeaderProbe::Unsure : XrefTable::HeaderProbe::Found;
}

void skipWhiteSpace(const uint8_t*& p, const uint8_t* end)
{
    while (p < end && TokenSyntax::isWhiteSpace(*p)) {
        ++p;
    }
}

} // namespace

// The header "n g obj" read straight from the bytes, as the lexer's three
// tokens would read it; the common forms are decided here, and whatever the
// lexer might read otherwise (comments, signs, points) is left to it.
XrefTable::HeaderProbe XrefTable::probePlainHeader(const uint8_t* p, const uint8_t* end,
                                                   int32_t number)
{
    int64_t value = 0;
    int64_t generation = 0;
    skipWhiteSpace(p, end);
    HeaderProbe read = probeDigits(p, end, value);
    if (read != HeaderProbe::Found) {
        return read;
    }
    if (value != number) {
        return HeaderProbe::Absent;
    }
    skipWhiteSpace(p, end);
    read = probeDigits(p, end, generation);
    if (read != HeaderProbe::Found) {
        return read;
    }
    if (generation > kLargestGeneration) {
        return HeaderProbe::Absent;
    }
    skipWhiteSpace(p, end);
    if (p < end && *p == '%') {
        return HeaderProbe::Unsure;
    }
    // The keyword runs to the first byte that is no regular character.
    static const char keyword[] = "obj";
    for (const char* k = keyword; *k != 0; ++k, ++p) {
        if (p >= end || *p != static_cast<uint8_t>(*k)) {
            return HeaderProbe::Absent;
        }
    }
    return p < end && TokenSyntax::isRegular(*p) ? HeaderProbe::Absent : HeaderProbe::Found;
}

XrefTable::XrefTable() = default;

XrefTable::~XrefTable() = default;

void XrefTable::gatherObjectStarts()
{
    objectStartsGathered = true;
    objectStarts.reserve(entryTable.size());
    for (size_t n = 1; n < entryTable.size(); ++n) {
        const XrefEntry& entry = entryTable[n];
        int64_t position = int64_t(headerOffset) + entry.offset;
        if (entry.kind == XrefEntryKind::InUse && entry.offset >= 0 &&
            position < int64_t(fileLength)) {
            objectStarts.push_back({position, static_cast<int32_t>(n), StartState::Unknown});
        }
    }
    auto byPosition = [](const ObjectStart& a, const ObjectStart& b) {
        return a.position < b.position;
    };
    // Most tables list their objects in file order.
    if (!std::is_sorted(objectStarts.begin(), objectStarts.end(), byPosition)) {
        std::sort(objectStarts.begin(), objectStarts.end(), byPosition);
    }
}

void XrefTable::probeBytes(size_t index, const uint8_t*& begin, const uint8_t*& end)
{
    // The starts are probed mostly in file order: a block read ahead serves
    // many of them, where a window of their own would cost a read each. It
    // reaches the next few starts only: a start probed alone (an object read
    // by itself) costs its own bytes.
    int64_t position = objectStarts[index].position;
    int64_t wantedEnd = std::min<int64_t>(position + kObjectHeaderProbe, fileLength);
    if (probeBlockStart < 0 || position < probeBlockStart ||
        wantedEnd > probeBlockStart + int64_t(probeBlock.size())) {
        size_t ahead = std::min(index + kProbedAhead, objectStarts.size() - 1);
        int64_t blockEnd = std::max(objectStarts[ahead].position + kObjectHeaderProbe, wantedEnd);
        size_t size = static_cast<size_t>(
            std::min<int64_t>(std::min(kProbeBlock, blockEnd - position), fileLength - position));
        probeBlock.resize(size);
        probeBlock.resize(document->source().readAt(uint64_t(position), probeBlock.data(), size));
        probeBlockStart = position;
    }
    begin = probeBlock.data() + (position - probeBlockStart);
    end = probeBlock.data() + probeBlock.size();
    end = std::min(end, begin + std::max<int64_t>(0, wantedEnd - position));
    begin = std::min(begin, end);
}

bool XrefTable::isObjectStart(size_t index)
{
    ObjectStart& start = objectStarts[index];
    if (start.state == StartState::Unknown) {
        // "n g obj" within the first bytes there; a few tokens of a small
        // window, so that no token can run on through the file.
        const uint8_t* begin;
        const uint8_t* end;
        probeBytes(index, begin, end);
        HeaderProbe plain = probePlainHeader(begin, end, start.number);
        bool real = plain == HeaderProbe::Found;
        // Only what the probe cannot tell costs the lexer's tokens.
        if (plain == HeaderProbe::Unsure) {
            ByteSliceStream* window = new ByteSliceStream(begin, end);
            PdfObject number, generation, keyword;
            PdfParser::readToken(*window, number);
            PdfParser::readToken(*window, generation);
            PdfParser::readToken(*window, keyword);
            window->release();
            real = number.kind == PdfObjectKind::Integer && number.value.integer == start.number &&
                   generation.kind == PdfObjectKind::Integer &&
                   generation.value.integer <= kLargestGeneration &&
                   PdfObject::isKeyword(keyword, "obj");
        }
        start.state = real ? StartState::Real : StartState::Wrong;
    }
    return start.state == StartState::Real;
}

size_t XrefTable::nextStart(size_t index) const
{
    return index < startSkips.size() ? startSkips[index] : index + 1;
}

void XrefTable::skipTo(size_t index, size_t next)
{
    if (index >= startSkips.size()) {
        size_t known = startSkips.size();
        startSkips.resize(objectStarts.size());
        for (size_t k = known; k < startSkips.size(); ++k) {
            startSkips[k] = k + 1;
        }
    }
    startSkips[index] = next;
}

int64_t XrefTable::objectEnd(int64_t position)
{
    if (!objectStartsGathered) {
        gatherObjectStarts();
    }
    // Objects are mostly read in file order: the start after the one asked
    // before is mostly the start after this one too.
    size_t first = lastStartAfter;
    if (!(first < objectStarts.size() && position < objectStarts[first].position &&
          (first == 0 || objectStarts[first - 1].position <= position))) {
        auto after = std::upper_bound(
            objectStarts.begin(), objectStarts.end(), position,
            [](int64_t p, const ObjectStart& start) { return p < start.position; });
        first = static_cast<size_t>(after - objectStarts.begin());
    }
    lastStartAfter = first + 1;
    size_t i = first;
    while (i < objectStarts.size() && !isObjectStart(i)) {
        i = nextStart(i);
    }
    for (size_t k = first; k < i;) {
        size_t next = nextStart(k);
        skipTo(k, i);
        k = next;
    }
    return i < objectStarts.size() ? objectStarts[i].position : int64_t(fileLength);
}
