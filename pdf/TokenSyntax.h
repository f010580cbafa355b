// TokenSyntax: the bytes of the tokens of PDF syntax, read and written in one
// place. The reader's lexer, the merge's scanner of object texts, its name
// lookups and renames, and every writer of strings, names and references use
// it, so that a name or string means the same bytes to all of them: one that
// is renamed by one side and looked up by the other cannot miss.
//
// Format notes, decided once here:
// - Bytes come in three classes: white space separates tokens, delimiters
//   end a token and start another, every other byte is regular and runs on
//   into a number, name or keyword. NUL counts as white space.
// - Strings are bytes: a zero byte, raw or escaped, is kept like any other
//   (binary IDs, UTF-16 text and encrypted strings are full of them).
// - In a literal string an end of line that is not escaped stands for one
//   line feed, whether written as CR, LF or CR LF; a backslash before one
//   continues the line; an unknown escape stands for the byte after the
//   backslash; an octal escape takes up to three digits and keeps the low
//   eight bits of their value.
// - In a hexadecimal string every byte that is no hex digit (white space
//   and any malformed byte alike) stands for nothing; an odd last digit is
//   followed by 0.
// - In a name, "#" and two hex digits stand for one byte. A "#" without two
//   digits after it, or before "00" (a name cannot hold a zero byte), stands
//   for itself and the bytes after it are read as usual. Either way the name
//   ends where its run of regular bytes ends.
// - Input that ends inside a token ends the token.
#ifndef CORVEX_PDF_TOKENSYNTAX_H
#define CORVEX_PDF_TOKENSYNTAX_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace TokenSyntax {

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

// Sources give bytes as int, -1 at the end of the data; the end, like white
// space and delimiters, ends a run of regular bytes.
constexpr bool endsRegularRun(int c)
{
    return c < 0 || !isRegular(static_cast<uint8_t>(c));
}

// The value of a hexadecimal digit, -1 for any other byte and for the end of
// the data.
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

// Arrays and dictionaries nest by recursion in every reader of them; deeper
// input is refused before it can exhaust the stack. Real files nest a
// handful of levels.
constexpr int kMaxNesting = 256;

// The readers below take any Source with int nextByte() and int peekByte()
// (-1 at the end of the data): the reader's streams, or a cursor over bytes
// in memory. They are templates so that reading a byte costs each source no
// more than its own nextByte.

namespace detail {
// What the escape after a backslash stands for: a byte, NoByte (a line
// continuation) or -1 (the end of the data).
constexpr int NoByte = -2;
constexpr int kMaxOctalDigits = 3;

template <typename Source> int readEscape(Source& source)
{
    int d = source.nextByte();
    if (d < 0) {
        return -1;
    }
    switch (d) {
    case '\r':
        if (source.peekByte() == '\n') {
            source.nextByte();
        }
        return NoByte;
    case '\n':
        return NoByte;
    case 'n':
        return '\n';
    case 'r':
        return '\r';
    case 't':
        return '\t';
    case 'b':
        return '\b';
    case 'f':
        return '\f';
    default:
        break;
    }
    if (d < '0' || d > '7') {
        return d;
    }
    int value = d - '0';
    for (int digits = 1; digits < kMaxOctalDigits; ++digits) {
        int p = source.peekByte();
        if (p < '0' || p > '7') {
            break;
        }
        source.nextByte();
        value = value * 8 + (p - '0');
    }
    return value & 0xFF;
}
} // namespace detail

// A literal string, from after its "(" through the ")" that balances it.
template <typename Source> void readLiteralString(Source& source, std::string& bytes)
{
    int depth = 1;
    for (;;) {
        int c = source.nextByte();
        if (c < 0) {
            return;
        }
        switch (c) {
        case '(':
            ++depth;
            break;
        case ')':
            if (--depth == 0) {
                return;
            }
            break;
        case '\r':
            if (source.peekByte() == '\n') {
                source.nextByte();
            }
            c = '\n';
            break;
        case '\\':
            c = detail::readEscape(source);
            if (c == -1) {
                return;
            }
            if (c == detail::NoByte) {
                continue;
            }
            break;
        default:
            break;
        }
        bytes.push_back(static_cast<char>(c));
    }
}

// A hexadecimal string, from after its "<" through its ">".
template <typename Source> void readHexString(Source& source, std::string& bytes)
{
    int high = -1;
    for (;;) {
        int c = source.nextByte();
        if (c < 0 || c == '>') {
            break;
        }
        int digit = hexValue(c);
        if (digit < 0) {
            continue;
        }
        if (high < 0) {
            high = digit;
        } else {
            bytes.push_back(static_cast<char>(high * 16 + digit));
            high = -1;
        }
    }
    if (high >= 0) {
        bytes.push_back(static_cast<char>(high * 16));
    }
}

// A name, from after its "/" to the end of its regular bytes; the byte that
// ends it is only peeked.
template <typename Source> void readName(Source& source, std::string& bytes)
{
    for (;;) {
        int c = source.peekByte();
        if (endsRegularRun(c)) {
            return;
        }
        source.nextByte();
        if (c == '#') {
            int first = source.peekByte();
            int high = hexValue(first);
            if (high >= 0) {
                source.nextByte();
                int low = hexValue(source.peekByte());
                if (low >= 0 && (high | low) != 0) {
                    source.nextByte();
                    bytes.push_back(static_cast<char>(high * 16 + low));
                    continue;
                }
                bytes.push_back('#');
                c = first; // the digit stands for itself, the byte after it is read as usual
            }
        }
        bytes.push_back(static_cast<char>(c));
    }
}

// The bytes the token text[0, size) stands for: a name's, a literal or
// hexadecimal string's, or for any other token its own text.
std::string decodeToken(const uint8_t* text, size_t size);

// Writers: each token reads back as the bytes it was written from; hex
// digits are written in lower case.
//
// A name: "/" and its bytes, "#xx" for every byte that is not regular
// printable ASCII, and for "#" itself. A name cannot hold a zero byte: one
// is written "#00", which readers here keep as those three bytes.
void appendName(std::string& out, std::string_view bytes);
// A literal string: parentheses and backslashes escaped, bytes outside
// printable ASCII (end-of-line bytes among them) as three octal digits.
void appendLiteralString(std::string& out, std::string_view bytes);
void appendHexString(std::string& out, std::string_view bytes);
// A literal string when every byte is printable ASCII, else hexadecimal.
void appendString(std::string& out, std::string_view bytes);
void appendReference(std::string& out, int64_t number, int32_t generation);
// The reference "n g R" as a text of its own.
std::string referenceText(int64_t number, int32_t generation);

// value, to be written in place of text[begin, end) of a text of size
// bytes, with a space before or after it where the regular byte next to it
// would otherwise run into it ("/Key<<...>>" given "12 0 R" must not read
// "/Key12 0 R").
std::string keptApart(const uint8_t* text, size_t size, size_t begin, size_t end,
                      std::string value);

} // namespace TokenSyntax

#endif
