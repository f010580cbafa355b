#include "duplicates/TextFingerprint.h"

#include <algorithm>
#include <cstring>
#include <zlib.h>

namespace {
// Count and CRC are taken chunk by chunk, so that the second look at each
// chunk finds it still in the cache.
constexpr size_t ChunkSize = 16 * 1024;

// zlib takes the length of a joined piece as a long, 32 bits on Windows.
constexpr uint64_t LongestJoinStep = 1ULL << 30;

uint32_t crcJoin(uint32_t first, uint32_t second, uint64_t secondLength)
{
    // Joining is linear in first, so a zero first (nothing before, or a text
    // whose CRC is zero) gives second unchanged; an empty second piece leaves
    // first. Both are common and spare zlib's costly shift by the length.
    if (first == 0) {
        return second;
    }
    if (secondLength == 0) {
        return first;
    }
    // Joining shifts first by the length and adds second: a long shift is
    // made in steps (joining zero CRCs), the last step adding second.
    uLong shifted = first;
    while (secondLength > LongestJoinStep) {
        shifted = crc32_combine(shifted, 0, static_cast<z_off_t>(LongestJoinStep));
        secondLength -= LongestJoinStep;
    }
    return static_cast<uint32_t>(
        crc32_combine(shifted, second, static_cast<z_off_t>(secondLength)));
}

// Counts add modulo 2^32, so that a text past 2 GiB gets a defined count.
int32_t addCounts(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// Marks with its high bit every byte of word that equals the byte in pattern.
uint64_t equalBytes(uint64_t word, uint64_t pattern)
{
    const uint64_t low7 = 0x7f7f7f7f7f7f7f7fULL;
    uint64_t t = word ^ pattern;
    return ~(((t & low7) + low7) | t | low7);
}
} // namespace

TextFingerprint TextFingerprint::of(const uint8_t* text, size_t length)
{
    TextFingerprint fingerprint;
    fingerprint.append(text, length);
    return fingerprint;
}

void TextFingerprint::append(const TextFingerprint& next)
{
    crc = crcJoin(crc, next.crc, next.length);
    count = addCounts(count, next.count);
    length += next.length;
}

void TextFingerprint::append(const uint8_t* text, size_t textLength)
{
    uLong sum = crc;
    for (size_t done = 0; done < textLength; done += ChunkSize) {
        size_t piece = std::min(ChunkSize, textLength - done);
        count = addCounts(count, countSignificant(text + done, piece));
        sum = crc32(sum, text + done, static_cast<uInt>(piece));
    }
    crc = static_cast<uint32_t>(sum);
    length += textLength;
}

int32_t countSignificant(const uint8_t* text, size_t length)
{
    // Eight bytes at a time: the white space counted here is space, CR and LF only.
    const uint64_t spaces = 0x2020202020202020ULL;
    const uint64_t returns = 0x0d0d0d0d0d0d0d0dULL;
    const uint64_t feeds = 0x0a0a0a0a0a0a0a0aULL;
    size_t white = 0;
    size_t i = 0;
    for (; i + 8 <= length; i += 8) {
        uint64_t word;
        std::memcpy(&word, text + i, 8);
        uint64_t marks =
            equalBytes(word, spaces) | equalBytes(word, returns) | equalBytes(word, feeds);
        // Each marked byte has only its high bit set: sum the marks by multiplying.
        white += static_cast<size_t>(((marks >> 7) * 0x0101010101010101ULL) >> 56);
    }
    for (; i < length; ++i) {
        uint8_t byte = text[i];
        if (byte == ' ' || byte == '\r' || byte == '\n') {
            ++white;
        }
    }
    return static_cast<int32_t>(length - white);
}
