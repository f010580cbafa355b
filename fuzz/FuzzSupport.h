// What the fuzz targets share: a private folder for the files a run writes,
// and the fuzz input opened as a file of that folder.
#ifndef CORVEX_FUZZ_FUZZSUPPORT_H
#define CORVEX_FUZZ_FUZZSUPPORT_H

#include "FileWindowStream.h"
#include "InputSource.h"
#include "PdfObject.h"
#include "PdfStream.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace fuzz {

// A folder of this process, made on first use under TMPDIR (or /tmp) and
// emptied and removed when the process ends normally. The reader and the
// merge work on files, so every input is written here first.
class ScratchFolder
{
public:
    static ScratchFolder& instance()
    {
        static ScratchFolder folder;
        return folder;
    }

    std::string path(const char* name) const { return root + "/" + name; }

    // Writes the bytes to the named file of the folder and returns its path.
    std::string write(const char* name, const uint8_t* data, size_t size) const
    {
        std::string file = path(name);
        FILE* out = std::fopen(file.c_str(), "wb");
        if (out == nullptr || std::fwrite(data, 1, size, out) != size || std::fclose(out) != 0) {
            std::perror(file.c_str());
            std::abort(); // the harness, not the code under test, has failed
        }
        return file;
    }

    ~ScratchFolder()
    {
        for (const char* name : names) {
            std::remove(path(name).c_str());
        }
        rmdir(root.c_str());
    }

    // Every file name the targets use, so that the folder can be emptied.
    static constexpr const char* names[] = {"input.pdf", "parsed.pdf", "first.pdf", "second.pdf",
                                            "output.pdf"};

private:
    ScratchFolder()
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern =
            std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/corvex-fuzz-XXXXXX";
        if (mkdtemp(&pattern[0]) == nullptr) {
            std::perror(pattern.c_str());
            std::abort();
        }
        root = pattern;
    }

    std::string root;
};

// The bytes as a file of the scratch folder, opened as an input source, so
// that the parser can open file windows (stream data) as it does on a file.
class ScratchInput
{
public:
    ScratchInput(const uint8_t* data, size_t size)
    {
        std::string path = ScratchFolder::instance().write("parsed.pdf", data, size);
        if (source.open(path.c_str()) != 0) {
            std::abort();
        }
    }
    ScratchInput(const ScratchInput&) = delete;
    ScratchInput& operator=(const ScratchInput&) = delete;

    // A window over the whole file, as a document window is made (count 1).
    FileWindowStream* openWhole()
    {
        PdfObject noDictionary;
        noDictionary.setNull();
        return new FileWindowStream(source, 0, 0, noDictionary, WindowEnd::EndOfFile);
    }

private:
    InputSource source;
};

// Reads a stream to its end, mixing the three ways callers read one.
inline void drain(PdfStream& stream)
{
    uint8_t chunk[700];
    for (unsigned round = 0;; ++round) {
        if (round % 3 == 0) {
            if (stream.readBytes(chunk, sizeof chunk) < sizeof chunk) {
                break;
            }
        } else {
            int peeked = stream.peekByte();
            if (stream.nextByte() != peeked) {
                std::abort(); // peekByte must announce the byte nextByte gives
            }
            if (peeked < 0) {
                break;
            }
        }
    }
    // The end is sticky.
    if (stream.nextByte() != -1 || stream.peekByte() != -1) {
        std::abort();
    }
}

} // namespace fuzz

#endif
