// PdfParser: reads tokens (the lexer, readToken) and whole objects (getObject)
// from one PdfStream. It groups tokens into arrays, dictionaries and
// references. Over a file window, a dictionary followed by "stream" becomes a
// Stream whose data is a window of the file behind the decoding chain; over
// any other source (decoded data) it becomes an Error. It knows nothing of
// "obj" and "endobj": its callers read those as tokens. A parser told that
// its object belongs to an encrypted file (decryptStreamsOf) puts the
// decryption between a stream's raw window and its decoders.
#ifndef CORVEX_PDF_PDFPARSER_H
#define CORVEX_PDF_PDFPARSER_H

#include "PdfObject.h"

class DocumentDecryption;
class FileWindowStream;
class PdfStream;
class XrefTable;

class PdfParser
{
public:
    // Both take over the caller's reference to source and read two tokens
    // ahead; only the parser over a file window builds stream objects.
    PdfParser(XrefTable* resolver, FileWindowStream* source);
    PdfParser(XrefTable* resolver, PdfStream* source);
    ~PdfParser();
    PdfParser(const PdfParser&) = delete;
    PdfParser& operator=(const PdfParser&) = delete;

    // The next complete object into out (None). Throws "Missing 'endstream'"
    // and what decoding and reference resolution throw.
    void getObject(PdfObject& out);
    void shift();

    // Streams read from here on are the data of object (num, gen) of a file
    // that decryption opened (which must outlive them): decrypted before
    // their filters.
    void decryptStreamsOf(const DocumentDecryption& decryption, int32_t num, int32_t gen);

    // The lexer: the next token of source into out (None). Never throws.
    static void readToken(PdfStream& source, PdfObject& out);

    XrefTable* resolver;
    PdfObject current;
    PdfObject lookahead;
    PdfStream* source;

private:
    FileWindowStream* window; // source when it is a file window, else null
    const DocumentDecryption* decryption = nullptr;
    int32_t decryptedNum = 0;
    int32_t decryptedGen = 0;

    void getObjectAtDepth(PdfObject& out, int depth);
    PdfStream* makeStream(const PdfObject& dictionaryObject);
};

#endif
