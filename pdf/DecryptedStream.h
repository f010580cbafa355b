// DecryptedStream: the clear data of one stream of an encrypted file, the
// stage between the stream's raw window and its decoders. The data is read
// whole and decrypted at the first read: AES data ends in padding that only
// the last block tells, and the Flate decoder after this stage copies its
// whole input anyway, so one stream's data is held at a time, as without
// encryption. Data that cannot be decrypted (a crypt filter the file does
// not define) reads as empty, like damaged compressed data.
#ifndef CORVEX_PDF_DECRYPTEDSTREAM_H
#define CORVEX_PDF_DECRYPTEDSTREAM_H

#include "PdfObject.h"
#include "PdfStream.h"

#include <cstdint>
#include <vector>

class DocumentDecryption;

class DecryptedStream : public PdfStream
{
public:
    // Takes over the caller's reference to raw, which claims rawLength bytes
    // (the stream's Length); decryption must outlive the stream.
    DecryptedStream(const DocumentDecryption& decryption, int32_t num, int32_t gen, PdfStream* raw,
                    uint64_t rawLength, const PdfObject& dictionaryObject);
    ~DecryptedStream() override;

    void rewind() override;
    int nextByte() override;
    int peekByte() override;
    PdfDictionary* dictionary() override;
    size_t readBytes(uint8_t* buffer, size_t count) override;

private:
    void decryptOnce();

    const DocumentDecryption& decryption;
    int32_t num;
    int32_t gen;
    PdfStream* raw;
    uint64_t rawLength;
    PdfObject dictionaryObject;
    bool decrypted = false;
    std::vector<uint8_t> clear;
    size_t next = 0;
};

#endif
