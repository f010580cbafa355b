/*
 * Keeps the reference count that decides a stream's lifetime, and builds bulk reads from single
 * nextByte calls.
 */
#include "PdfStream.h"

PdfStream::PdfStream() = default;

PdfStream::~PdfStream() = default;

void PdfStream::retain()
{
    ++refCount;
}

void PdfStream::release()
{
    // The count starts at 1, so a creator's lone release deletes.
    if (--refCount == 0) {
        delete this;
    }
}

size_t PdfStream::readBytes(uint8_t* buffer, size_t count)
{
    size_t done = 0;
    while (done < count) {
        int c = nextByte();
        // Tested before the cast, which would turn -1 into byte 255.
        if (c < 0) {
            break;
        }
        buffer[done++] = static_cast<uint8_t>(c);
    }
    return done;
}
