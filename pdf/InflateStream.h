// InflateStream: the FlateDecode decoder. It copies its input's whole window
// into memory when it is built, inflates it with zlib in steps of
// kInflateStep bytes, and passes the result through a RowPredictor when the
// stream has one. Malformed data ends the stream silently; the output of the
// inflate step that failed is not delivered.
#ifndef CORVEX_PDF_INFLATESTREAM_H
#define CORVEX_PDF_INFLATESTREAM_H

#include "PdfStream.h"

#include <memory>
#include <vector>
#include <zlib.h>

class RowPredictor;

class InflateStream : public PdfStream
{
public:
    // Output of one inflate call; the end of data after a decompression error
    // is measured in these steps.
    static constexpr size_t kInflateStep = 1024;
    // The output window holds several steps, so bytes are handed out in bulk.
    static constexpr size_t kOutputSteps = 32;
    // A window that ends before its declared length (damaged file, Length past
    // the end) is padded with 0xFF bytes for zlib, but by no more than this.
    static constexpr size_t kMaxShortInputFill = 4096;

    // Takes over the caller's reference to input.
    InflateStream(PdfStream* input, int32_t predictor, int32_t columns, int32_t colors,
                  int32_t bitsPerComponent);
    ~InflateStream() override;

    void rewind() override;
    int nextByte() override;
    int getRawChar() override;
    int peekByte() override;
    PdfDictionary* dictionary() override;
    uint32_t position() override;
    void seek(int32_t offset, int origin) override;
    uint32_t windowStart() override;
    void shiftWindow(int32_t delta) override;
    uint32_t windowLength() override;
    PdfStream* openWindow(uint32_t start, uint32_t length, const PdfObject& dictionaryObject,
                          WindowEnd end) override;
    size_t readBytes(uint8_t* buffer, size_t count) override;

    // Up to count inflated bytes, before prediction; what count calls of
    // getRawChar would give. The predictor reads rows through this.
    size_t readRaw(uint8_t* buffer, size_t count);

private:
    bool refill();
    void readCompressedCopy();

    PdfStream* input;
    std::unique_ptr<RowPredictor> predictor;
    z_stream zstream{};
    bool zstreamReady = false;
    bool finished = false;
    std::vector<uint8_t> compressed;
    std::unique_ptr<uint8_t[]> window;
    size_t readIndex = 0;
    size_t endIndex = 0;
};

#endif
