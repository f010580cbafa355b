#include "ByteSliceStream.h"

#include <algorithm>
#include <cstring>

ByteSliceStream::ByteSliceStream(const uint8_t* begin, const uint8_t* end)
    : begin(begin), next(begin), end(end)
{
}

ByteSliceStream::~ByteSliceStream() = default;

void ByteSliceStream::rewind()
{
    next = begin;
}

PdfDictionary* ByteSliceStream::dictionary()
{
    return nullptr;
}

size_t ByteSliceStream::readBytes(uint8_t* buffer, size_t count)
{
    size_t n = std::min(count, static_cast<size_t>(end - next));
    if (n > 0) {
        std::memcpy(buffer, next, n);
        next += n;
    }
    return n;
}
