// The three classes of bytes in PDF syntax, and the value of a hex digit: white space separates tokens,
// delimiters end a token and start another, every other byte is regular and
// runs on into a number, name or keyword. One table serves the reader's
// lexer and the merge's scanner of object texts, so the two can never
// disagree about where a token ends.
#ifndef CORVEX_PDF_PDFCHARACTERCLASSES_H
#define CORVEX_PDF_PDFCHARACTERCLASSES_H

#include <cstdint>

namespace PdfCharacterClasses {

enum class CharacterClass : uint8_t
{
    Regular = 0,
    WhiteSpace = 1,
    Delimiter = 2,
};

struct ClassTable
{
    CharacterClass of[256];
    constexpr ClassTable() : of()
    {
        // NUL counts as white space, as in the file format.
        for (uint8_t byte : {0x00, 0x09, 0x0A, 0x0C, 0x0D, 0x20}) {
            of[byte] = CharacterClass::WhiteSpace;
        }
        for (char byte : {'%', '(', ')', '/', '<', '>', '[', ']', '{', '}'}) {
            of[static_cast<uint8_t>(byte)] = CharacterClass::Delimiter;
        }
    }
};

inline constexpr ClassTable kClasses;

constexpr CharacterClass classOf(uint8_t byte)
{
    return kClasses.of[byte];
}

constexpr bool isWhiteSpace(uint8_t byte)
{
    return classOf(byte) == CharacterClass::WhiteSpace;
}

constexpr bool isDelimiter(uint8_t byte)
{
    return classOf(byte) == CharacterClass::Delimiter;
}

constexpr bool isRegular(uint8_t byte)
{
    return classOf(byte) == CharacterClass::Regular;
}

// The value of a hexadecimal digit (hex strings, "#xx" in names), -1 for any
// other byte and for the end of the data.
constexpr int hexValue(int c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

} // namespace PdfCharacterClasses

#endif
