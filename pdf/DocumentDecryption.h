// DocumentDecryption: what the reader of an encrypted file needs to hand out
// its objects in the clear. Built when the trailer names an encryption
// dictionary, it reads that dictionary and the trailer's ID, opens the
// standard security handler with the password given (or the empty one), and
// from then on decrypts the strings and the stream data of the objects read
// at their offsets in the file.
//
// What is never decrypted: the encryption dictionary itself, the trailer
// and cross-reference streams, the members of object streams (they come from
// the decrypted object stream), and the /Contents of a signature, which
// holds the signature's own bytes.
//
// Lifetime: owned by the XrefTable of the file; the decrypting byte sources
// it makes refer to it, like every window refers to the file's InputSource.
#ifndef CORVEX_PDF_DOCUMENTDECRYPTION_H
#define CORVEX_PDF_DOCUMENTDECRYPTION_H

#include "StandardSecurityHandler.h"

#include <cstdint>
#include <string>
#include <vector>

class InputSource;
class PdfDictionary;
class PdfObject;
class PdfStream;
class XrefTable;

class DocumentDecryption
{
public:
    // encrypt is the trailer's Encrypt value (a reference or a dictionary),
    // id its ID. Throws "PDF file is encrypted" unless password (tried as
    // the owner's, then as the user's) opens the file with the standard
    // handler: another handler, values it cannot use and a wrong password
    // alike. Reads the encryption dictionary through xref and, for a
    // permission value beyond 32 signed bits, its text through source.
    DocumentDecryption(XrefTable& xref, const PdfObject& encrypt, const PdfObject& id,
                       const std::string& password);
    ~DocumentDecryption();
    DocumentDecryption(const DocumentDecryption&) = delete;
    DocumentDecryption& operator=(const DocumentDecryption&) = delete;

    // The number of the encryption dictionary's object; 0 when the trailer
    // holds the dictionary itself.
    int32_t dictionaryNumber() const { return encryptNumber; }

    // Whether the document may be assembled into another one: always with
    // the owner password, else as its permissions say.
    bool permitsAssembly() const { return handler.permitsAssembly(); }

    // Whether object (num, gen) read at its offset is encrypted at all: not
    // the encryption dictionary's object.
    bool decryptsObject(int32_t num) const { return num != encryptNumber; }

    // Every string of object (num, gen), read at its offset, in place: in
    // its arrays and dictionaries and in its stream's dictionary, but none
    // of a cross-reference stream and no signature's /Contents.
    void decryptStrings(int32_t num, int32_t gen, PdfObject& object) const;

    // One string of object (num, gen); false when it cannot be decrypted.
    bool decryptString(int32_t num, int32_t gen, const std::string& encrypted,
                       std::string& clear) const;

    // The clear data of the stream of object (num, gen), whose dictionary
    // chooses the crypt filter; false when it names none the file defines.
    bool decryptStreamData(int32_t num, int32_t gen, const PdfDictionary& dictionary,
                           const std::vector<uint8_t>& encrypted,
                           std::vector<uint8_t>& clear) const;

    // A byte source of the clear data over raw (the stream's data as the
    // file holds it, rawLength bytes claimed); takes over the caller's
    // reference to raw.
    PdfStream* decryptingStream(int32_t num, int32_t gen, PdfStream* raw, uint64_t rawLength,
                                const PdfObject& dictionaryObject) const;

    // A signature dictionary keeps its /Contents in the clear: one whose
    // /Type is /Sig or /DocTimeStamp, or that has a /ByteRange.
    static bool isSignatureDictionary(const PdfDictionary& dictionary);

private:
    void decryptStringsIn(int32_t num, int32_t gen, PdfObject& object) const;

    StandardSecurityHandler handler;
    int32_t encryptNumber = 0;
};

#endif
