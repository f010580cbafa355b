// FlateCompressor: Flate (zlib) compression of bytes handed over in pieces,
// into one buffer: the data of the streams the compact output makes (object
// streams, cross-reference streams).
#ifndef CORVEX_MERGE_IO_FLATECOMPRESSOR_H
#define CORVEX_MERGE_IO_FLATECOMPRESSOR_H

#include <cstddef>
#include <memory>
#include <string>

class FlateCompressor
{
public:
    // level: zlib's 1 (fastest) to 9 (smallest).
    explicit FlateCompressor(int level);
    ~FlateCompressor();
    FlateCompressor(const FlateCompressor&) = delete;
    FlateCompressor& operator=(const FlateCompressor&) = delete;

    void append(const void* bytes, size_t count);
    void append(const std::string& bytes) { append(bytes.data(), bytes.size()); }
    // Ends the data and hands over what it compressed to; the compressor is
    // then ready for new data. Throws CPdfException when zlib fails (out of memory).
    std::string finish();

private:
    struct State;
    void run(int flush);

    std::unique_ptr<State> state;
    std::string compressed;
};

#endif
