#include "text/StringTokens.h"

#include "PdfCharacterClasses.h"

using namespace ObjectTextScanner;
using PdfCharacterClasses::hexValue;

namespace StringTokens {

namespace {
constexpr char HexDigits[] = "0123456789ABCDEF";
// The UTF-16BE byte order mark that starts a text string written in UTF-16.
constexpr uint8_t ByteOrderMarkHigh = 0xFE;
constexpr uint8_t ByteOrderMarkLow = 0xFF;

bool isPrintable(uint8_t c)
{
    return c >= 0x20 && c < 0x7F;
}

void appendHexByte(std::string& out, uint8_t c)
{
    out += HexDigits[c >> 4];
    out += HexDigits[c & 0x0F];
}

std::string decodeName(const uint8_t* text, size_t begin, size_t end)
{
    std::string bytes;
    for (size_t i = begin + 1; i < end; ++i) {
        if (text[i] == '#' && i + 2 < end && hexValue(text[i + 1]) >= 0 &&
            hexValue(text[i + 2]) >= 0) {
            bytes += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            bytes += static_cast<char>(text[i]);
        }
    }
    return bytes;
}

std::string decodeHex(const uint8_t* text, size_t begin, size_t end)
{
    std::string bytes;
    int pending = -1;
    for (size_t i = begin + 1; i < end && text[i] != '>'; ++i) {
        int digit = hexValue(text[i]);
        if (digit < 0) {
            continue; // white space between the digits
        }
        if (pending < 0) {
            pending = digit;
        } else {
            bytes += static_cast<char>(pending * 16 + digit);
            pending = -1;
        }
    }
    if (pending >= 0) {
        bytes += static_cast<char>(pending * 16); // an odd last digit stands for digit 0 after it
    }
    return bytes;
}

// Format notes: a literal string's end of line, unescaped, stands for one
// line feed whatever bytes wrote it; a backslash before an end of line
// continues the line; an unknown escape stands for the byte after it.
std::string decodeLiteral(const uint8_t* text, size_t begin, size_t end)
{
    std::string bytes;
    size_t last = end > begin + 1 ? end - 1 : begin + 1; // the closing parenthesis
    for (size_t i = begin + 1; i < last; ++i) {
        uint8_t c = text[i];
        if (c == '\r') {
            bytes += '\n';
            if (i + 1 < last && text[i + 1] == '\n') {
                ++i;
            }
            continue;
        }
        if (c != '\\' || i + 1 >= last) {
            bytes += static_cast<char>(c);
            continue;
        }
        uint8_t d = text[++i];
        switch (d) {
        case 'n':
            bytes += '\n';
            break;
        case 'r':
            bytes += '\r';
            break;
        case 't':
            bytes += '\t';
            break;
        case 'b':
            bytes += '\b';
            break;
        case 'f':
            bytes += '\f';
            break;
        case '\r':
            if (i + 1 < last && text[i + 1] == '\n') {
                ++i;
            }
            break;
        case '\n':
            break;
        default:
            if (d >= '0' && d <= '7') {
                int value = d - '0';
                for (int digits = 1;
                     digits < 3 && i + 1 < last && text[i + 1] >= '0' && text[i + 1] <= '7';
                     ++digits) {
                    value = value * 8 + (text[++i] - '0');
                }
                bytes += static_cast<char>(value & 0xFF);
            } else {
                bytes += static_cast<char>(d);
            }
            break;
        }
    }
    return bytes;
}
} // namespace

bool isNameOrString(TokenKind kind)
{
    return kind == TokenKind::Name || kind == TokenKind::String;
}

TokenForm formOf(const uint8_t* text, size_t begin, TokenKind kind)
{
    if (kind == TokenKind::Name) {
        return TokenForm::Name;
    }
    return text[begin] == '<' ? TokenForm::Hex : TokenForm::Literal;
}

std::string decode(const uint8_t* text, size_t begin, size_t end)
{
    if (end <= begin) {
        return std::string();
    }
    switch (text[begin]) {
    case '/':
        return decodeName(text, begin, end);
    case '<':
        return decodeHex(text, begin, end);
    case '(':
        return decodeLiteral(text, begin, end);
    default:
        return std::string(reinterpret_cast<const char*>(text + begin), end - begin);
    }
}

void appendToken(std::string& out, const std::string& bytes, TokenForm form)
{
    switch (form) {
    case TokenForm::Name:
        out += '/';
        for (char ch : bytes) {
            uint8_t c = static_cast<uint8_t>(ch);
            if (c > 0x20 && c < 0x7F && c != '#' && !isDelimiter(c)) {
                out += ch;
            } else {
                out += '#';
                appendHexByte(out, c);
            }
        }
        break;
    case TokenForm::Hex:
        out += '<';
        for (char ch : bytes) {
            appendHexByte(out, static_cast<uint8_t>(ch));
        }
        out += '>';
        break;
    case TokenForm::Literal:
        out += '(';
        for (char ch : bytes) {
            uint8_t c = static_cast<uint8_t>(ch);
            if (c == '(' || c == ')' || c == '\\') {
                out += '\\';
                out += ch;
            } else if (isPrintable(c)) {
                out += ch;
            } else {
                out += '\\';
                out += static_cast<char>('0' + (c >> 6));
                out += static_cast<char>('0' + ((c >> 3) & 7));
                out += static_cast<char>('0' + (c & 7));
            }
        }
        out += ')';
        break;
    }
}

void appendString(std::string& out, const std::string& bytes)
{
    bool printable = true;
    for (char ch : bytes) {
        printable = printable && isPrintable(static_cast<uint8_t>(ch));
    }
    appendToken(out, bytes, printable ? TokenForm::Literal : TokenForm::Hex);
}

std::string withSuffix(const std::string& base, int32_t number)
{
    std::string suffix = "-" + std::to_string(number);
    bool utf16 = base.size() >= 2 && static_cast<uint8_t>(base[0]) == ByteOrderMarkHigh &&
                 static_cast<uint8_t>(base[1]) == ByteOrderMarkLow;
    if (!utf16) {
        return base + suffix;
    }
    std::string text = base;
    if (text.size() % 2 != 0) {
        text += '\0'; // an odd UTF-16 text is completed before the suffix follows
    }
    for (char c : suffix) {
        text += '\0';
        text += c;
    }
    return text;
}

} // namespace StringTokens
