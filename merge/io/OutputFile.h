// OutputFile: the file a job writes, owned by the job and closed with it.
// Writes are collected in a buffer and every write, flush and close is
// checked: the first failure throws CPdfException with the path and the C
// library's error number, so a short output is never taken for a finished one.
#ifndef CORVEX_MERGE_IO_OUTPUTFILE_H
#define CORVEX_MERGE_IO_OUTPUTFILE_H

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

class TaskPool;

// The decimal text of a value, no leading zeros, a minus sign when negative.
class DecimalText
{
public:
    explicit DecimalText(int64_t value);
    const char* data() const { return digits; }
    size_t size() const { return length; }

private:
    char digits[24]; // any 64-bit value with its sign
    size_t length;
};

class OutputFile
{
public:
    OutputFile();
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Takes over an open file (opened "wb"); path is kept for messages.
    // start: where the file stands, for one opened at the end of what it
    // holds (an update, written after the bytes already there).
    void adopt(FILE* opened, const std::string& path, uint64_t start = 0);
    bool isOpen() const { return file != nullptr; }
    const std::string& path() const { return filePath; }
    // Whether a write, flush or close has failed (the file is unusable).
    bool hasFailed() const { return failure; }

    void write(const void* bytes, size_t count);
    void write(const std::string& bytes) { write(bytes.data(), bytes.size()); }
    // A block of copied data. A long one of zeros only may become a hole
    // (FileSystem::skipForward), so that a sparse input gives a sparse
    // output and a long run of zeros costs no writing.
    void writeBlock(const void* bytes, size_t count);
    void writeText(const char* text);
    // Decimal, no leading zeros, a minus sign when negative.
    void writeNumber(int64_t value);
    // Bytes written so far: the position of the next byte.
    uint64_t position() const { return written + buffer.size(); }

    // Hands every byte written so far to the file, where another handle
    // reads them (a list join reads back what it wrote).
    void flush();
    // Cuts the file back to position bytes (a failed list step undone) and
    // writes on from there.
    void truncate(uint64_t position);
    // Writes count bytes over those at position, which were written before.
    void overwrite(uint64_t position, const void* bytes, size_t count);

    // Hands every byte written so far to the disk (FileSystem::syncFile),
    // so that what follows is written only once they would survive a power
    // loss; throws as a failed write does.
    void sync();

    // Flushes and closes; throws when either fails.
    void close();
    // Closes without reporting anything (after a failure elsewhere).
    void abandon();

private:
    // Buffer size: large writes, few system calls.
    static constexpr size_t BufferSize = 256 * 1024;
    // Zeros shorter than this are written: a hole saves nothing below a few
    // file system blocks.
    static constexpr size_t ShortestHole = 64 * 1024;

    void flushBuffer();
    void startWriteback();
    void stopWriteback();
    [[noreturn]] void fail(int errorNumber);

    FILE* file = nullptr;
    std::string filePath;
    std::string buffer;
    uint64_t written = 0;
    // The file ends in a hole: its size is set when it is closed.
    bool endsInHole = false;
    bool failure = false;
    // Written bytes are handed to the disk in steps as they come, on a
    // thread of their own (FileSystem::startWriteback), so that the sync
    // before the file takes its place waits for the last step only.
    static constexpr uint64_t WritebackStep = 4 * 1024 * 1024;
    std::unique_ptr<TaskPool> writeback;
    uint64_t writebackFrom = 0;
};

#endif
