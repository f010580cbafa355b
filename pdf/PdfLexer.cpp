// The lexer of the parser: bytes of a PdfStream to tokens. It keeps no state
// between tokens and throws nothing: stray delimiters come out as Error
// tokens, unterminated strings and comments end at the end of the input, and
// malformed hexadecimal digits count as 0.
#include "PdfParser.h"

#include "PdfCharacterClasses.h"
#include "PdfStream.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <string>
#include <system_error>

using PdfCharacterClasses::hexValue;

namespace {
// An escape in a literal string takes at most this many octal digits.
constexpr int kMaxOctalDigits = 3;

// The lexer reads bytes as int, -1 at the end of the data, which is of no class.
bool isRegular(int c)
{
    return c >= 0 && PdfCharacterClasses::isRegular(static_cast<uint8_t>(c));
}

bool isWhiteSpace(int c)
{
    return c >= 0 && PdfCharacterClasses::isWhiteSpace(static_cast<uint8_t>(c));
}

bool isDigit(int c)
{
    return c >= '0' && c <= '9';
}

// Strings are bytes: a zero byte (raw or escaped) is kept like any other,
// since binary IDs, UTF-16 text and encrypted strings are full of them. An
// escape's value keeps its low eight bits.
void appendByte(std::string& text, int c)
{
    text.push_back(static_cast<char>(c & 0xFF));
}

void readLiteralString(PdfStream& source, PdfObject& out)
{
    std::string text;
    int depth = 1;
    for (;;) {
        int c = source.nextByte();
        if (c < 0) {
            break;
        }
        if (c == '(') {
            ++depth;
            appendByte(text, c);
        } else if (c == ')') {
            if (--depth == 0) {
                break;
            }
            appendByte(text, c);
        } else if (c == '\\') {
            int d = source.nextByte();
            if (d < 0) {
                break;
            }
            switch (d) {
            case '\n':
                break; // line continuation
            case '\r':
                if (source.peekByte() == '\n') {
                    source.nextByte();
                }
                break;
            case 'n':
                appendByte(text, 0x0A);
                break;
            case 'r':
                appendByte(text, 0x0D);
                break;
            case 't':
                appendByte(text, 0x09);
                break;
            case 'b':
                appendByte(text, 0x08);
                break;
            case 'f':
                appendByte(text, 0x0C);
                break;
            default:
                if (d >= '0' && d <= '7') {
                    int value = d - '0';
                    for (int digits = 1; digits < kMaxOctalDigits; ++digits) {
                        int p = source.peekByte();
                        if (p < '0' || p > '7') {
                            break;
                        }
                        source.nextByte();
                        value = value * 8 + (p - '0');
                    }
                    appendByte(text, value);
                } else {
                    appendByte(text, d);
                }
                break;
            }
        } else {
            appendByte(text, c);
        }
    }
    out.setString(text);
}

void readHexString(PdfStream& source, PdfObject& out)
{
    std::string text;
    int pending = 0;
    int count = 0;
    for (;;) {
        int c = source.nextByte();
        if (c < 0 || c == '>') {
            break;
        }
        if (isWhiteSpace(c)) {
            continue;
        }
        int digit = hexValue(c);
        pending = pending * 16 + (digit < 0 ? 0 : digit);
        if (++count == 2) {
            text.push_back(static_cast<char>(pending));
            pending = 0;
            count = 0;
        }
    }
    if (count == 1) {
        text.push_back(static_cast<char>(pending * 16));
    }
    out.setString(text);
}

// The value of the longest prefix of text that reads as a decimal number
// (optional minus, digits, one point, digits), correctly rounded like the C
// library's conversion but without a locale that could change the decimal
// point. No digit at all gives 0.0.
double realValue(const std::string& text)
{
    const char* begin = text.data();
    const char* end = begin + text.size();
    double value = 0.0;
    std::from_chars_result result = std::from_chars(begin, end, value, std::chars_format::fixed);
    if (result.ec == std::errc::result_out_of_range) {
        // A nonzero digit before the point makes the value at least 1, so it
        // overflowed; otherwise it is too small and underflows to zero.
        bool negative = text[0] == '-';
        size_t point = text.find('.');
        size_t digits = text.find_first_of("123456789");
        bool large = digits != std::string::npos && digits < point;
        value = large ? std::numeric_limits<double>::infinity() : 0.0;
        return negative ? -value : value;
    }
    return result.ec == std::errc() ? value : 0.0;
}

// Integers are 64-bit: offsets and lengths of files past 4 GiB, and
// unsigned 32-bit values such as permission flags, need the room. Digit
// strings beyond that range saturate at its ends; a minus sign without
// digits reads as 0.
int64_t integerValue(const std::string& text)
{
    const char* begin = text.data();
    const char* end = begin + text.size();
    int64_t value = 0;
    std::from_chars_result result = std::from_chars(begin, end, value);
    if (result.ec == std::errc::result_out_of_range) {
        return text[0] == '-' ? std::numeric_limits<int64_t>::min()
                              : std::numeric_limits<int64_t>::max();
    }
    return result.ec == std::errc() ? value : 0;
}

void readNumber(PdfStream& source, int first, PdfObject& out)
{
    std::string text(1, static_cast<char>(first));
    bool real = first == '.';
    for (;;) {
        int p = source.peekByte();
        if (p == '.') {
            real = true;
        } else if (!isDigit(p)) {
            break;
        }
        source.nextByte();
        text.push_back(static_cast<char>(p));
    }
    if (real) {
        out.setReal(realValue(text));
    } else {
        out.setInteger(integerValue(text));
    }
}

void readName(PdfStream& source, PdfObject& out)
{
    std::string text;
    for (;;) {
        int p = source.peekByte();
        if (!isRegular(p)) {
            break;
        }
        source.nextByte();
        if (p == '#') {
            int high = hexValue(source.peekByte());
            if (high >= 0) {
                source.nextByte();
                int low = hexValue(source.nextByte());
                text.push_back(static_cast<char>(high * 16 + (low < 0 ? 0 : low)));
                continue;
            }
        }
        text.push_back(static_cast<char>(p));
    }
    out.setName(text.c_str());
}

void readBareWord(PdfStream& source, int first, PdfObject& out)
{
    std::string text(1, static_cast<char>(first));
    while (isRegular(source.peekByte())) {
        text.push_back(static_cast<char>(source.nextByte()));
    }
    if (text == "true") {
        out.setBoolean(true);
    } else if (text == "false") {
        out.setBoolean(false);
    } else if (text == "null") {
        out.setNull();
    } else {
        out.setKeyword(text.c_str());
    }
}
} // namespace

