// DocumentDecryption: opening an encrypted file, and decrypting the strings
// and stream data of its objects.
//
// Format notes:
// - P is a 32-bit pattern that some writers give unsigned (4294967292 for
//   -4). The lexer keeps integers to 32 signed bits and saturates larger
//   ones, so a saturated P is read again from the dictionary's text, as a
//   wider number whose low 32 bits are the pattern. Revisions 2 to 4 hash P
//   into the file key: a saturated P would refuse the right password.
// - Only the standard handler is known; any other (a public-key one among
//   them) is refused like a password that does not open the file.
#include "DocumentDecryption.h"

#include "ByteSliceStream.h"
#include "CPdfException.h"
#include "DecryptedStream.h"
#include "EncryptionParameters.h"
#include "InputSource.h"
#include "PdfCharacterClasses.h"
#include "PdfMessages.h"
#include "PdfObject.h"
#include "PdfParser.h"
#include "XrefTable.h"

#include <algorithm>
#include <charconv>
#include <climits>

namespace {

// An encryption dictionary takes a few hundred bytes; its text is read
// again (for a saturated P) up to this many.
constexpr size_t kLongestDictionaryText = 64 * 1024;

bool isName(const PdfObject& object, const char* name)
{
    return object.kind == PdfObjectKind::Name && object.text() == name;
}

bool isSaturated(uint32_t p)
{
    return p == static_cast<uint32_t>(INT32_MAX) || p == static_cast<uint32_t>(INT32_MIN);
}

// The number that follows in source, signed and as wide as 64 bits, as its
// low 32 bits.
bool readWideInteger(PdfStream& source, uint32_t& out)
{
    std::string text;
    while (source.peekByte() >= 0 &&
           PdfCharacterClasses::isWhiteSpace(static_cast<uint8_t>(source.peekByte()))) {
        source.nextByte();
    }
    if (source.peekByte() == '-') {
        text.push_back(static_cast<char>(source.nextByte()));
    }
    while (source.peekByte() >= '0' && source.peekByte() <= '9') {
        text.push_back(static_cast<char>(source.nextByte()));
    }
    int64_t value = 0;
    std::from_chars_result parsed = std::from_chars(text.data(), text.data() + text.size(), value);
    if (parsed.ec != std::errc() || parsed.ptr != text.data() + text.size()) {
        return false;
    }
    out = static_cast<uint32_t>(static_cast<uint64_t>(value));
    return true;
}

// P as the text of object num (the encryption dictionary) gives it: the
// value after the key /P of the outermost dictionary.
bool readPermissionsText(XrefTable& xref, InputSource& source, int32_t num, uint32_t& p)
{
    const std::vector<XrefEntry>& entries = xref.entries();
    if (num <= 0 || size_t(num) >= entries.size() ||
        entries[size_t(num)].kind != XrefEntryKind::InUse || entries[size_t(num)].offset < 0) {
        return false;
    }
    int64_t position = int64_t(xref.headerOffset) + entries[size_t(num)].offset;
    int64_t end =
        std::min<int64_t>(xref.objectEnd(position), position + int64_t(kLongestDictionaryText));
    std::string text;
    if (position < 0 || end <= position ||
        source.read(uint64_t(position), size_t(end - position), text) == 0) {
        return false;
    }
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(text.data());
    ByteSliceStream slice(bytes, bytes + text.size());
    int depth = 0;
    for (;;) {
        PdfObject token;
        PdfParser::readToken(slice, token);
        if (token.kind == PdfObjectKind::EndOfFile) {
            return false;
        }
        if (PdfObject::isKeyword(token, "<<") || PdfObject::isKeyword(token, "[")) {
            ++depth;
        } else if (PdfObject::isKeyword(token, ">>") || PdfObject::isKeyword(token, "]")) {
            if (--depth <= 0) {
                return false;
            }
        } else if (depth == 1 && isName(token, "P")) {
            return readWideInteger(slice, p);
        }
    }
}

EncryptionParameters readParameters(XrefTable& xref, InputSource& source, const PdfObject& encrypt,
                                    const PdfObject& id)
{
    PdfObject dictionary;
    encrypt.resolve(&xref, dictionary);
    PdfObject idValue;
    id.resolve(&xref, idValue);
    EncryptionParameters parameters = EncryptionParameters::fromPdf(dictionary, idValue);
    if (isSaturated(parameters.p) && encrypt.kind == PdfObjectKind::Reference) {
        readPermissionsText(xref, source, encrypt.value.reference.num, parameters.p);
    }
    return parameters;
}

} // namespace

