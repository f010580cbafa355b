// InputSource: one input file, opened once and closed with its owner (the
// PdfReader). Everything that reads the file reads it by position, through
// here: the reader's file windows and the merge's raw object texts. Reads go
// through a small cache of file blocks, so that the objects taken mostly in
// file order, and the jumps between them, cost few system calls; a large
// piece (stream data) is read straight into the caller's memory.
#ifndef CORVEX_PDF_INPUTSOURCE_H
#define CORVEX_PDF_INPUTSOURCE_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

class InputSource
{
public:
    static constexpr uint64_t NotFound = UINT64_MAX;

    InputSource();
    ~InputSource();
    InputSource(const InputSource&) = delete;
    InputSource& operator=(const InputSource&) = delete;

    // 0 once the file is open, else the C library's error number. The path
    // is UTF-8 (Utf8Paths). Opening again closes the file opened before.
    int open(const char* path);
    void close();
    bool isOpen() const { return file != nullptr; }
    // Bytes in the file when it was opened (or last refreshed).
    uint64_t size() const { return fileSize; }
    // Measures the file again and forgets what was read of it: for a file
    // that another handle has since written on.
    void refresh();

    // Up to count bytes of the file from position on into into; fewer only at
    // the end of the file or on a read error. Leaves no position behind, so
    // any number of readers may interleave their reads.
    size_t readAt(uint64_t position, void* into, size_t count);
    // The same bytes appended to out. Returns how many were appended.
    size_t read(uint64_t position, size_t count, std::string& out);
    // Position of the last byte of the first occurrence of pattern lying
    // wholly at or after start (and before end), or NotFound.
    uint64_t find(uint64_t start, const std::string& pattern, uint64_t end = NotFound);

private:
    // Block size: most objects lie within one or two blocks.
    static constexpr size_t kBlockSize = 32 * 1024;
    // Blocks kept (direct-mapped by block number): 512 KiB per input. More
    // slots only add memory to touch: reads go mostly forward.
    static constexpr size_t kBlockSlots = 16;
    // A read of this many bytes or more bypasses the cache (stream data).
    static constexpr size_t kDirectReadSize = 4 * kBlockSize;
    // The first piece a search reads; most patterns are a few bytes away.
    static constexpr size_t kFirstSearchPiece = 256;

    struct Block
    {
        uint64_t number = UINT64_MAX;
        size_t length = 0;
        std::string bytes;
    };
    const Block* block(uint64_t number);
    void forgetBlocks();

    FILE* file = nullptr;
    uint64_t fileSize = 0;
    Block slots[kBlockSlots];
};

#endif
