#include "InputFile.h"

#include "FileSystem.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

InputFile::~InputFile()
{
    close();
}

bool InputFile::open(const char* path)
{
    close();
    errno = 0;
    file = std::fopen(path, "rb");
    if (file == nullptr) {
        errorNumber = errno;
        return false;
    }
    if (!FileSystem::seek(file, 0, SEEK_END)) {
        errorNumber = errno;
        close();
        return false;
    }
    fileSize = FileSystem::tell(file);
    // The cache does the buffering; stdio's own buffer would only copy again.
    std::setvbuf(file, nullptr, _IONBF, 0);
    return true;
}

void InputFile::close()
{
    if (file != nullptr) {
        std::fclose(file);
        file = nullptr;
    }
    for (Block& slot : slots) {
        slot.number = UINT64_MAX;
        slot.length = 0;
        std::string().swap(slot.bytes);
    }
    fileSize = 0;
}

const InputFile::Block* InputFile::block(uint64_t number)
{
    Block& slot = slots[number % BlockSlots];
    if (slot.number == number) {
        return &slot;
    }
    slot.number = UINT64_MAX;
    slot.length = 0;
    uint64_t start = number * BlockSize;
    if (file == nullptr || start >= fileSize) {
        return nullptr;
    }
    if (slot.bytes.size() < BlockSize) {
        slot.bytes.resize(BlockSize);
    }
    size_t wanted = static_cast<size_t>(std::min<uint64_t>(BlockSize, fileSize - start));
    size_t got = FileSystem::readAt(file, start, &slot.bytes[0], wanted);
    if (got == 0) {
        return nullptr;
    }
    slot.number = number;
    slot.length = got;
    return &slot;
}

size_t InputFile::read(uint64_t position, size_t count, std::string& out)
{
    size_t copied = 0;
    while (copied < count && position < fileSize) {
        size_t remaining = count - copied;
        uint64_t number = position / BlockSize;
        size_t offset = static_cast<size_t>(position % BlockSize);
        if (remaining >= DirectReadSize && slots[number % BlockSlots].number != number) {
            // A large piece (stream data) goes straight into the caller's text.
            size_t want = static_cast<size_t>(std::min<uint64_t>(remaining, fileSize - position));
            size_t before = out.size();
            out.resize(before + want);
            size_t got = FileSystem::readAt(file, position, &out[before], want);
            out.resize(before + got);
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
        out.append(piece->bytes, offset, take);
        copied += take;
        position += take;
    }
    return copied;
}

uint64_t InputFile::find(uint64_t start, const std::string& pattern, uint64_t end)
{
    if (pattern.empty()) {
        return NotFound;
    }
    const uint64_t limit = std::min(end, fileSize);
    // The pattern is mostly a few bytes away: look near first, then widen.
    size_t chunkSize = 256;
    std::string chunk;
    uint64_t position = start;
    while (position < limit) {
        chunk.clear();
        size_t got = read(
            position, static_cast<size_t>(std::min<uint64_t>(chunkSize, limit - position)), chunk);
        if (got < pattern.size()) {
            return NotFound;
        }
        size_t found = chunk.find(pattern);
        if (found != std::string::npos) {
            return position + found + pattern.size() - 1;
        }
        if (position + got >= limit) {
            return NotFound;
        }
        // Keep the last pattern-length-minus-one bytes: a match may straddle chunks.
        position += got - (pattern.size() - 1);
        chunkSize = std::min<size_t>(chunkSize * 2, 2 * BlockSize);
    }
    return NotFound;
}
