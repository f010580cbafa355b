#include "io/FlateCompressor.h"

#include "CPdfException.h"
#include "messages/MergeMessages.h"

#include <cstring>
#include <zlib.h>

namespace {
// Output room added at each step of the compression.
constexpr size_t OutputStep = 64 * 1024;
// zlib counts input in uInt: pieces beyond this are handed over in parts.
constexpr size_t LargestPiece = 1u << 30;
} // namespace

struct FlateCompressor::State
{
    z_stream stream;
    bool ready = false;
};

FlateCompressor::FlateCompressor(int level) : state(new State)
{
    std::memset(&state->stream, 0, sizeof state->stream);
    if (deflateInit(&state->stream, level) != Z_OK) {
        throw CPdfException(MergeMessages::CompressionFailed);
    }
    state->ready = true;
}

FlateCompressor::~FlateCompressor()
{
    if (state->ready) {
        deflateEnd(&state->stream);
    }
}

void FlateCompressor::run(int flush)
{
    z_stream& stream = state->stream;
    for (;;) {
        size_t before = compressed.size();
        compressed.resize(before + OutputStep);
        stream.next_out = reinterpret_cast<Bytef*>(&compressed[before]);
        stream.avail_out = static_cast<uInt>(OutputStep);
        int status = deflate(&stream, flush);
        compressed.resize(before + OutputStep - stream.avail_out);
        if (status == Z_STREAM_END) {
            return;
        }
        if (status != Z_OK && status != Z_BUF_ERROR) {
            throw CPdfException(MergeMessages::CompressionFailed);
        }
        // All input taken and room left over: nothing more comes out for now.
        if (flush == Z_NO_FLUSH && stream.avail_in == 0 && stream.avail_out != 0) {
            return;
        }
    }
}

void FlateCompressor::append(const void* bytes, size_t count)
{
    const Bytef* next = static_cast<const Bytef*>(bytes);
    while (count > 0) {
        size_t piece = count < LargestPiece ? count : LargestPiece;
        state->stream.next_in = const_cast<Bytef*>(next);
        state->stream.avail_in = static_cast<uInt>(piece);
        run(Z_NO_FLUSH);
        next += piece;
        count -= piece;
    }
}

std::string FlateCompressor::finish()
{
    state->stream.next_in = nullptr;
    state->stream.avail_in = 0;
    run(Z_FINISH);
    deflateReset(&state->stream);
    std::string done;
    done.swap(compressed);
    return done;
}
