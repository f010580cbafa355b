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
    window.clear();
    windowStart = 0;
    return true;
}

void InputFile::close()
{
    if (file != nullptr) {
        std::fclose(file);
        file = nullptr;
    }
    window.clear();
    window.shrink_to_fit();
    fileSize = 0;
}

bool InputFile::fillWindow(uint64_t position)
{
    window.clear();
    windowStart = position;
    if (file == nullptr || position >= fileSize || !FileSystem::seek(file, position, SEEK_SET)) {
        return false;
    }
    size_t wanted = static_cast<size_t>(std::min<uint64_t>(WindowSize, fileSize - position));
    window.resize(wanted);
    size_t got = std::fread(&window[0], 1, wanted, file);
    window.resize(got);
    return got > 0;
}

size_t InputFile::read(uint64_t position, size_t count, std::string& out)
{
    size_t copied = 0;
    while (copied < count && position < fileSize) {
        if (position >= windowStart && position < windowStart + window.size()) {
            size_t offset = static_cast<size_t>(position - windowStart);
            size_t take = std::min(count - copied, window.size() - offset);
            out.append(window, offset, take);
            copied += take;
            position += take;
            continue;
        }
        size_t remaining = count - copied;
        if (remaining >= WindowSize) {
            // A large piece (stream data) goes straight into the caller's text.
            if (!FileSystem::seek(file, position, SEEK_SET)) {
                break;
            }
            size_t want = static_cast<size_t>(std::min<uint64_t>(remaining, fileSize - position));
            size_t before = out.size();
            out.resize(before + want);
            size_t got = std::fread(&out[before], 1, want, file);
            out.resize(before + got);
            copied += got;
            position += got;
            if (got < want) {
                break;
            }
            continue;
        }
        if (!fillWindow(position)) {
            break;
        }
    }
    return copied;
}

uint64_t InputFile::find(uint64_t start, const std::string& pattern)
{
    if (pattern.empty()) {
        return NotFound;
    }
    const size_t chunkSize = WindowSize;
    std::string chunk;
    uint64_t position = start;
    while (position < fileSize) {
        chunk.clear();
        size_t got = read(position, chunkSize, chunk);
        if (got < pattern.size()) {
            return NotFound;
        }
        size_t found = chunk.find(pattern);
        if (found != std::string::npos) {
            return position + found + pattern.size() - 1;
        }
        if (position + got >= fileSize) {
            return NotFound;
        }
        // Keep the last pattern-length-minus-one bytes: a match may straddle chunks.
        position += got - (pattern.size() - 1);
    }
    return NotFound;
}
