// InflateStream: the FlateDecode decoder. It copies its input's declared
// length of bytes into memory when it is built and inflates them with zlib
// in steps of kInflateStep bytes. Malformed data ends the stream silently; the
// output of the inflate step that failed is not delivered. A predictor, when
// the stream has one, is a RowPredictor over this stream's output.
#ifndef CORVEX_PDF_INFLATESTREAM_H
#define CORVEX_PDF_INFLATESTREAM_H

#include "PdfStream.h"

#include <memory>
#include <vector>
#include <zlib.h>

class InflateStream : public PdfStream
{
public:
    // Output of one inflate call; the end of data after a decompression error
    // is measured in these steps.
    static constexpr size_t kInflateStep = 1024;
    // The output window holds several steps, so bytes are handed out in bulk.
    static constexpr size_t kOutputSteps = 32;
    // Input that ends before its declared length (damaged file, Length past
    // the end) is padded with 0xFF bytes for zlib, but by no more than this.
    static constexpr size_t kMaxShortInputFill = 4096;

    // Takes over the caller's reference to input, which claims declaredLength
    // bytes (a stream's Length, which may claim more than the file holds).
    InflateStream(PdfStream* input, uint64_t declaredLength);
    ~InflateStream() override;

    void rewind() override;
    int nextByte() override;
    int peekByte() override;
    PdfDictionary* dictionary() override;
    size_t readBytes(uint8_t* buffer, size_t count) override;
    // Its input is copied when it is built.
    bool isSelfContained() const override { return true; }

private:
    bool refill();
    void readCompressedCopy(uint64_t declaredLength);
    // Hands zlib the next piece of the copy (its counts are 32-bit); false at its end.
    bool feedInput();

    PdfStream* input;
    z_stream zstream{};
    bool zstreamReady = false;
    bool finished = false;
    std::vector<uint8_t> compressed;
    size_t fed = 0; // bytes of compressed handed to zlib
    std::unique_ptr<uint8_t[]> window;
    size_t readIndex = 0;
    size_t endIndex = 0;
};

#endif
