// InputFile: one input opened for the merge's raw reads, owned by the job
// and closed with it. Reads go through one large window of the file, so the
// object texts that the passes take in file order cost few system calls;
// positions are absolute file positions.
#ifndef CORVEX_MERGE_INPUTFILE_H
#define CORVEX_MERGE_INPUTFILE_H

#include <cstdint>
#include <cstdio>
#include <string>

class InputFile
{
public:
    static constexpr uint64_t NotFound = UINT64_MAX;

    InputFile() = default;
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // false with errorNumber set when the file cannot be opened.
    bool open(const char* path);
    void close();
    bool isOpen() const { return file != nullptr; }
    uint64_t size() const { return fileSize; }
    int errorNumber = 0;

    // Appends to out the bytes from position on, up to count of them; fewer
    // only at the end of the file. Returns how many were appended.
    size_t read(uint64_t position, size_t count, std::string& out);
    // Position of the last byte of the first occurrence of pattern lying
    // wholly at or after start, or NotFound.
    uint64_t find(uint64_t start, const std::string& pattern);

private:
    // Window size: large enough that most objects come from one read.
    static constexpr size_t WindowSize = 256 * 1024;

    bool fillWindow(uint64_t position);

    FILE* file = nullptr;
    uint64_t fileSize = 0;
    std::string window;
    uint64_t windowStart = 0;
};

#endif
