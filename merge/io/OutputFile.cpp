#include "io/OutputFile.h"

#include "CPdfException.h"
#include "FileSystem.h"
#include "FormatMessage.h"
#include "TaskPool.h"
#include "messages/MergeMessages.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>

namespace {
bool allZeros(const uint8_t* bytes, size_t count)
{
    return count > 0 && bytes[0] == 0 && std::memcmp(bytes, bytes + 1, count - 1) == 0;
}
} // namespace

OutputFile::OutputFile() = default;

OutputFile::~OutputFile()
{
    abandon();
}

void OutputFile::adopt(FILE* opened, const std::string& path, uint64_t start)
{
    abandon();
    file = opened;
    filePath = path;
    written = start;
    writebackFrom = start;
    endsInHole = false;
    failure = false;
    buffer.clear();
    buffer.reserve(BufferSize);
    // Our own buffer does the collecting; a second one in stdio would only copy.
    std::setvbuf(file, nullptr, _IONBF, 0);
}

void OutputFile::fail(int errorNumber)
{
    failure = true;
    abandon();
    throw CPdfException(
        formatMessage(MergeMessages::OutputWriteError, filePath.c_str(), errorNumber));
}

void OutputFile::flushBuffer()
{
    if (buffer.empty()) {
        return;
    }
    errno = 0;
    size_t done = std::fwrite(buffer.data(), 1, buffer.size(), file);
    if (done != buffer.size()) {
        fail(errno != 0 ? errno : EIO);
    }
    written += done;
    endsInHole = false;
    buffer.clear();
    startWriteback();
}

void OutputFile::startWriteback()
{
    if (written < writebackFrom + WritebackStep || !FileSystem::canStartWriteback()) {
        return;
    }
    if (!writeback) {
        writeback = std::make_unique<TaskPool>(1);
    }
    // The task holds the descriptor, never the stdio file; stopWriteback
    // comes before the file is closed.
    int descriptor = fileno(file);
    uint64_t from = writebackFrom;
    uint64_t length = written - writebackFrom;
    writeback->submit([descriptor, from, length] {
        FileSystem::startWriteback(descriptor, from, length);
    });
    writebackFrom = written;
}

void OutputFile::stopWriteback()
{
    writeback.reset();
}

void OutputFile::write(const void* bytes, size_t count)
{
    if (file == nullptr) {
        fail(EBADF);
    }
    if (buffer.size() + count <= BufferSize) {
        buffer.append(static_cast<const char*>(bytes), count);
        return;
    }
    flushBuffer();
    if (count >= BufferSize) {
        errno = 0;
        size_t done = std::fwrite(bytes, 1, count, file);
        if (done != count) {
            fail(errno != 0 ? errno : EIO);
        }
        written += done;
        endsInHole = false;
        startWriteback();
        return;
    }
    buffer.append(static_cast<const char*>(bytes), count);
}

void OutputFile::writeBlock(const void* bytes, size_t count)
{
    if (file != nullptr && count >= ShortestHole &&
        allZeros(static_cast<const uint8_t*>(bytes), count)) {
        flushBuffer();
        if (FileSystem::skipForward(file, count)) {
            written += count;
            endsInHole = true;
            return;
        }
    }
    write(bytes, count);
}

void OutputFile::writeText(const char* text)
{
    write(text, std::char_traits<char>::length(text));
}

DecimalText::DecimalText(int64_t value)
{
    std::to_chars_result written = std::to_chars(digits, digits + sizeof digits, value);
    length = static_cast<size_t>(written.ptr - digits);
}

void OutputFile::writeNumber(int64_t value)
{
    DecimalText text(value);
    write(text.data(), text.size());
}

void OutputFile::flush()
{
    if (file == nullptr) {
        fail(EBADF);
    }
    flushBuffer();
    errno = 0;
    if (std::fflush(file) != 0) {
        fail(errno != 0 ? errno : EIO);
    }
}

void OutputFile::sync()
{
    if (file == nullptr) {
        fail(EBADF);
    }
    flushBuffer();
    int error = FileSystem::syncFile(file);
    if (error != 0) {
        fail(error);
    }
}

void OutputFile::truncate(uint64_t position)
{
    flush();
    int error = FileSystem::truncateAt(file, position);
    if (error != 0) {
        fail(error);
    }
    written = position;
    writebackFrom = std::min(writebackFrom, position);
}

void OutputFile::overwrite(uint64_t position, const void* bytes, size_t count)
{
    flush();
    int error = FileSystem::seekTo(file, position);
    if (error == 0 && std::fwrite(bytes, 1, count, file) != count) {
        error = errno != 0 ? errno : EIO;
    }
    if (error == 0) {
        error = FileSystem::seekTo(file, written);
    }
    if (error != 0) {
        fail(error);
    }
}

void OutputFile::close()
{
    if (file == nullptr) {
        return;
    }
    flushBuffer();
    if (endsInHole) {
        // A hole at the end is no part of the file until a byte follows it.
        static const char zero = 0;
        errno = 0;
        if (std::fseek(file, -1, SEEK_CUR) != 0 || std::fwrite(&zero, 1, 1, file) != 1) {
            fail(errno != 0 ? errno : EIO);
        }
        endsInHole = false;
    }
    errno = 0;
    if (std::fflush(file) != 0) {
        fail(errno != 0 ? errno : EIO);
    }
    stopWriteback();
    FILE* closing = file;
    file = nullptr;
    errno = 0;
    if (std::fclose(closing) != 0) {
        int error = errno != 0 ? errno : EIO;
        throw CPdfException(
            formatMessage(MergeMessages::OutputWriteError, filePath.c_str(), error));
    }
}

void OutputFile::abandon()
{
    stopWriteback();
    if (file != nullptr) {
        std::fclose(file);
        file = nullptr;
    }
    buffer.clear();
}
