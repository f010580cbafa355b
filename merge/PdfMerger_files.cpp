// File utilities of the job: searches in a file and in a text (the latter
// also drives the progress dots), the copy for a missing target, and the
// replacement of the target by the temporary file.
#include "PdfMerger.h"

#include "CPdfException.h"
#include "FileSystem.h"
#include "FormatMessage.h"
#include "MergeMessages.h"

#include <cerrno>
#include <cstring>
#include <zlib.h>

// Searches per progress dot: one dot after every 5001 text searches.
static constexpr int32_t SearchesPerDot = 5000;

uint64_t PdfMerger::FindInFile(InputFile& file, uint64_t start, const char* pattern)
{
    if (start > file.size()) {
        fail(MergeMessages::FindInFileError);
    }
    uint64_t found = file.find(start, pattern);
    return found == InputFile::NotFound ? 0 : found;
}

void PdfMerger::countSearch()
{
    if (++searchCount > SearchesPerDot) {
        printProgress(MergeMessages::ProgressDot);
        searchCount = 0;
    }
}

size_t PdfMerger::findInText(const uint8_t* text, size_t start, size_t end, const char* pattern)
{
    countSearch();
    size_t length = std::strlen(pattern);
    if (length == 0 || end < start || end - start < length) {
        return 0;
    }
    const uint8_t* limit = text + end - length;
    for (const uint8_t* p = text + start; p <= limit; ++p) {
        p = static_cast<const uint8_t*>(
            std::memchr(p, pattern[0], static_cast<size_t>(limit - p) + 1));
        if (p == nullptr) {
            return 0;
        }
        if (std::memcmp(p, pattern, length) == 0) {
            return static_cast<size_t>(p - text) + length - 1;
        }
    }
    return 0;
}

// A problem that the job only prints: it is printed (also when quiet), and
// the same words without the final line end become the job's result.
bool PdfMerger::reportProblem(const std::string& text)
{
    print(text);
    problemText = text;
    while (!problemText.empty() && (problemText.back() == '\n' || problemText.back() == '\r')) {
        problemText.pop_back();
    }
    return false;
}

bool PdfMerger::copyFile(const char* destination, const char* source)
{
    errno = 0;
    FILE* in = std::fopen(source, "rb");
    if (in == nullptr) {
        return reportProblem(formatMessage(MergeMessages::CopyInputError, source, errno));
    }
    errno = 0;
    FILE* out = std::fopen(destination, "wb");
    if (out == nullptr) {
        std::string text = formatMessage(MergeMessages::CopyOutputError, destination, errno);
        std::fclose(in);
        return reportProblem(text);
    }
    errno = 0;
    bool copied = FileSystem::copyContents(in, out);
    int error = errno;
    std::fclose(in);
    errno = 0;
    if (std::fclose(out) != 0 && copied) {
        copied = false;
        error = errno;
    }
    if (!copied) {
        // The destination did not exist before; a partial copy is no copy.
        std::remove(destination);
        return reportProblem(
            formatMessage(MergeMessages::CopyWriteError, destination, error != 0 ? error : EIO));
    }
    printProgress(formatMessage(MergeMessages::Copied, source, destination));
    return true;
}

bool PdfMerger::replaceWithTemporary(const char* target, const char* temporary)
{
    // One step: the target is never missing, even when the replacement fails.
    int error = FileSystem::replaceFile(temporary, target);
    if (error == 0) {
        return true;
    }
    std::string text = formatMessage(MergeMessages::RenameError, temporary, target, -1);
    if (error == EACCES) {
        text += MergeMessages::RenameReasonAccess;
    } else if (error == ENOENT) {
        text += MergeMessages::RenameReasonNotFound;
    } else if (error == EINVAL) {
        text += MergeMessages::RenameReasonInvalid;
    }
    text += MergeMessages::LineEnd;
    text += formatMessage(MergeMessages::RenameErrorTail, target, static_cast<long>(error));
    return reportProblem(text);
}

uint32_t PdfMerger::fingerprintCrc(const uint8_t* text, size_t length)
{
    return static_cast<uint32_t>(crc32(0L, text, static_cast<uInt>(length)));
}

// Marks with its high bit every byte of word that equals the byte in pattern.
static uint64_t equalBytes(uint64_t word, uint64_t pattern)
{
    const uint64_t low7 = 0x7f7f7f7f7f7f7f7fULL;
    uint64_t t = word ^ pattern;
    return ~(((t & low7) + low7) | t | low7);
}

int32_t PdfMerger::countSignificant(const uint8_t* text, size_t length)
{
    // Eight bytes at a time: the white space counted here is space, CR and LF only.
    const uint64_t spaces = 0x2020202020202020ULL;
    const uint64_t returns = 0x0d0d0d0d0d0d0d0dULL;
    const uint64_t feeds = 0x0a0a0a0a0a0a0a0aULL;
    size_t white = 0;
    size_t i = 0;
    for (; i + 8 <= length; i += 8) {
        uint64_t word;
        std::memcpy(&word, text + i, 8);
        uint64_t marks =
            equalBytes(word, spaces) | equalBytes(word, returns) | equalBytes(word, feeds);
        // Each marked byte has only its high bit set: sum the marks by multiplying.
        white += static_cast<size_t>(((marks >> 7) * 0x0101010101010101ULL) >> 56);
    }
    for (; i < length; ++i) {
        uint8_t byte = text[i];
        if (byte == ' ' || byte == '\r' || byte == '\n') {
            ++white;
        }
    }
    return static_cast<int32_t>(length - white);
}
