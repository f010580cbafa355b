// The job frame: the two argument forms, the choice of the output path, the
// copy that stands in for a merge when an in-place target does not exist
// yet, and the final replacement of the target by the temporary file.
#include "PdfMerger.h"

#include "CPdfException.h"
#include "FileSystem.h"
#include "FormatMessage.h"
#include "MergeMessages.h"

#include <cerrno>
#include <cstring>

PdfMerger::PdfMerger() = default;

PdfMerger::~PdfMerger()
{
    closeAll();
}

void PdfMerger::print(const std::string& text) const
{
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

void PdfMerger::printProgress(const std::string& text) const
{
    if (!isQuiet) {
        print(text);
    }
}

void PdfMerger::fail(const std::string& message) const
{
    throw CPdfException(message);
}

// The temporary file of an in-place append lives in the current directory
// under a "temp_…tmp" name. It is created exclusively, so a file that
// appears under that name is never overwritten.
static FILE* makeTemporaryName(std::string& name)
{
    // Attempts with fresh names before giving up on the current directory.
    const unsigned maximumAttempts = 100;
    for (unsigned attempt = 0; attempt < maximumAttempts; ++attempt) {
        name = formatMessage(MergeMessages::TemporaryNameFormat,
                             FileSystem::uniqueNamePart(attempt).c_str());
        errno = 0;
        FILE* file = FileSystem::createExclusive(name.c_str());
        if (file != nullptr) {
            return file;
        }
        if (errno != EEXIST) {
            break;
        }
    }
    int error = errno;
    throw CPdfException(formatMessage(MergeMessages::TemporaryFileError, name.c_str(), error));
}

bool PdfMerger::appendFiles(const char* first, const char* second, const char* outputArgument)
{
    problemText.clear();
    std::string outputPath;
    bool inPlace = outputArgument == nullptr;
    if (inPlace) {
        // Only a target that does not exist is created by a copy; any other
        // failure to open it goes on to the merge, whose reader reports it.
        errno = 0;
        FILE* probe = std::fopen(first, "rb");
        if (probe == nullptr) {
            if (errno == ENOENT) {
                print(formatMessage(MergeMessages::FileDoesNotExist, first));
                return copyFile(first, second);
            }
        } else {
            std::fclose(probe);
        }
        temporaryFile = makeTemporaryName(outputPath);
    } else {
        if (std::strncmp(outputArgument, "-o", 2) != 0) {
            fail(MergeMessages::WrongOutputArgument);
        }
        outputPath = outputArgument + 2;
        // Opening the output for writing would empty an input before it is read.
        if (FileSystem::sameFile(outputPath.c_str(), first) ||
            FileSystem::sameFile(outputPath.c_str(), second)) {
            fail(formatMessage(MergeMessages::OutputIsInput, outputPath.c_str()));
        }
    }

    partialOutput = false;
    try {
        runMerge(first, second, outputPath);
    } catch (...) {
        closeAll();
        if (inPlace || partialOutput) {
            std::remove(outputPath.c_str());
        }
        throw;
    }

    if (inPlace && !replaceWithTemporary(first, outputPath.c_str())) {
        return false;
    }
    printProgress(MergeMessages::Done);
    return true;
}
