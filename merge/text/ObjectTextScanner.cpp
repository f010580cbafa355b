#include "text/ObjectTextScanner.h"

#include "PdfObject.h"
#include "TokenSyntax.h"

#include <algorithm>
#include <charconv>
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

// The lexer proper, kept inline so that scanHead, which reads every token of
// every object before its stream data, pays no call per token.
static inline bool readToken(const uint8_t* text, size_t length, size_t& pos, Token& token,
                             bool atEnd)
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
    if (pos >= length) {
        return false;
    }
    size_t begin = pos;
    uint8_t byte = text[pos];
    token.begin = begin;
    switch (byte) {
    case '(': {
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
        if (depth != 0 || pos > length) {
            return false;
        }
        token.kind = TokenKind::String;
        break;
    }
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

bool nextToken(const uint8_t* text, size_t length, size_t& pos, Token& token, bool atEnd)
{
    return readToken(text, length, pos, token, atEnd);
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

namespace {
// What scanHead needs to know of a byte, in one table: the kinds of white
// space and regular bytes that matter to it, and each delimiter by itself.
enum ScanClass : uint8_t
{
    ScanWhite,
    ScanRegular,
    ScanDigit,
    ScanComment,
    ScanStringOpen,
    ScanLess,
    ScanGreater,
    ScanArrayOpen,
    ScanArrayClose,
    ScanName,
    ScanBrace, // "{", "}" and a stray ")"
};

struct ScanTable
{
    ScanClass of[256];
    constexpr ScanTable() : of()
    {
        for (int byte = 0; byte < 256; ++byte) {
            TokenSyntax::CharacterClass c = TokenSyntax::classOf(static_cast<uint8_t>(byte));
            of[byte] = c == TokenSyntax::CharacterClass::WhiteSpace ? ScanWhite : ScanRegular;
        }
        for (int digit = '0'; digit <= '9'; ++digit) {
            of[digit] = ScanDigit;
        }
        of['%'] = ScanComment;
        of['('] = ScanStringOpen;
        of['<'] = ScanLess;
        of['>'] = ScanGreater;
        of['['] = ScanArrayOpen;
        of[']'] = ScanArrayClose;
        of['/'] = ScanName;
        of['{'] = ScanBrace;
        of['}'] = ScanBrace;
        of[')'] = ScanBrace;
    }
};

constexpr ScanTable kScan;

// The value of a run of decimal digits, false past max.
template <typename Integer>
bool digitsValue(const uint8_t* begin, const uint8_t* end, Integer max, Integer& value)
{
    Integer result = 0;
    for (const uint8_t* p = begin; p < end; ++p) {
        Integer digit = static_cast<Integer>(*p - '0');
        if (result > (max - digit) / 10) {
            return false;
        }
        result = result * 10 + digit;
    }
    value = result;
    return true;
}

// One token of those scanHead keeps of the two before the current one: only
// a run of digits can be part of a reference.
struct Previous
{
    const uint8_t* begin = nullptr;
    const uint8_t* end = nullptr;
    bool digits = false;
};
} // namespace

// Reads the tokens as nextToken does, but in one loop over a table of what
// each byte is to the head, since every object's head passes through it:
// only runs of digits are kept as candidates for a reference, and only the
// keywords of one or six letters are compared.
void scanHead(const uint8_t* text, size_t length, size_t from, Head& head, bool atEnd)
{
    head.clear();
    const uint8_t* p = text + from;
    const uint8_t* const end = text + length;
    int depth = 0;
    Previous older, last; // the two tokens before the current one
    // The token right after the first "/Length" key of the object's dictionary
    // is its value; a reference made of it makes the length indirect.
    bool afterLengthKey = false;
    bool lengthKeySeen = false;
    const uint8_t* lengthValue = nullptr;
    for (;;) {
        while (p < end) {
            ScanClass c = kScan.of[*p];
            if (c == ScanWhite) {
                ++p;
            } else if (c == ScanComment) {
                while (p < end && *p != '\r' && *p != '\n') {
                    ++p;
                }
            } else {
                break;
            }
        }
        if (p >= end) {
            break;
        }
        const uint8_t* begin = p;
        bool isLengthValue = afterLengthKey;
        afterLengthKey = false;
        bool digits = false;
        switch (kScan.of[*p]) {
        case ScanStringOpen: {
            int nesting = 0;
            while (p < end) {
                uint8_t c = *p;
                if (c == '\\') {
                    if (end - p < 2) {
                        break; // the escape runs past the text
                    }
                    p += 2;
                    continue;
                }
                ++p;
                if (c == '(') {
                    ++nesting;
                } else if (c == ')' && --nesting == 0) {
                    break;
                }
            }
            if (nesting != 0) {
                head.complete = atEnd;
                return;
            }
            break;
        }
        case ScanLess:
            if (end - p < 2) {
                head.complete = atEnd;
                return;
            }
            if (p[1] == '<') {
                p += 2;
                if (head.firstDictOpen == NotFound) {
                    head.firstDictOpen = static_cast<size_t>(begin - text);
                }
                ++depth;
            } else {
                const void* close = std::memchr(p, '>', static_cast<size_t>(end - p));
                if (close == nullptr) {
                    head.complete = atEnd;
                    return;
                }
                p = static_cast<const uint8_t*>(close) + 1;
            }
            break;
        case ScanGreater:
            if (end - p < 2) {
                if (!atEnd) {
                    return;
                }
                ++p; // a lone ">": a regular token of its own
            } else if (p[1] == '>') {
                p += 2;
                if (depth > 0) {
                    --depth;
                }
            } else {
                ++p;
            }
            break;
        case ScanArrayOpen:
            ++p;
            ++depth;
            break;
        case ScanArrayClose:
            ++p;
            if (depth > 0) {
                --depth;
            }
            break;
        case ScanBrace:
            ++p;
            break;
        case ScanName:
            ++p;
            while (p < end && kScan.of[*p] >= ScanRegular && kScan.of[*p] <= ScanDigit) {
                ++p;
            }
            if (p == end && !atEnd) {
                return;
            }
            if (depth == 1 && !lengthKeySeen && p - begin == 7 &&
                std::memcmp(begin, "/Length", 7) == 0) {
                lengthKeySeen = true;
                afterLengthKey = true;
            }
            break;
        default: { // a regular run: a number or a keyword
            digits = true;
            while (p < end) {
                ScanClass c = kScan.of[*p];
                if (c == ScanDigit) {
                    ++p;
                } else if (c == ScanRegular) {
                    digits = false;
                    ++p;
                } else {
                    break;
                }
            }
            if (p == end && !atEnd) {
                return;
            }
            int64_t value = 0;
            if (isLengthValue && digits && digitsValue<int64_t>(begin, p, INT64_MAX, value)) {
                head.lengthKind = LengthKind::Direct;
                head.length = value;
                lengthValue = begin;
            }
            size_t size = static_cast<size_t>(p - begin);
            if (size == 1 && *begin == 'R') {
                Reference reference;
                if (older.digits && last.digits &&
                    digitsValue<int32_t>(older.begin, older.end, INT32_MAX, reference.number) &&
                    digitsValue<int32_t>(last.begin, last.end, INT32_MAX,
                                         reference.generation)) {
                    reference.numberBegin = static_cast<size_t>(older.begin - text);
                    reference.numberEnd = static_cast<size_t>(older.end - text);
                    reference.generationBegin = static_cast<size_t>(last.begin - text);
                    reference.generationEnd = static_cast<size_t>(last.end - text);
                    head.references.push_back(reference);
                    if (lengthValue == older.begin) {
                        head.lengthKind = LengthKind::Indirect;
                        head.lengthNumber = reference.number;
                        head.lengthGeneration = reference.generation;
                    }
                }
            } else if (size == 6 && depth == 0 && std::memcmp(begin, "stream", 6) == 0) {
                head.streamBegin = static_cast<size_t>(begin - text);
                head.streamEnd = static_cast<size_t>(p - text);
                head.complete = true;
                return;
            } else if (size == 6 && std::memcmp(begin, "endobj", 6) == 0) {
                head.endobjBegin = static_cast<size_t>(begin - text);
                head.complete = true;
                return;
            }
            break;
        }
        }
        older = last;
        last.begin = begin;
        last.end = p;
        last.digits = digits;
    }
    head.complete = atEnd;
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
