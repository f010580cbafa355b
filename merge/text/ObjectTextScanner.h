// ObjectTextScanner: a small lexer over the raw text of one object, for the
// edits the merge makes in copied text. It finds the object's header
// ("n g obj"), the indirect references "n g R" of the part before any stream
// data, the "stream" keyword that follows the object's dictionary, the
// "endobj" keyword, and the entries of a dictionary. Strings, names and
// comments are skipped as whole tokens, so text inside them is never taken
// for a keyword or a reference.
#ifndef CORVEX_MERGE_TEXT_OBJECTTEXTSCANNER_H
#define CORVEX_MERGE_TEXT_OBJECTTEXTSCANNER_H

#include "text/TextEdit.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ObjectTextScanner {
constexpr size_t NotFound = static_cast<size_t>(-1);

enum class TokenKind
{
    Regular, // a number or a keyword
    Name,
    String, // literal or hexadecimal
    DictOpen,
    DictClose,
    ArrayOpen,
    ArrayClose,
    Brace,
};

struct Token
{
    TokenKind kind = TokenKind::Regular;
    size_t begin = 0;
    size_t end = 0; // one past the last byte
};

// The next token at or after pos, skipping white space and comments; pos
// moves past it. false when the text ends first, or (atEnd false) when the
// token reaches the end of the text and may go on in bytes not read yet.
bool nextToken(const uint8_t* text, size_t length, size_t& pos, Token& token, bool atEnd);

// True when the token is a run of decimal digits; value gets its number
// (false also when it exceeds the value's range).
bool tokenUnsigned(const uint8_t* text, const Token& token, int32_t& value);
bool tokenUnsigned(const uint8_t* text, const Token& token, int64_t& value);
bool tokenIs(const uint8_t* text, const Token& token, const char* word);

struct Header
{
    int32_t number = 0;
    int32_t generation = 0;
    size_t numberBegin = 0;
    size_t numberEnd = 0;
    size_t objEnd = 0; // index after the "obj" keyword
};

// The header "n g obj" at the start of the text (white space before it
// allowed, but no comment); g no larger than an object's generation can be.
bool readHeader(const uint8_t* text, size_t length, Header& header, bool atEnd);

struct Reference
{
    int32_t number = 0;
    int32_t generation = 0;
    size_t numberBegin = 0;
    size_t numberEnd = 0;
    size_t generationBegin = 0;
    size_t generationEnd = 0;
};

enum class LengthKind
{
    None,
    Direct,
    Indirect,
};

struct Head
{
    bool complete = false; // "stream" or "endobj" reached (or atEnd)
    size_t streamBegin = NotFound;
    size_t streamEnd = NotFound; // index after "stream"
    size_t endobjBegin = NotFound;
    size_t firstDictOpen = NotFound;
    std::vector<Reference> references;
    LengthKind lengthKind = LengthKind::None;
    int64_t length = 0; // stream data past 4 GiB has a length to match
    int32_t lengthNumber = 0;
    int32_t lengthGeneration = 0;

    // Back to the state of a fresh Head, keeping the storage of the
    // reference list: objects are scanned by the thousand.
    void clear();
};

// Scans from index from (normally the end of the header) to the "stream"
// keyword that follows the object's value, or to its "endobj".
void scanHead(const uint8_t* text, size_t length, size_t from, Head& head, bool atEnd);

struct DictionaryEntry
{
    size_t keyBegin = NotFound;
    size_t valueBegin = NotFound;
    size_t valueEnd = NotFound;
    TokenKind valueKind = TokenKind::Regular;
    bool isReference = false;
    Reference reference;
};

// The entry for key (a name such as "/Kids") of the dictionary whose "<<"
// starts at index dictOpen; false when absent or the text is malformed.
bool findEntry(const uint8_t* text, size_t length, size_t dictOpen, const char* key,
               DictionaryEntry& entry);

// One value of a text: a number, name, string or keyword token, a whole
// array or dictionary, or a reference "n g R".
struct Value
{
    TokenKind kind = TokenKind::Regular; // of its first token
    size_t begin = 0;
    size_t end = 0; // one past its last byte
    bool isReference = false;
    Reference reference;
};

// The value at or after pos; pos moves past it. false at the end of the
// text, at a closing "]" or ">>" (pos then stays before it), or where the
// text breaks off inside the value.
bool nextValue(const uint8_t* text, size_t length, size_t& pos, Value& value);

// The next entry of a dictionary, pos standing after its "<<" or after the
// previous entry; false at its ">>" or where the text is malformed.
bool nextEntry(const uint8_t* text, size_t length, size_t& pos, Token& key, Value& value);

// The elements of the array whose "[" starts at index arrayOpen: where each
// begins and where it ends (a reference "n g R" is one element); false when
// the text is malformed.
struct ValueRange
{
    size_t begin = NotFound;
    size_t end = NotFound;
};
bool findElements(const uint8_t* text, size_t length, size_t arrayOpen,
                  std::vector<ValueRange>& elements);

// The numbers of an array that holds references only, "n g R" apart by
// white space (as page tree nodes write their /Kids), read straight from
// its bytes from its "[" at arrayOpen; end gets the index after its "]".
// False for any other form (a comment, another kind of element, a number
// past 32 bits, the text ending first), which nextValue reads instead.
bool readPlainReferences(const uint8_t* text, size_t length, size_t arrayOpen, size_t& end,
                         std::vector<int32_t>& numbers);

// Index of the first token of the given kind at or after from, or NotFound.
size_t findToken(const uint8_t* text, size_t length, size_t from, TokenKind kind);

// The data of a stream begins after "stream" and its end-of-line (CR LF or LF,
// a lone CR tolerated).
size_t streamDataStart(const uint8_t* text, size_t length, size_t streamEnd);
// And it ends before the end-of-line (LF, CR LF or a lone CR) that stands
// before "endstream", at endstreamBegin; no earlier than dataStart.
size_t dataEndBeforeEndstream(const uint8_t* text, size_t dataStart, size_t endstreamBegin);

// The edit of a stream's head, text[0, headEnd), that makes the /Length of
// its dictionary (whose "<<" is at dictOpen) the given number: the value
// replaced, a reference too, or the entry added.
TextEdit lengthEdit(const uint8_t* text, size_t headEnd, size_t dictOpen, uint64_t length);
} // namespace ObjectTextScanner

#endif
