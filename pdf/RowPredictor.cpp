#include "RowPredictor.h"

#include "GrowingRead.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {
// PNG predictor tags (one byte before each row when Predictor is 10 or more).
enum PngTag
{
    PngNone = 0,
    PngSub = 1,
    PngUp = 2,
    PngAverage = 3,
    PngPaeth = 4,
};

constexpr int32_t kTiffPredictor = 2;
constexpr int32_t kFirstPngPredictor = 10;

uint8_t paeth(int left, int up, int upLeft)
{
    int p = left + up - upLeft;
    int pa = std::abs(p - left);
    int pb = std::abs(p - up);
    int pc = std::abs(p - upLeft);
    if (pa <= pb && pa <= pc) {
        return static_cast<uint8_t>(left);
    }
    return static_cast<uint8_t>(pb <= pc ? up : upLeft);
}

// Samples of a row packed most significant bit first, as TIFF stores them.
uint32_t readSample(const uint8_t* bytes, uint64_t bitOffset, int32_t bits)
{
    uint32_t sample = 0;
    for (int32_t b = 0; b < bits; ++b, ++bitOffset) {
        int bit = (bytes[bitOffset >> 3] >> (7 - (bitOffset & 7))) & 1;
        sample = (sample << 1) | static_cast<uint32_t>(bit);
    }
    return sample;
}

void writeSample(uint8_t* bytes, uint64_t bitOffset, int32_t bits, uint32_t sample)
{
    for (int32_t b = bits - 1; b >= 0; --b, ++bitOffset) {
        uint8_t mask = static_cast<uint8_t>(0x80 >> (bitOffset & 7));
        if ((sample >> b) & 1) {
            bytes[bitOffset >> 3] |= mask;
        } else {
            bytes[bitOffset >> 3] &= static_cast<uint8_t>(~mask);
        }
    }
}
} // namespace

RowPredictor::RowPredictor(PdfStream* input, int32_t predictor, int32_t columns, int32_t colors,
                           int32_t bitsPerComponent)
    : input(input), predictor(predictor), colors(colors), bitsPerComponent(bitsPerComponent)
{
    // All sizes in 64 bits, so no product of hostile values can overflow.
    if (columns > 0 && colors > 0 && bitsPerComponent > 0 &&
        bitsPerComponent <= kMaxBitsPerComponent) {
        int64_t values = int64_t(columns) * colors;
        int64_t pixelBytes = (int64_t(colors) * bitsPerComponent + 7) / 8;
        // Values beyond the largest row are refused before they are
        // multiplied by the sample width, which could overflow 64 bits.
        int64_t length = values > kMaxRowLength * 8
                             ? kMaxRowLength + 1
                             : pixelBytes + (values * bitsPerComponent + 7) / 8;
        if (length <= kMaxRowLength) {
            valuesPerRow = values;
            bytesPerPixel = static_cast<size_t>(pixelBytes);
            rowLength = static_cast<size_t>(length);
        }
    }
    readIndex = rowLength;
    ended = rowLength == 0;
}

RowPredictor::~RowPredictor()
{
    input->release();
}

// The rows are undone once, as they are read: there is nothing to go back to.
void RowPredictor::rewind() {}

PdfDictionary* RowPredictor::dictionary()
{
    return input->dictionary();
}

bool RowPredictor::nextRow()
{
    if (ended) {
        return false;
    }
    int tag = PngNone;
    if (predictor >= kFirstPngPredictor) {
        tag = input->nextByte();
        if (tag < 0) {
            ended = true;
            return false;
        }
    }
    // A row that ends early is dropped whole.
    if (!readRawRow()) {
        ended = true;
        return false;
    }
    if (predictor >= kFirstPngPredictor) {
        undoPngRow(tag);
    } else if (predictor == kTiffPredictor) {
        undoTiffRow();
    }
    readIndex = bytesPerPixel;
    return true;
}

bool RowPredictor::readRawRow()
{
    const size_t wanted = rowLength - bytesPerPixel;
    if (!row.empty()) {
        row.swap(previous);
        return input->readBytes(row.data() + bytesPerPixel, wanted) == wanted;
    }
    // The first row is read in growing pieces, so that a Columns value far
    // beyond the data allocates only as much as the data delivers; the rows
    // are made once a whole row has arrived (stream objects get their
    // decoder when they are parsed, and most are never read).
    std::vector<uint8_t> first;
    if (readInGrowingPieces(first, wanted, kFirstRawPiece, [this](uint8_t* to, size_t count) {
            return input->readBytes(to, count);
        }) != wanted) {
        return false;
    }
    first.insert(first.begin(), bytesPerPixel, 0);
    row.swap(first);
    previous.assign(rowLength, 0);
    return true;
}

// The row holds its raw bytes; each is undone in place, left to right, so
// the byte to its left is already the decoded one.
void RowPredictor::undoPngRow(int tag)
{
    const size_t px = bytesPerPixel;
    uint8_t* out = row.data();
    const uint8_t* up = previous.data();
    const size_t n = rowLength;
    switch (tag) {
    case PngSub:
        for (size_t i = px; i < n; ++i) {
            out[i] = static_cast<uint8_t>(out[i] + out[i - px]);
        }
        break;
    case PngUp:
        for (size_t i = px; i < n; ++i) {
            out[i] = static_cast<uint8_t>(out[i] + up[i]);
        }
        break;
    case PngAverage:
        for (size_t i = px; i < n; ++i) {
            out[i] = static_cast<uint8_t>(out[i] + (out[i - px] + up[i]) / 2);
        }
        break;
    case PngPaeth:
        for (size_t i = px; i < n; ++i) {
            out[i] = static_cast<uint8_t>(out[i] + paeth(out[i - px], up[i], up[i - px]));
        }
        break;
    default: // None, and every unknown tag: the row as it stands
        break;
    }
}

void RowPredictor::undoTiffRow()
{
    uint8_t* samples = row.data() + bytesPerPixel;
    if (bitsPerComponent == 8) {
        // The first pixel adds the zero bytes before it.
        for (size_t i = bytesPerPixel; i < rowLength; ++i) {
            row[i] = static_cast<uint8_t>(row[i] + row[i - static_cast<size_t>(colors)]);
        }
        return;
    }
    // Any other width, 1, 2, 4 and 16 included: each sample adds the same
    // component of the pixel before, modulo 2^bits (16 bits: big-endian words).
    const int32_t bits = bitsPerComponent;
    const uint64_t mask = (uint64_t(1) << bits) - 1;
    for (int64_t k = colors; k < valuesPerRow; ++k) {
        uint64_t here = uint64_t(k) * bits;
        uint64_t before = uint64_t(k - colors) * bits;
        uint64_t sum =
            uint64_t(readSample(samples, here, bits)) + readSample(samples, before, bits);
        writeSample(samples, here, bits, static_cast<uint32_t>(sum & mask));
    }
}

int RowPredictor::nextByte()
{
    if (readIndex >= rowLength && !nextRow()) {
        return -1;
    }
    return row[readIndex++];
}

int RowPredictor::peekByte()
{
    if (readIndex >= rowLength && !nextRow()) {
        return -1;
    }
    return row[readIndex];
}

size_t RowPredictor::readBytes(uint8_t* buffer, size_t count)
{
    size_t done = 0;
    while (done < count) {
        if (readIndex >= rowLength && !nextRow()) {
            break;
        }
        size_t n = std::min(count - done, rowLength - readIndex);
        memcpy(buffer + done, row.data() + readIndex, n);
        readIndex += n;
        done += n;
    }
    return done;
}
