// MergeInput: the text of an object of an encrypted input, made into the
// text that is written. The output is not encrypted, so every string of the
// object's text becomes its clear bytes, written as a hexadecimal string,
// and stream data becomes its clear data, with /Length the written length
// and a Crypt filter taken out of the stream's filters. Everything else of
// the text, references above all, stays as it was, so the copy edits it as
// any other text.
//
// Format notes:
// - What the reader never decrypts is left as it is here too: object
//   streams (they are not written; their members come from the reader
//   decrypted) and a signature's /Contents. A cross-reference stream is not
//   encrypted either, but it names the encryption dictionary and carries the
//   ID, which the output must not: it gives no text, and is not written.
// - The data runs from the line end after "stream" for /Length bytes when
//   "endstream" follows them there, else to the line end before the last
//   "endstream" of the text, as the text itself was found.
#include "io/MergeInput.h"

#include "ByteSliceStream.h"
#include "DocumentDecryption.h"
#include "PdfObject.h"
#include "PdfParser.h"
#include "TokenSyntax.h"

#include <algorithm>
#include <cstring>

using namespace ObjectTextScanner;

namespace {

constexpr char kEndstream[] = "endstream";
constexpr size_t kEndstreamLength = sizeof kEndstream - 1;

bool hasType(const ObjectText& text, const char* name)
{
    if (text.head.firstDictOpen == NotFound) {
        return false;
    }
    DictionaryEntry type;
    return findEntry(text.data(), text.size(), text.head.firstDictOpen, "/Type", type) &&
           type.valueKind == TokenKind::Name &&
           text.bytes.compare(type.valueBegin, type.valueEnd - type.valueBegin, name) == 0;
}

// The string tokens of the head of a text that are encrypted: all but the
// /Contents of a signature dictionary.
class EncryptedStrings
{
public:
    EncryptedStrings(const uint8_t* text, size_t end) : text(text), end(end) {}

    // Every value from pos to the end; false when the text is malformed or
    // nests deeper than the reader reads.
    bool collect(size_t pos)
    {
        Token token;
        while (nextToken(text, end, pos, token, true)) {
            if (!value(token, pos, 0)) {
                return false;
            }
        }
        return true;
    }

    std::vector<Token> strings;

private:
    bool value(const Token& first, size_t& pos, int depth)
    {
        switch (first.kind) {
        case TokenKind::String:
            strings.push_back(first);
            return true;
        case TokenKind::ArrayOpen:
            return array(pos, depth + 1);
        case TokenKind::DictOpen:
            return dictionary(first.begin, pos, depth + 1);
        default:
            return true;
        }
    }

    bool array(size_t& pos, int depth)
    {
        if (depth > TokenSyntax::kMaxNesting) {
            return false;
        }
        Token token;
        while (nextToken(text, end, pos, token, true)) {
            if (token.kind == TokenKind::ArrayClose) {
                return true;
            }
            if (!value(token, pos, depth)) {
                return false;
            }
        }
        return false;
    }

    // A dictionary with a direct /Contents string and a /Type or /ByteRange
    // key is read as the reader reads it, to tell a signature.
    bool dictionary(size_t open, size_t& pos, int depth)
    {
        if (depth > TokenSyntax::kMaxNesting) {
            return false;
        }
        size_t contents = NotFound;
        bool mayBeSignature = false;
        Token token;
        for (;;) {
            if (!nextToken(text, end, pos, token, true)) {
                return false;
            }
            if (token.kind == TokenKind::DictClose) {
                break;
            }
            if (token.kind != TokenKind::Name) {
                if (!value(token, pos, depth)) {
                    return false;
                }
                continue;
            }
            Token key = token;
            if (!nextToken(text, end, pos, token, true)) {
                return false;
            }
            if (token.kind == TokenKind::DictClose) {
                break;
            }
            if (tokenIs(text, key, "/Type") || tokenIs(text, key, "/ByteRange")) {
                mayBeSignature = true;
            }
            if (tokenIs(text, key, "/Contents") && token.kind == TokenKind::String) {
                contents = strings.size();
            }
            if (!value(token, pos, depth)) {
                return false;
            }
        }
        if (contents != NotFound && mayBeSignature) {
            PdfObject parsed = MergeInput::parseText(text, open, token.end, nullptr);
            if (parsed.kind == PdfObjectKind::Dictionary &&
                DocumentDecryption::isSignatureDictionary(*parsed.value.dictionary)) {
                strings.erase(strings.begin() + static_cast<std::ptrdiff_t>(contents));
            }
        }
        return true;
    }

