#include "InputSource.h"

#include "Utf8Paths.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace {

// 64-bit positions: the C library's fseek and ftell take a long, which is
// 32 bits on Windows.
bool seekFile(FILE* file, uint64_t position, int origin)
{
#ifdef _WIN32
    return _fseeki64(file, static_cast<__int64>(position), origin) == 0;
#else
    return fseeko(file, static_cast<off_t>(position), origin) == 0;
#endif
}

uint64_t tellFile(FILE* file)
{
#ifdef _WIN32
    __int64 position = _ftelli64(file);
#else
    off_t position = ftello(file);
#endif
    return position < 0 ? 0 : static_cast<uint64_t>(position);
}

// Reads up to count bytes from position on; fewer only at the end of the file
// or on an error. Where the platform has pread this is one system call that
// leaves the file's position alone (the file is unbuffered, since stdio would
// not see the read); elsewhere it seeks and reads.
size_t readFromFile(FILE* file, uint64_t position, void* into, size_t count)
{
#ifdef _WIN32
    if (!seekFile(file, position, SEEK_SET)) {
        return 0;
    }
    return std::fread(into, 1, count, file);
#else
    int descriptor = fileno(file);
    char* target = static_cast<char*>(into);
    size_t done = 0;
    while (done < count) {
        ssize_t got =
            pread(descriptor, target + done, count - done, static_cast<off_t>(position + done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        done += static_cast<size_t>(got);
    }
    return done;
#endif
}

} // namespace

InputSource::InputSource() = default;

InputSource::~InputSource()
{
    close();
}

int InputSource::open(const char* path)
{
    close();
    errno = 0;
    file = Utf8Paths::openFile(path, "rb");
    if (file == nullptr) {
        return errno;
    }
    // A file whose end cannot be found (not a plain file) counts as empty
    // where its reads find nothing: the reader then reports it as damaged.
    seekFile(file, 0, SEEK_END);
    fileSize = tellFile(file);
    // The cache does the buffering; stdio's own buffer would only copy again.
    std::setvbuf(file, nullptr, _IONBF, 0);
    return 0;
}

void InputSource::refresh()
{
    forgetBlocks();
    if (file != nullptr) {
        seekFile(file, 0, SEEK_END);
        fileSize = tellFile(file);
    }
}

void InputSource::close()
{
    if (file != nullptr) {
        std::fclose(file);
        file = nullptr;
    }
    forgetBlocks();
    fileSize = 0;
}

void InputSource::forgetBlocks()
{
    for (Block& slot : slots) {
        slot.number = UINT64_MAX;
        slot.length = 0;
        std::string().swap(slot.bytes);
    }
}

const InputSource::Block* InputSource::block(uint64_t number)
{
    Block& slot = slots[number % kBlockSlots];
    if (slot.number == number) {
        return &slot;
    }
    slot.number = UINT64_MAX;
    slot.length = 0;
    uint64_t start = number * kBlockSize;
    if (file == nullptr || start >= fileSize) {
        return nullptr;
    }
    if (slot.bytes.size() < kBlockSize) {
        slot.bytes.resize(kBlockSize);
    }
    size_t wanted = static_cast<size_t>(std::min<uint64_t>(kBlockSize, fileSize - start));
    size_t got = readFromFile(file, start, &slot.bytes[0], wanted);
    if (got == 0) {
        return nullptr;
    }
    slot.number = number;
    slot.length = got;
    return &slot;
}

size_t InputSource::readAt(uint64_t position, void* into, size_t count)
{
    uint8_t* target = static_cast<uint8_t*>(into);
    size_t copied = 0;
    while (copied < count && position < fileSize) {
        size_t remaining = count - copied;
        uint64_t number = position / kBlockSize;
        size_t offset = static_cast<size_t>(position % kBlockSize);
        // Windows read in pieces of a block or more: the cache would only copy them again.
        if (remaining >= kBlockSize && slots[number % kBlockSlots].number != number) {
            size_t want = static_cast<size_t>(std::min<uint64_t>(remaining, fileSize - position));
            size_t got = readFromFile(file, position, target + copied, want);
            copied += got;
            position += got;
            if (got < want) {
                break;
            }
            continue;
        }
        const Block* piece = block(number);
        if (piece == nullptr || offset >= piece->length) {
            break;
        }
        size_t take = std::min(remaining, piece->length - offset);
        std::memcpy(target + copied, piece->bytes.data() + offset, take);
        copied += take;
        position += take;
    }
    return copied;
}

size_t InputSource::read(uint64_t position, size_t count, std::string& out)
{
    // Room for what the file holds, not for what was asked: a count may be
    // taken from a damaged file.
    size_t available = position < fileSize
                           ? static_cast<size_t>(std::min<uint64_t>(count, fileSize - position))
                           : 0;
    size_t copied = 0;
    while (copied < available) {
        size_t remaining = available - copied;
        uint64_t number = position / kBlockSize;
        size_t offset = static_cast<size_t>(position % kBlockSize);
        if (remaining >= kDirectReadSize && slots[number % kBlockSlots].number != number) {
            // A large piece (stream data) goes straight into the caller's text.
            size_t before = out.size();
            out.resize(before + remaining);
            size_t got = readFromFile(file, position, &out[before], remaining);
            out.resize(before + got);
            copied += got;
            break;
        }
        // Small pieces are appended from the cached blocks, never zero-filled first.
        const Block* piece = block(number);
        if (piece == nullptr || offset >= piece->length) {
            break;
        }
        size_t take = std::min(remaining, piece->length - offset);
        out.append(piece->bytes, offset, take);
        copied += take;
        position += take;
    }
    return copied;
}

uint64_t InputSource::find(uint64_t start, const std::string& pattern, uint64_t end)
{
    if (pattern.empty()) {
        return NotFound;
    }
    const uint64_t limit = std::min(end, fileSize);
    // The pattern is mostly a few bytes away: look near first, then widen.
    size_t pieceSize = kFirstSearchPiece;
    std::string piece;
    uint64_t position = start;
    while (position < limit) {
        piece.clear();
        size_t got = read(
            position, static_cast<size_t>(std::min<uint64_t>(pieceSize, limit - position)), piece);
        if (got < pattern.size()) {
            return NotFound;
        }
        size_t found = piece.find(pattern);
        if (found != std::string::npos) {
            return position + found + pattern.size() - 1;
        }
        if (position + got >= limit) {
            return NotFound;
        }
        // Keep the last pattern-length-minus-one bytes: a match may straddle pieces.
        position += got - (pattern.size() - 1);
        pieceSize = std::min<size_t>(pieceSize * 2, 2 * kBlockSize);
    }
    return NotFound;
}
