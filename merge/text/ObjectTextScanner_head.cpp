// ObjectTextScanner: the scan of an object's head, which every object copied or
// compared passes through: its header's end to its "stream" or "endobj", with the
// references, the first dictionary and the /Length found on the way.
#include "text/ObjectTextScanner.h"

#include "TokenSyntax.h"

#include <cstdint>
#include <cstring>

namespace ObjectTextScanner {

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

// Skips a literal string from its "(" on; false when it does not end in the
// text (an escape or a closing parenthesis missing).
inline bool skipLiteralString(const uint8_t*& p, const uint8_t* end)
{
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
    return nesting == 0;
}

// One scan of an object's head: where it is, how deep in arrays and
// dictionaries, and the two tokens before the current one.
class HeadScan
{
public:
    HeadScan(const uint8_t* text, size_t length, Head& head, bool atEnd)
        : text(text), end(text + length), head(head), atEnd(atEnd)
    {
    }

    void run(size_t from);

private:
    enum class Step
    {
        Next,     // the token is read: on to the next one
        Complete, // the head is complete (or can be no more): stop
    };
    void skipSpaceAndComments();
    Step readDelimited(const uint8_t* begin);
    Step readName(const uint8_t* begin);
    Step readRegularRun(const uint8_t* begin, bool isLengthValue, bool& digits);
    void noteReference();

    const uint8_t* const text;
    const uint8_t* const end;
    Head& head;
    const bool atEnd;
    const uint8_t* p = nullptr;
    int depth = 0;
    Previous older, last; // the two tokens before the current one
    // The token right after the first "/Length" key of the object's dictionary
    // is its value; a reference made of it makes the length indirect.
    bool afterLengthKey = false;
    bool lengthKeySeen = false;
    const uint8_t* lengthValue = nullptr;
};

inline void HeadScan::skipSpaceAndComments()
{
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
}

// Strings, dictionaries and arrays, and the other delimiters.
inline HeadScan::Step HeadScan::readDelimited(const uint8_t* begin)
{
    switch (kScan.of[*p]) {
    case ScanStringOpen:
        if (!skipLiteralString(p, end)) {
            head.complete = atEnd;
            return Step::Complete;
        }
        break;
    case ScanLess:
        if (end - p < 2) {
            head.complete = atEnd;
            return Step::Complete;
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
                return Step::Complete;
            }
            p = static_cast<const uint8_t*>(close) + 1;
        }
        break;
    case ScanGreater:
        if (end - p < 2) {
            if (!atEnd) {
                return Step::Complete;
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
    default: // ScanBrace
        ++p;
        break;
    }
    return Step::Next;
}

inline HeadScan::Step HeadScan::readName(const uint8_t* begin)
{
    ++p;
    while (p < end && kScan.of[*p] >= ScanRegular && kScan.of[*p] <= ScanDigit) {
        ++p;
    }
    if (p == end && !atEnd) {
        return Step::Complete;
    }
    if (depth == 1 && !lengthKeySeen && p - begin == 7 && std::memcmp(begin, "/Length", 7) == 0) {
        lengthKeySeen = true;
        afterLengthKey = true;
    }
    return Step::Next;
}

// A number or a keyword: a direct /Length, the "R" of a reference, or the
// "stream" or "endobj" that ends the head.
inline HeadScan::Step HeadScan::readRegularRun(const uint8_t* begin, bool isLengthValue,
                                               bool& digits)
{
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
        return Step::Complete;
    }
    int64_t value = 0;
    if (isLengthValue && digits && digitsValue<int64_t>(begin, p, INT64_MAX, value)) {
        head.lengthKind = LengthKind::Direct;
        head.length = value;
        lengthValue = begin;
    }
    size_t size = static_cast<size_t>(p - begin);
    if (size == 1 && *begin == 'R') {
        noteReference();
    } else if (size == 6 && depth == 0 && std::memcmp(begin, "stream", 6) == 0) {
        head.streamBegin = static_cast<size_t>(begin - text);
        head.streamEnd = static_cast<size_t>(p - text);
        head.complete = true;
        return Step::Complete;
    } else if (size == 6 && std::memcmp(begin, "endobj", 6) == 0) {
        head.endobjBegin = static_cast<size_t>(begin - text);
        head.complete = true;
        return Step::Complete;
    }
    return Step::Next;
}

// An "R" after two runs of digits is a reference.
inline void HeadScan::noteReference()
{
    Reference reference;
    if (!older.digits || !last.digits ||
        !digitsValue<int32_t>(older.begin, older.end, INT32_MAX, reference.number) ||
        !digitsValue<int32_t>(last.begin, last.end, INT32_MAX, reference.generation)) {
        return;
    }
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

inline void HeadScan::run(size_t from)
{
    head.clear();
    p = text + from;
    for (;;) {
        skipSpaceAndComments();
        if (p >= end) {
            break;
        }
        const uint8_t* begin = p;
        bool isLengthValue = afterLengthKey;
        afterLengthKey = false;
        bool digits = false;
        ScanClass c = kScan.of[*p];
        Step step = c == ScanName ? readName(begin)
                    : c == ScanRegular || c == ScanDigit
                        ? readRegularRun(begin, isLengthValue, digits)
                        : readDelimited(begin);
        if (step == Step::Complete) {
            return;
        }
        older = last;
        last.begin = begin;
        last.end = p;
        last.digits = digits;
    }
    head.complete = atEnd;
}
} // namespace

// Reads the tokens as nextToken does, but in one loop over a table of what
// each byte is to the head, since every object's head passes through it:
// only runs of digits are kept as candidates for a reference, and only the
// keywords of one or six letters are compared.
void scanHead(const uint8_t* text, size_t length, size_t from, Head& head, bool atEnd)
{
    HeadScan(text, length, head, atEnd).run(from);
}

} // namespace ObjectTextScanner