    const uint8_t* text;
    size_t end;
};

// Edits that take the Crypt entries out of the stream's Filter (an entry
// of its own or elements of an array) and their parameters with them.
void removeCryptFilter(const ObjectText& text, size_t headEnd, std::vector<TextEdit>& edits)
{
    const uint8_t* bytes = text.data();
    size_t open = text.head.firstDictOpen;
    DictionaryEntry filter, parms;
    if (!findEntry(bytes, headEnd, open, "/Filter", filter)) {
        return;
    }
    bool hasParms = findEntry(bytes, headEnd, open, "/DecodeParms", parms);
    auto isCrypt = [&](size_t begin, size_t end) {
        return text.bytes.compare(begin, end - begin, "/Crypt") == 0;
    };
    if (filter.valueKind == TokenKind::Name) {
        if (isCrypt(filter.valueBegin, filter.valueEnd)) {
            edits.push_back({filter.keyBegin, filter.valueEnd, std::string()});
            if (hasParms) {
                edits.push_back({parms.keyBegin, parms.valueEnd, std::string()});
            }
        }
        return;
    }
    std::vector<ValueRange> filters, parameters;
    if (filter.valueKind != TokenKind::ArrayOpen ||
        !findElements(bytes, headEnd, filter.valueBegin, filters)) {
        return;
    }
    bool parmsArray = hasParms && parms.valueKind == TokenKind::ArrayOpen &&
                      findElements(bytes, headEnd, parms.valueBegin, parameters);
    size_t removed = 0;
    for (size_t i = 0; i < filters.size(); ++i) {
        if (!isCrypt(filters[i].begin, filters[i].end)) {
            continue;
        }
        ++removed;
        edits.push_back({filters[i].begin, filters[i].end, std::string()});
        if (parmsArray && i < parameters.size()) {
            edits.push_back({parameters[i].begin, parameters[i].end, std::string()});
        }
    }
    if (removed > 0 && removed == filters.size() && hasParms && !parmsArray) {
        edits.push_back({parms.keyBegin, parms.valueEnd, std::string()});
    }
}

} // namespace

// A string token gives its bytes, a dictionary's text its dictionary.
PdfObject MergeInput::parseText(const uint8_t* text, size_t begin, size_t end, XrefTable* resolver)
{
    PdfParser parser(resolver, new ByteSliceStream(text + begin, text + end));
    PdfObject object;
    parser.getObject(object);
    return object;
}

bool MergeInput::decryptText(ObjectText& text)
{
    const DocumentDecryption& decryption = *table->decryption();
    if (hasType(text, "/XRef")) {
        return false;
    }
    if (!decryption.decryptsObject(text.header.number) || text.isObjectStream()) {
        return true;
    }
    const Head& head = text.head;
    const bool isStream = head.streamBegin != NotFound;
    const size_t headEnd = isStream ? head.streamBegin : head.endobjBegin;
    if (headEnd == NotFound || head.endobjBegin == NotFound) {
        return false;
    }
    std::vector<TextEdit> edits;
    if (!decryptStrings(decryption, text, headEnd, edits)) {
        return false;
    }
    if (!isStream) {
        text.bytes = editedText(text.bytes, edits);
        scanHead(text.data(), text.size(), text.header.objEnd, text.head, true);
        return true;
    }
    return decryptStream(decryption, text, headEnd, edits);
}

