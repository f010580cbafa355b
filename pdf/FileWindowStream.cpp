#include "FileWindowStream.h"

#include <algorithm>
#include <cstring>

namespace {
// The first refill of a window reads little: most windows are opened to read
// one object of a few hundred bytes. Windows read further get larger refills.
constexpr size_t kFirstChunk = 512;
constexpr size_t kLargestChunk = 64 * 1024;
} // namespace

FileWindowStream::FileWindowStream(FILE* file, uint32_t start, uint32_t length,
                                   const PdfObject& dictionaryObject)
    : FileWindowStream(file, start, length, dictionaryObject,
                       length == 0 ? WindowEnd::EndOfFile : WindowEnd::Exact)
{
}

FileWindowStream::FileWindowStream(FILE* file, uint32_t start, uint32_t length,
                                   const PdfObject& dictionaryObject, WindowEnd end)
    : dictionaryObject(dictionaryObject), file(file), start(start),
      length(end == WindowEnd::Exact ? length : 0), toEndOfFile(end == WindowEnd::EndOfFile),
      bufferPosition(start), nextChunk(kFirstChunk)
{
    rewind();
}

FileWindowStream::~FileWindowStream() = default;

void FileWindowStream::rewind()
{
    seek(static_cast<int32_t>(start), SEEK_SET);
}

size_t FileWindowStream::clipToWindow(size_t want) const
{
    if (toEndOfFile) {
        return want;
    }
    // 64-bit, so that a window declared past 4 GiB cannot wrap around.
    uint64_t windowEnd = uint64_t(start) + length;
    if (bufferPosition >= windowEnd) {
        return 0;
    }
    return static_cast<size_t>(std::min<uint64_t>(want, windowEnd - bufferPosition));
}

size_t FileWindowStream::readAt(uint8_t* into, size_t want)
{
    if (want == 0 || fseek(file, static_cast<long>(bufferPosition), SEEK_SET) != 0) {
        return 0;
    }
    return fread(into, 1, want, file);
}

bool FileWindowStream::refill()
{
    bufferPosition += static_cast<uint32_t>(endIndex);
    readIndex = 0;
    endIndex = 0;
    size_t n = clipToWindow(nextChunk);
    if (bufferCapacity < n) {
        buffer.reset(new uint8_t[n]);
        bufferCapacity = n;
    }
    endIndex = readAt(buffer.get(), n);
    nextChunk = std::min(nextChunk * 2, kLargestChunk);
    return endIndex > 0;
}

int FileWindowStream::nextByte()
{
    if (readIndex == endIndex && !refill()) {
        return -1;
    }
    return buffer[readIndex++];
}

int FileWindowStream::peekByte()
{
    if (readIndex == endIndex && !refill()) {
        return -1;
    }
    return buffer[readIndex];
}

size_t FileWindowStream::readBytes(uint8_t* out, size_t count)
{
    size_t done = 0;
    while (done < count) {
        if (readIndex == endIndex && count - done >= kLargestChunk) {
            // A large read goes straight into the caller's memory.
            bufferPosition += static_cast<uint32_t>(endIndex);
            readIndex = 0;
            endIndex = 0;
            size_t want = clipToWindow(count - done);
            size_t got = readAt(out + done, want);
            bufferPosition += static_cast<uint32_t>(got);
            done += got;
            if (got < want || want == 0) {
                break;
            }
            continue;
        }
        if (readIndex == endIndex && !refill()) {
            break;
        }
        size_t n = std::min(count - done, endIndex - readIndex);
        memcpy(out + done, buffer.get() + readIndex, n);
        readIndex += n;
        done += n;
    }
    return done;
}

PdfDictionary* FileWindowStream::dictionary()
{
    return dictionaryObject.kind == PdfObjectKind::Dictionary ? dictionaryObject.value.dictionary
                                                              : nullptr;
}

uint32_t FileWindowStream::position()
{
    return bufferPosition + static_cast<uint32_t>(readIndex);
}

void FileWindowStream::seek(int32_t offset, int origin)
{
    readIndex = 0;
    endIndex = 0;
    nextChunk = kFirstChunk;
    if (origin == SEEK_SET && offset >= 0) {
        // Where the file stands between refills matters to no window, since
        // every refill seeks first; so the position is only noted here.
        bufferPosition = static_cast<uint32_t>(offset);
        return;
    }
    fseek(file, offset, origin);
    long now = ftell(file);
    bufferPosition = now < 0 ? 0 : static_cast<uint32_t>(now);
}

uint32_t FileWindowStream::windowStart()
{
    return start;
}

void FileWindowStream::shiftWindow(int32_t delta)
{
    start += static_cast<uint32_t>(delta);
    bufferPosition = start;
    readIndex = 0;
    endIndex = 0;
}

uint32_t FileWindowStream::windowLength()
{
    return length;
}

PdfStream* FileWindowStream::openWindow(uint32_t windowStart, uint32_t windowLength,
                                        const PdfObject& windowDictionary, WindowEnd end)
{
    return new FileWindowStream(file, windowStart, windowLength, windowDictionary, end);
}
