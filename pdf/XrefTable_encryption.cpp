// XrefTable: the objects of an encrypted file. The table opens the file's
// decryption when the trailer names an encryption dictionary, and every
// object read at its offset then comes out decrypted: its strings, and its
// stream data before the filters. Cross-reference sections are read before
// the decryption exists, and members of object streams are parsed from the
// stream already decrypted, so neither is decrypted twice.
#include "XrefTable.h"

#include "DocumentDecryption.h"
#include "FileWindowStream.h"
#include "PdfParser.h"

void XrefTable::openDecryption(const std::string& password)
{
    // The direct form of the dictionary counts too, though writers give a reference.
    PdfDictionary& dictionary = *trailer.value.dictionary;
    PdfObject encrypt;
    dictionary.lookupRaw("Encrypt", encrypt);
    if (encrypt.kind != PdfObjectKind::Reference && encrypt.kind != PdfObjectKind::Dictionary) {
        return;
    }
    PdfObject id;
    dictionary.lookupRaw("ID", id);
    documentDecryption.reset(
        new DocumentDecryption(*this, encrypt, id, password));
}

void XrefTable::readObjectValue(PdfParser& parser, int32_t num, int32_t gen, PdfObject& out)
{
    const DocumentDecryption* decryption = documentDecryption.get();
    if (decryption == nullptr || !decryption->decryptsObject(num)) {
        parser.getObject(out);
        return;
    }
    parser.decryptStreamsOf(*decryption, num, gen);
    parser.getObject(out);
    decryption->decryptStrings(num, gen, out);
}
