// InputFile: one input opened for the merge's raw reads, owned by the job
// and closed with it. Reads go through a small cache of file blocks, so the
// object texts that the passes take in file order, and the jumps of the
// duplicate examination, cost few system calls; positions are absolute.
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
    // wholly at or after start (and before end), or NotFound.
    uint64_t find(uint64_t start, const std::string& pattern, uint64_t end = UINT64_MAX);

private:
    // Block size: most objects lie within one or two blocks.
    static constexpr size_t BlockSize = 32 * 1024;
    // Blocks kept (direct-mapped by block number): 512 KiB per input. More
    // slots only add memory to touch: the passes read mostly forward.
    static constexpr size_t BlockSlots = 16;
    // A read of this many bytes or more bypasses the cache (stream data).
    static constexpr size_t DirectReadSize = 4 * BlockSize;

    struct Block
    {
        uint64_t number = UINT64_MAX;
        size_t length = 0;
        std::string bytes;
    };
    const Block* block(uint64_t number);

    FILE* file = nullptr;
    uint64_t fileSize = 0;
    Block slots[BlockSlots];
};

#endif
