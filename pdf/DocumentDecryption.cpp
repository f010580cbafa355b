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
#include "PdfMessages.h"
#include "PdfObject.h"
#include "PdfParser.h"
#include "XrefTable.h"

#include <algorithm>
#include <charconv>
#include <climits>

namespace {

bool isName(const PdfObject& object, const char* name)
{
    return object.kind == PdfObjectKind::Name && object.text() == name;
}

EncryptionParameters readParameters(XrefTable& xref, const PdfObject& encrypt, const PdfObject& id)
{
    PdfObject dictionary;
    encrypt.resolve(&xref, dictionary);
    PdfObject idValue;
    id.resolve(&xref, idValue);
    return EncryptionParameters::fromPdf(dictionary, idValue);
}

} // namespace

DocumentDecryption::DocumentDecryption(XrefTable& xref, const PdfObject& encrypt,
                                       const PdfObject& id, const std::string& password)
    : handler(readParameters(xref, encrypt, id))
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
                                                uint64_t rawLength,
                                                const PdfObject& dictionaryObject) const
{
    return new DecryptedStream(*this, num, gen, raw, rawLength, dictionaryObject);
}