DocumentDecryption::DocumentDecryption(XrefTable& xref, InputSource& source,
                                       const PdfObject& encrypt, const PdfObject& id,
                                       const std::string& password)
    : handler(readParameters(xref, source, encrypt, id))
{
    if (encrypt.kind == PdfObjectKind::Reference) {
        encryptNumber = encrypt.value.reference.num;
    }
    if (handler.authenticate(password) != EncryptionStatus::Opened) {
        throw CPdfException(PdfMessages::FileEncrypted);
    }
}

DocumentDecryption::~DocumentDecryption() = default;

bool DocumentDecryption::isSignatureDictionary(const PdfDictionary& dictionary)
{
    PdfObject type;
    dictionary.lookupRaw("Type", type);
    PdfObject byteRange;
    dictionary.lookupRaw("ByteRange", byteRange);
    return isName(type, "Sig") || isName(type, "DocTimeStamp") ||
           byteRange.kind != PdfObjectKind::Null;
}

void DocumentDecryption::decryptStrings(int32_t num, int32_t gen, PdfObject& object) const
{
    if (object.kind == PdfObjectKind::Stream) {
        // A cross-reference stream is written in the clear, dictionary and all.
        PdfDictionary* dictionary = object.value.stream->dictionary();
        PdfObject type;
        if (dictionary != nullptr) {
            dictionary->lookupRaw("Type", type);
        }
        if (dictionary == nullptr || isName(type, "XRef")) {
            return;
        }
        PdfObject dictionaryObject;
        dictionaryObject.setDictionary(dictionary);
        decryptStringsIn(num, gen, dictionaryObject);
        return;
    }
    decryptStringsIn(num, gen, object);
}

// Containers are shared by their copies, so a copy of an element is changed
// in place; only a string is put back.
void DocumentDecryption::decryptStringsIn(int32_t num, int32_t gen, PdfObject& object) const
{
    switch (object.kind) {
    case PdfObjectKind::String: {
        std::string clear;
        if (decryptString(num, gen, object.text(), clear)) {
            object.setString(clear);
        }
        return;
    }
    case PdfObjectKind::Array: {
        PdfArray& array = *object.value.array;
        for (int32_t i = 0; i < array.size(); ++i) {
            PdfObject element(array.at(i));
            decryptStringsIn(num, gen, element);
            if (element.kind == PdfObjectKind::String) {
                array.replace(i, element);
            }
        }
        return;
    }
    case PdfObjectKind::Dictionary: {
        PdfDictionary& dictionary = *object.value.dictionary;
        const bool signature = isSignatureDictionary(dictionary);
        for (const auto& item : dictionary.sortedItems()) {
            if (signature && item.first == "Contents") {
                continue;
            }
            PdfObject value(item.second);
            decryptStringsIn(num, gen, value);
            if (value.kind == PdfObjectKind::String) {
                dictionary.replace(item.first.c_str(), value);
            }
        }
        return;
    }
    default:
        return;
    }
}

bool DocumentDecryption::decryptString(int32_t num, int32_t gen, const std::string& encrypted,
                                       std::string& clear) const
{
    return handler.decryptString(num, gen, encrypted, clear);
}

bool DocumentDecryption::decryptStreamData(int32_t num, int32_t gen,
                                           const PdfDictionary& dictionary,
                                           const std::vector<uint8_t>& encrypted,
                                           std::vector<uint8_t>& clear) const
{
    return handler.decryptStream(num, gen, dictionary, encrypted, clear);
}

PdfStream* DocumentDecryption::decryptingStream(int32_t num, int32_t gen, PdfStream* raw,
                                                uint32_t rawLength,
                                                const PdfObject& dictionaryObject) const
{
    return new DecryptedStream(*this, num, gen, raw, rawLength, dictionaryObject);
}
