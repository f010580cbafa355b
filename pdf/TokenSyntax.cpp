#include "TokenSyntax.h"

#include <charconv>

namespace TokenSyntax {

namespace {
constexpr char kHexDigits[] = "0123456789abcdef";

// A source over bytes in memory, for the readers.
class ByteCursor
{
public:
    ByteCursor(const uint8_t* at, const uint8_t* end) : at(at), end(end) {}
    int nextByte() { return at < end ? *at++ : -1; }
    int peekByte() { return at < end ? *at : -1; }

private:
    const uint8_t* at;
    const uint8_t* end;
};

bool isPrintable(uint8_t c)
{
    return c >= 0x20 && c < 0x7F;
}

void appendHexByte(std::string& out, uint8_t c)
{
    out += kHexDigits[c >> 4];
    out += kHexDigits[c & 0x0F];
}

void appendNumber(std::string& out, int64_t value)
{
    char digits[24]; // any 64-bit value with its sign
    std::to_chars_result written = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, static_cast<size_t>(written.ptr - digits));
}
} // namespace

std::string decodeToken(const uint8_t* text, size_t size)
{
    std::string bytes;
    if (size == 0) {
        return bytes;
    }
    ByteCursor body(text + 1, text + size);
    switch (text[0]) {
    case '/':
        readName(body, bytes);
        break;
    case '<':
        readHexString(body, bytes);
        break;
    case '(':
        readLiteralString(body, bytes);
        break;
    default:
        bytes.assign(reinterpret_cast<const char*>(text), size);
        break;
    }
    return bytes;
}

void appendName(std::string& out, std::string_view bytes)
{
    out += '/';
    for (char ch : bytes) {
        uint8_t c = static_cast<uint8_t>(ch);
        if (isRegular(c) && isPrintable(c) && c != '#') {
            out += ch;
        } else {
            out += '#';
            appendHexByte(out, c);
        }
    }
}

void appendLiteralString(std::string& out, std::string_view bytes)
{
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
}

void appendHexString(std::string& out, std::string_view bytes)
{
    out.reserve(out.size() + bytes.size() * 2 + 2);
    out += '<';
    for (char ch : bytes) {
        appendHexByte(out, static_cast<uint8_t>(ch));
    }
    out += '>';
}

void appendString(std::string& out, std::string_view bytes)
{
    for (char ch : bytes) {
        if (!isPrintable(static_cast<uint8_t>(ch))) {
            appendHexString(out, bytes);
            return;
        }
    }
    appendLiteralString(out, bytes);
}

void appendReference(std::string& out, int64_t number, int32_t generation)
{
    appendNumber(out, number);
    out += ' ';
    appendNumber(out, generation);
    out += " R";
}

std::string referenceText(int64_t number, int32_t generation)
{
    std::string text;
    appendReference(text, number, generation);
    return text;
}

std::string keptApart(const uint8_t* text, size_t size, size_t begin, size_t end, std::string value)
{
    if (begin > 0 && isRegular(text[begin - 1])) {
        value.insert(0, 1, ' ');
    }
    if (end < size && isRegular(text[end])) {
        value += ' ';
    }
    return value;
}

} // namespace TokenSyntax
