// Fuzz target of the Flate decoder and its row predictors. The first byte
// says whether the stream's Length claims more than its data (bit 0); the next
// 16 bytes are the decoding parameters (Predictor, Columns, Colors,
// BitsPerComponent, each a little-endian 32-bit integer, so that 0, negative
// and 2^31 values come up); the rest is the compressed data, which the decoder
// takes for a stream's data of the claimed length. The decoded data is read to
// its end.
#include "ByteSliceStream.h"
#include "FuzzSupport.h"
#include "PdfStream.h"
#include "StreamFilters.h"

#include <cstdint>

namespace {

constexpr size_t kHeaderBytes = 17;

int32_t parameter(const uint8_t* data, size_t index)
{
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i) {
        value |= uint32_t(data[1 + index * 4 + i]) << (8 * i);
    }
    return static_cast<int32_t>(value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < kHeaderBytes) {
        return 0;
    }
    const uint8_t* compressed = data + kHeaderBytes;
    size_t length = size - kHeaderBytes;
    uint32_t declared = (data[0] & 1) != 0 ? UINT32_MAX : static_cast<uint32_t>(length);
    PdfStream* window = new ByteSliceStream(compressed, compressed + length);
    FlateParameters parameters;
    parameters.predictor = parameter(data, 0);
    parameters.columns = parameter(data, 1);
    parameters.colors = parameter(data, 2);
    parameters.bitsPerComponent = parameter(data, 3);
    PdfStream* decoder = makeFlateDecoder(window, declared, parameters);
    fuzz::drain(*decoder);
    decoder->release();
    return 0;
}
