#include "InflateStream.h"

#include "GrowingRead.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <cstring>

namespace {
// The compressed copy grows in chunks of at least this, so a declared Length
// far beyond the file never allocates more than the file actually delivers.
constexpr size_t kCopyChunk = 64 * 1024;
} // namespace

InflateStream::InflateStream(PdfStream* input, uint64_t declaredLength) : input(input)
{
    // Everything that can fail comes before zlib's state exists, which only
    // the destructor frees.
    readCompressedCopy(declaredLength);
    feedInput();
    // A failed initialisation shows up as an empty stream.
    zstreamReady = inflateInit(&zstream) == Z_OK;
}

bool InflateStream::feedInput()
{
    size_t piece = std::min<size_t>(compressed.size() - fed, std::numeric_limits<uInt>::max());
    zstream.next_in = piece == 0 ? nullptr : compressed.data() + fed;
    zstream.avail_in = static_cast<uInt>(piece);
    fed += piece;
    return piece != 0;
}

InflateStream::~InflateStream()
{
    if (zstreamReady) {
        inflateEnd(&zstream);
    }
    input->release();
}

void InflateStream::readCompressedCopy(uint64_t declaredLength)
{
    const size_t declared = static_cast<size_t>(std::min<uint64_t>(declaredLength, SIZE_MAX));
    size_t got =
        readInGrowingPieces(compressed, declared, kCopyChunk, [this](uint8_t* to, size_t count) {
            return input->readBytes(to, count);
        });
    // Data that ends before its declared length is padded with 0xFF for zlib,
    // as the byte reads' -1 would have been stored; the padding is bounded so
    // that a huge Length cannot make a huge copy.
    // The copy may hold unfilled bytes of its last piece: drop them first.
    compressed.resize(got);
    compressed.resize(got + std::min(declared - got, kMaxShortInputFill), 0xFF);
}

bool InflateStream::refill()
{
    readIndex = 0;
    endIndex = 0;
    if (finished) {
        return false;
    }
    if (!window) {
        // Made on first use: many stream objects are fetched and never read.
        window.reset(new uint8_t[kInflateStep * kOutputSteps]);
    }
    // One inflate call per step, as the data has always been cut: when a call
    // fails, the bytes it produced are dropped, and only those.
    while (endIndex + kInflateStep <= kInflateStep * kOutputSteps) {
        if (!zstreamReady || (zstream.avail_in == 0 && !feedInput())) {
            finished = true;
            break;
        }
        zstream.next_out = window.get() + endIndex;
        zstream.avail_out = static_cast<uInt>(kInflateStep);
        int result = inflate(&zstream, Z_FINISH);
        size_t produced = kInflateStep - zstream.avail_out;
        if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) {
            finished = true;
            break;
        }
        if (produced == 0) {
            // With Z_FINISH a call that yields nothing can never yield more.
            finished = true;
            break;
        }
        endIndex += produced;
        if (result == Z_STREAM_END) {
            finished = true;
            break;
        }
        if (produced < kInflateStep) {
            // Input used up with room to spare: the next call finds no input.
            continue;
        }
    }
    return endIndex > 0;
}

int InflateStream::nextByte()
{
    if (readIndex == endIndex && !refill()) {
        return -1;
    }
    return window[readIndex++];
}

int InflateStream::peekByte()
{
    if (readIndex == endIndex && !refill()) {
        return -1;
    }
    return window[readIndex];
}

size_t InflateStream::readBytes(uint8_t* buffer, size_t count)
{
    size_t done = 0;
    while (done < count) {
        if (readIndex == endIndex && !refill()) {
            break;
        }
        size_t n = std::min(count - done, endIndex - readIndex);
        memcpy(buffer + done, window.get() + readIndex, n);
        readIndex += n;
        done += n;
    }
    return done;
}

// The data is inflated once, as it is read: there is nothing to go back to.
void InflateStream::rewind() {}

PdfDictionary* InflateStream::dictionary()
{
    return input->dictionary();
}