// The edits that write each string of the object's head decrypted.
bool MergeInput::decryptStrings(const DocumentDecryption& decryption, const ObjectText& text,
                                size_t headEnd, std::vector<TextEdit>& edits)
{
    const uint8_t* bytes = text.data();
    EncryptedStrings strings(bytes, headEnd);
    if (!strings.collect(text.header.objEnd)) {
        return false;
    }
    for (const Token& token : strings.strings) {
        PdfObject string = MergeInput::parseText(bytes, token.begin, token.end, nullptr);
        std::string clear;
        if (!decryption.decryptString(text.header.number, text.header.generation, string.text(),
                                      clear)) {
            return false;
        }
        std::string written;
        TokenSyntax::appendHexString(written, clear);
        edits.push_back({token.begin, token.end, std::move(written)});
    }
    return true;
}

// Where a stream's data ends in its text: after /Length bytes when
// "endstream" follows them, else before the line end ahead of the last
// "endstream"; NotFound when there is none after the data's start.
size_t MergeInput::streamDataEnd(const ObjectText& text, size_t dataStart)
{
    const uint8_t* bytes = text.data();
    const Head& head = text.head;
    const int64_t length = streamLength(head);
    if (length >= 0 && static_cast<uint64_t>(length) <= head.endobjBegin - dataStart) {
        size_t after = dataStart + static_cast<size_t>(length);
        while (after < head.endobjBegin && TokenSyntax::isWhiteSpace(bytes[after])) {
            ++after;
        }
        if (text.bytes.compare(after, kEndstreamLength, kEndstream) == 0) {
            return dataStart + static_cast<size_t>(length);
        }
    }
    size_t endstream = text.bytes.rfind(kEndstream, head.endobjBegin);
    if (endstream == std::string::npos || endstream < dataStart) {
        return NotFound;
    }
    return dataEndBeforeEndstream(bytes, dataStart, endstream);
}

// A stream object's text made with its data decrypted, the string edits
// made in its dictionary, its Crypt filter taken out and its /Length set to
// the decrypted data's.
bool MergeInput::decryptStream(const DocumentDecryption& decryption, ObjectText& text,
                               size_t headEnd, std::vector<TextEdit>& edits)
{
    const Head& head = text.head;
    const uint8_t* bytes = text.data();
    // The stream's data and its dictionary as the reader reads them.
    const size_t dataStart = streamDataStart(bytes, text.size(), head.streamEnd);
    if (dataStart > head.endobjBegin || head.firstDictOpen == NotFound) {
        return false;
    }
    const size_t dataEnd = streamDataEnd(text, dataStart);
    if (dataEnd == NotFound) {
        return false;
    }
    PdfObject dictionary = MergeInput::parseText(bytes, text.header.objEnd, head.streamBegin, table);
    if (dictionary.kind != PdfObjectKind::Dictionary) {
        return false;
    }
    removeCryptFilter(text, headEnd, edits);

    // One object's data is held at a time, in at most two copies: the text
    // goes once its data is copied out, the encrypted data once decrypted.
    const size_t tailLength = text.size() - head.endobjBegin;
    std::string front = text.bytes.substr(0, dataStart);
    std::string tail = text.bytes.substr(dataEnd);
    std::vector<uint8_t> data(bytes + dataStart, bytes + dataEnd);
    std::string().swap(text.bytes);
    std::vector<uint8_t> clear;
    if (!decryption.decryptStreamData(text.header.number, text.header.generation,
                                      *dictionary.value.dictionary, data, clear)) {
        return false;
    }
    std::vector<uint8_t>().swap(data);
    edits.push_back(lengthEdit(reinterpret_cast<const uint8_t*>(front.data()), headEnd,
                               head.firstDictOpen, clear.size()));
    text.bytes = editedText(front, edits);
    text.bytes.append(reinterpret_cast<const char*>(clear.data()), clear.size());
    text.bytes += tail;
    scanHead(text.data(), text.size(), text.header.objEnd, text.head, true);
    // The scan stops at "stream"; "endobj" stands as far from the end as before.
    text.head.endobjBegin = text.size() - tailLength;
    return true;
}
