// The lexer of the parser: bytes of a PdfStream to tokens. It keeps no state
// between tokens and throws nothing: stray delimiters come out as Error
// tokens, and strings, names and comments that the input ends inside end
// with it. Strings and names read as TokenSyntax says.
#include "PdfParser.h"

#include "PdfStream.h"
#include "TokenSyntax.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <string>
#include <system_error>

namespace {
bool isDigit(int c)
{
    return c >= '0' && c <= '9';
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

void readBareWord(PdfStream& source, int first, PdfObject& out)
{
    std::string text(1, static_cast<char>(first));
    while (!TokenSyntax::endsRegularRun(source.peekByte())) {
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
        } else if (!TokenSyntax::isWhiteSpace(static_cast<uint8_t>(c))) {
            break;
        }
    }

    switch (c) {
    case '(': {
        std::string bytes;
        TokenSyntax::readLiteralString(source, bytes);
        out.setString(bytes);
        return;
    }
    case '/': {
        std::string bytes;
        TokenSyntax::readName(source, bytes);
        out.setName(bytes.c_str()); // a name holds no zero byte
        return;
    }
    case '<':
        if (source.peekByte() == '<') {
            source.nextByte();
            out.setKeyword("<<");
        } else {
            std::string bytes;
            TokenSyntax::readHexString(source, bytes);
            out.setString(bytes);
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