void PdfParser::readToken(PdfStream& source, PdfObject& out)
{
    int c;
    bool inComment = false;
    for (;;) {
        c = source.nextByte();
        if (c < 0) {
            out.clear();
            out.kind = PdfObjectKind::EndOfFile;
            return;
        }
        if (inComment) {
            inComment = c != '\r' && c != '\n';
        } else if (c == '%') {
            inComment = true;
        } else if (!isWhiteSpace(c)) {
            break;
        }
    }

    switch (c) {
    case '(':
        readLiteralString(source, out);
        return;
    case '/':
        readName(source, out);
        return;
    case '<':
        if (source.peekByte() == '<') {
            source.nextByte();
            out.setKeyword("<<");
        } else {
            readHexString(source, out);
        }
        return;
    case '>':
        if (source.peekByte() == '>') {
            source.nextByte();
            out.setKeyword(">>");
            return;
        }
        break; // Error
    case ')':
    case '{':
    case '}':
        break; // Error
    case '[':
        out.setKeyword("[");
        return;
    case ']':
        out.setKeyword("]");
        return;
    default:
        if (c == '-' || c == '.' || isDigit(c)) {
            readNumber(source, c, out);
        } else {
            readBareWord(source, c, out);
        }
        return;
    }
    out.clear();
    out.kind = PdfObjectKind::Error;
}
