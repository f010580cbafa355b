// The fingerprint by which duplicate detection compares object texts: the
// count of characters other than space, CR and LF, and a CRC-32 of the text.
// Fingerprints of pieces are joined without the text (crcJoin), so that a
// text with its reference numbers replaced is fingerprinted from the
// fingerprints of the pieces between them.
#ifndef CORVEX_MERGE_DUPLICATES_TEXTFINGERPRINT_H
#define CORVEX_MERGE_DUPLICATES_TEXTFINGERPRINT_H

#include <cstddef>
#include <cstdint>

struct TextFingerprint
{
    int32_t count = 0; // significant characters, modulo 2^32 in a text past 2 GiB
    uint32_t crc = 0;
    uint64_t length = 0;

    static TextFingerprint of(const uint8_t* text, size_t length);
    // This text followed by next.
    void append(const TextFingerprint& next);
    // This text followed by more of it: a text fingerprinted piece by piece
    // gets the fingerprint of() gives it whole.
    void append(const uint8_t* text, size_t length);
    void append(const char* text, size_t length)
    {
        append(reinterpret_cast<const uint8_t*>(text), length);
    }
};

// Bytes of the text other than space, CR and LF.
int32_t countSignificant(const uint8_t* text, size_t length);

#endif
