// Flate data for the tests' streams, from zlib itself. At the best
// compression, so that a test's "decodes to N times its size" holds for
// data that repeats.
#ifndef CORVEX_TESTS_SUPPORT_DEFLATE_H
#define CORVEX_TESTS_SUPPORT_DEFLATE_H

#include <stdexcept>
#include <string>
#include <zlib.h>

namespace testsupport {

inline std::string deflate(const std::string& data)
{
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(&out[0]), &size,
                  reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size()),
                  Z_BEST_COMPRESSION) != Z_OK) {
        throw std::runtime_error("compress2 failed");
    }
    out.resize(size);
    return out;
}

} // namespace testsupport

#endif
