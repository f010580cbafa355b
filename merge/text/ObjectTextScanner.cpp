#include "text/ObjectTextScanner.h"

#include "PdfObject.h"
#include "TokenSyntax.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstring>

namespace ObjectTextScanner {

using TokenSyntax::isWhiteSpace;

// A regular run (a name's body, a number, a keyword) ends at white space or a
// delimiter; when it reaches the end of the text it is only complete atEnd.
static bool readRegularRun(const uint8_t* text, size_t length, size_t& pos, bool atEnd)
{
    while (pos < length && TokenSyntax::isRegular(text[pos])) {
        ++pos;
    }
    return pos < length || atEnd;
}

// Skips white space and comments from pos on.
static void skipSpaceAndComments(const uint8_t* text, size_t length, size_t& pos)
{
    while (pos < length) {
        uint8_t byte = text[pos];
        if (isWhiteSpace(byte)) {
            ++pos;
        } else if (byte == '%') {
            while (pos < length && text[pos] != '\r' && text[pos] != '\n') {
                ++pos;
            }
        } else {
            break;
        }
    }
}

// Skips a literal string from its "(" at pos on; false when it does not end
// in the text.
static bool skipString(const uint8_t* text, size_t length, size_t& pos)
{
    int depth = 0;
    while (pos < length) {
        uint8_t c = text[pos];
        if (c == '\\') {
            pos += 2;
            continue;
        }
        ++pos;
        if (c == '(') {
            ++depth;
        } else if (c == ')' && --depth == 0) {
            break;
        }
    }
    return depth == 0 && pos <= length;
}

bool nextToken(const uint8_t* text, size_t length, size_t& pos, Token& token, bool atEnd)
{
    skipSpaceAndComments(text, length, pos);
    if (pos >= length) {
        return false;
    }
    size_t begin = pos;
    uint8_t byte = text[pos];
    token.begin = begin;
    switch (byte) {
    case '(':
        if (!skipString(text, length, pos)) {
            return false;
        }
        token.kind = TokenKind::String;
        break;
    case '<':
        if (pos + 1 >= length) {
            return false;
        }
        if (text[pos + 1] == '<') {
            pos += 2;
            token.kind = TokenKind::DictOpen;
        } else {
            const void* close = std::memchr(text + pos, '>', length - pos);
            if (close == nullptr) {
                return false;
            }
            pos = static_cast<size_t>(static_cast<const uint8_t*>(close) - text) + 1;
            token.kind = TokenKind::String;
        }
        break;
    case '>':
        if (pos + 1 >= length && !atEnd) {
            return false;
        }
        if (pos + 1 < length && text[pos + 1] == '>') {
            pos += 2;
            token.kind = TokenKind::DictClose;
        } else {
            ++pos;
            token.kind = TokenKind::Regular;
        }
        break;
    case '[':
        ++pos;
        token.kind = TokenKind::ArrayOpen;
        break;
    case ']':
        ++pos;
        token.kind = TokenKind::ArrayClose;
        break;
    case '{':
    case '}':
    case ')':
        ++pos;
        token.kind = TokenKind::Brace;
        break;
    case '/':
        ++pos;
        if (!readRegularRun(text, length, pos, atEnd)) {
            return false;
        }
        token.kind = TokenKind::Name;
        break;
    default:
        if (!readRegularRun(text, length, pos, atEnd)) {
            return false;
        }
        token.kind = TokenKind::Regular;
        break;
    }
    token.end = pos;
    return true;
}

template <typename Integer>
static inline bool parseUnsigned(const uint8_t* text, const Token& token, Integer& value)
{
    if (token.kind != TokenKind::Regular || token.end == token.begin) {
        return false;
    }
    // Digits only: from_chars would take a sign.
    const char* begin = reinterpret_cast<const char*>(text + token.begin);
    const char* end = reinterpret_cast<const char*>(text + token.end);
    if (*begin < '0' || *begin > '9') {
        return false;
    }
    std::from_chars_result parsed = std::from_chars(begin, end, value);
    return parsed.ec == std::errc() && parsed.ptr == end;
}

bool tokenUnsigned(const uint8_t* text, const Token& token, int32_t& value)
{
    return parseUnsigned(text, token, value);
}

bool tokenUnsigned(const uint8_t* text, const Token& token, int64_t& value)
{
    return parseUnsigned(text, token, value);
}

bool tokenIs(const uint8_t* text, const Token& token, const char* word)
{
    size_t length = std::strlen(word);
    return token.end - token.begin == length && std::memcmp(text + token.begin, word, length) == 0;
}

bool readHeader(const uint8_t* text, size_t length, Header& header, bool atEnd)
{
    // The offset must hold the header itself: white space may stand before
    // it, a comment (such as the file's "%PDF-" line) may not.
    size_t pos = 0;
    while (pos < length && isWhiteSpace(text[pos])) {
        ++pos;
    }
    if (pos >= length || text[pos] < '0' || text[pos] > '9') {
        return false;
    }
    Token number, generation, keyword;
    if (!nextToken(text, length, pos, number, atEnd) ||
        !nextToken(text, length, pos, generation, atEnd) ||
        !nextToken(text, length, pos, keyword, atEnd)) {
        return false;
    }
    // A generation beyond the largest makes no object: its text is left out
    // like any other that is not one, rather than written under a header
    // that no table entry could give.
    if (!tokenUnsigned(text, number, header.number) ||
        !tokenUnsigned(text, generation, header.generation) ||
        header.generation > kLargestGeneration || !tokenIs(text, keyword, "obj")) {
        return false;
    }
    header.numberBegin = number.begin;
    header.numberEnd = number.end;
    header.objEnd = keyword.end;
    return true;
}

void Head::clear()
{
    std::vector<Reference> kept;
    kept.swap(references);
    kept.clear();
    *this = Head();
    references.swap(kept);
}

bool nextValue(const uint8_t* text, size_t length, size_t& pos, Value& value)
{
    value.isReference = false;
    size_t before = pos;
    Token first;
    if (!nextToken(text, length, pos, first, true)) {
        return false;
    }
    if (first.kind == TokenKind::DictClose || first.kind == TokenKind::ArrayClose) {
        pos = before;
        return false;
    }
    value.kind = first.kind;
    value.begin = first.begin;
    value.end = first.end;
    if (first.kind == TokenKind::DictOpen || first.kind == TokenKind::ArrayOpen) {
        int depth = 1;
        Token token;
        while (depth > 0) {
            if (!nextToken(text, length, pos, token, true)) {
                return false;
            }
            if (token.kind == TokenKind::DictOpen || token.kind == TokenKind::ArrayOpen) {
                ++depth;
            } else if (token.kind == TokenKind::DictClose || token.kind == TokenKind::ArrayClose) {
                --depth;
            }
        }
        value.end = token.end;
        return true;
    }
    int32_t number = 0;
    if (tokenUnsigned(text, first, number)) {
        size_t ahead = pos;
        Token generation, keyword;
        int32_t generationValue = 0;
        if (nextToken(text, length, ahead, generation, true) &&
            tokenUnsigned(text, generation, generationValue) &&
            nextToken(text, length, ahead, keyword, true) && tokenIs(text, keyword, "R")) {
            value.isReference = true;
            value.reference.number = number;
            value.reference.generation = generationValue;
            value.reference.numberBegin = first.begin;
            value.reference.numberEnd = first.end;
            value.reference.generationBegin = generation.begin;
            value.reference.generationEnd = generation.end;
            pos = ahead;
            value.end = keyword.end;
        }
    }
    return true;
}

bool nextEntry(const uint8_t* text, size_t length, size_t& pos, Token& key, Value& value)
{
    return nextToken(text, length, pos, key, true) && key.kind == TokenKind::Name &&
           nextValue(text, length, pos, value);
}

bool findEntry(const uint8_t* text, size_t length, size_t dictOpen, const char* key,
               DictionaryEntry& entry)
{
    size_t pos = dictOpen;
    Token token;
    if (!nextToken(text, length, pos, token, true) || token.kind != TokenKind::DictOpen) {
        return false;
    }
    Token keyToken;
    Value value;
    while (nextEntry(text, length, pos, keyToken, value)) {
        if (tokenIs(text, keyToken, key)) {
            entry.keyBegin = keyToken.begin;
            entry.valueBegin = value.begin;
            entry.valueEnd = value.end;
            entry.valueKind = value.kind;
            entry.isReference = value.isReference;
            entry.reference = value.reference;
            return true;
        }
    }
    return false;
}

bool findElements(const uint8_t* text, size_t length, size_t arrayOpen,
                  std::vector<ValueRange>& elements)
{
    elements.clear();
    size_t pos = arrayOpen;
    Token token;
    if (!nextToken(text, length, pos, token, true) || token.kind != TokenKind::ArrayOpen) {
        return false;
    }
    Value value;
    while (nextValue(text, length, pos, value)) {
        elements.push_back(ValueRange{value.begin, value.end});
    }
    // The values end at the array's "]", or where the text breaks off.
    return nextToken(text, length, pos, token, true) && token.kind == TokenKind::ArrayClose;
}

bool readPlainReferences(const uint8_t* text, size_t length, size_t arrayOpen, size_t& end,
                         std::vector<int32_t>& numbers)
{
    size_t pos = arrayOpen + 1;
    auto skipSpace = [&] {
        while (pos < length && TokenSyntax::isWhiteSpace(text[pos])) {
            ++pos;
        }
    };
    // A run of digits that white space ends.
    auto readDigits = [&](int64_t& value) {
        size_t start = pos;
        value = 0;
        while (pos < length && text[pos] >= '0' && text[pos] <= '9' && pos - start < 10) {
            value = value * 10 + (text[pos++] - '0');
        }
        return pos > start && pos < length && TokenSyntax::isWhiteSpace(text[pos]);
    };
    if (arrayOpen >= length || text[arrayOpen] != '[') {
        return false;
    }
    for (;;) {
        skipSpace();
        if (pos < length && text[pos] == ']') {
            end = pos + 1;
            return true;
        }
        int64_t number = 0;
        int64_t generation = 0;
        if (!readDigits(number)) {
            return false;
        }
        skipSpace();
        if (!readDigits(generation)) {
            return false;
        }
        skipSpace();
        if (pos >= length || text[pos] != 'R' ||
            (pos + 1 < length && TokenSyntax::isRegular(text[pos + 1])) || number > INT32_MAX ||
            generation > INT32_MAX) {
            return false;
        }
        ++pos;
        numbers.push_back(static_cast<int32_t>(number));
    }
}

size_t findToken(const uint8_t* text, size_t length, size_t from, TokenKind kind)
{
    size_t pos = from;
    Token token;
    while (nextToken(text, length, pos, token, true)) {
        if (token.kind == kind) {
            return token.begin;
        }
    }
    return NotFound;
}

size_t streamDataStart(const uint8_t* text, size_t length, size_t streamEnd)
{
    size_t pos = streamEnd;
    if (pos < length && text[pos] == '\r') {
        ++pos;
        if (pos < length && text[pos] == '\n') {
            ++pos;
        }
    } else if (pos < length && text[pos] == '\n') {
        ++pos;
    }
    return pos;
}

size_t dataEndBeforeEndstream(const uint8_t* text, size_t dataStart, size_t endstreamBegin)
{
    size_t end = std::max(dataStart, endstreamBegin);
    if (end > dataStart && text[end - 1] == '\n') {
        --end;
    }
    if (end > dataStart && text[end - 1] == '\r') {
        --end;
    }
    return end;
}

TextEdit lengthEdit(const uint8_t* text, size_t headEnd, size_t dictOpen, uint64_t length)
{
    DictionaryEntry entry;
    if (findEntry(text, headEnd, dictOpen, "/Length", entry)) {
        return {entry.valueBegin, entry.valueEnd, std::to_string(length)};
    }
    size_t afterOpen = dictOpen + 2;
    return {afterOpen, afterOpen, " /Length " + std::to_string(length)};
}

} // namespace ObjectTextScanner
