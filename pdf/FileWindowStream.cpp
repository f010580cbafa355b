#include "FileWindowStream.h"

#include "InputSource.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {
// The first refill of a window reads little: most windows are opened to read
// one object of a few hundred bytes. Windows read further get larger refills.
constexpr size_t kFirstChunk = 512;
constexpr size_t kLargestChunk = 64 * 1024;
} // namespace

FileWindowStream::FileWindowStream(InputSource& source, uint64_t start, uint64_t length,
                                   const PdfObject& dictionaryObject, WindowEnd end)
    : dictionaryObject(dictionaryObject), input(source), start(start),
      length(end == WindowEnd::Exact ? length : 0), toEndOfFile(end == WindowEnd::EndOfFile),
      bufferPosition(start), nextChunk(kFirstChunk)
{
}

FileWindowStream::~FileWindowStream() = default;

void FileWindowStream::rewind()
{
    moveTo(start);
}

size_t FileWindowStream::clipToWindow(size_t want) const
{
    if (toEndOfFile) {
        return want;
    }
    // A window declared past the largest position ends there, never wraps around.
    uint64_t windowEnd = length > UINT64_MAX - start ? UINT64_MAX : start + length;
    if (bufferPosition >= windowEnd) {
        return 0;
    }
    return static_cast<size_t>(std::min<uint64_t>(want, windowEnd - bufferPosition));
}

size_t FileWindowStream::readAt(uint8_t* into, size_t want)
{
    return input.readAt(bufferPosition, into, want);
}

bool FileWindowStream::refill()
{
    bufferPosition += endIndex;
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
            bufferPosition += endIndex;
            readIndex = 0;
            endIndex = 0;
            size_t want = clipToWindow(count - done);
            size_t got = readAt(out + done, want);
            bufferPosition += got;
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

uint64_t FileWindowStream::position() const
{
    return bufferPosition + readIndex;
}

void FileWindowStream::seek(int64_t offset, int origin)
{
    const int64_t here = position();
    const int64_t from = origin == SEEK_END ? int64_t(input.size()) : origin == SEEK_CUR ? here : 0;
    const int64_t target = from + offset;
    // A place before the start of the file is refused, as fseek refuses it.
    moveTo(static_cast<uint64_t>(target < 0 ? here : target));
}

void FileWindowStream::moveTo(uint64_t filePosition)
{
    bufferPosition = filePosition;
    readIndex = 0;
    endIndex = 0;
    nextChunk = kFirstChunk;
}

void FileWindowStream::shiftWindow(int64_t delta)
{
    start += static_cast<uint64_t>(delta);
    bufferPosition = start;
    readIndex = 0;
    endIndex = 0;
}

FileWindowStream* FileWindowStream::openWindow(uint64_t windowStart, uint64_t windowLength,
                                               const PdfObject& windowDictionary,
                                               WindowEnd end) const
{
    return new FileWindowStream(input, windowStart, windowLength, windowDictionary, end);
}
