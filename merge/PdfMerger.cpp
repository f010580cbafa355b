#include "PdfMerger.h"

#include "CPdfException.h"
#include "FileSystem.h"
#include "FormatMessage.h"
#include "MergeJob.h"
#include "MergeMessages.h"
#include "Utf8Paths.h"

#include <cerrno>

// The temporary file of an in-place append lives in the current directory.
// It is created exclusively, so a file that appears under its name is never
// overwritten.
FileHandle PdfMerger::makeTemporary(std::string& name)
{
    FileHandle file(FileSystem::createTemporary(std::string(), name));
    if (!file) {
        int error = errno;
        throw CPdfException(formatMessage(MergeMessages::TemporaryFileError, name.c_str(), error));
    }
    return file;
}

bool PdfMerger::appendFiles(const MergeRequest& request)
{
    std::string outputPath;
    FileHandle temporary;
    if (request.isInPlace()) {
        // Only a target that does not exist is created by a copy; any other
        // failure to open it goes on to the join, whose reader reports it.
        errno = 0;
        FileHandle probe(Utf8Paths::openFile(request.first, "rb"));
        if (!probe && errno == ENOENT) {
            console.print(formatMessage(MergeMessages::FileDoesNotExist, request.first.c_str()));
            return copyFile(request.first, request.second);
        }
        probe.reset();
        temporary = makeTemporary(outputPath);
    } else {
        outputPath = request.output;
        // Opening the output for writing would empty an input before it is read.
        if (FileSystem::sameFile(outputPath.c_str(), request.first.c_str()) ||
            FileSystem::sameFile(outputPath.c_str(), request.second.c_str())) {
            throw CPdfException(formatMessage(MergeMessages::OutputIsInput, outputPath.c_str()));
        }
    }

    runJob(request, outputPath, std::move(temporary));

    if (request.isInPlace() && !replaceWithTemporary(console, request.first, outputPath)) {
        return false;
    }
    console.printProgress(MergeMessages::Done);
    return true;
}

void PdfMerger::runJob(const MergeRequest& request, const std::string& outputPath,
                       FileHandle temporary)
{
    MergeJob job(request, console);
    try {
        job.runMerge(outputPath, std::move(temporary));
    } catch (...) {
        bool partialOutput = request.isInPlace() || job.openedOutputFile();
        // Closed first: an open file cannot be removed everywhere.
        job.close();
        if (partialOutput) {
            Utf8Paths::removeFile(outputPath);
        }
        throw;
    }
}

bool PdfMerger::copyFile(const std::string& destination, const std::string& source)
{
    errno = 0;
    FILE* in = Utf8Paths::openFile(source, "rb");
    if (in == nullptr) {
        return console.reportProblem(
            formatMessage(MergeMessages::CopyInputError, source.c_str(), errno));
    }
    errno = 0;
    FILE* out = Utf8Paths::openFile(destination, "wb");
    if (out == nullptr) {
        int error = errno;
        std::fclose(in);
        return console.reportProblem(
            formatMessage(MergeMessages::CopyOutputError, destination.c_str(), error));
    }
    // The destination did not exist before; a failed copy removes it.
    int error = FileSystem::copyAndClose(in, out, destination.c_str());
    if (error != 0) {
        return console.reportProblem(
            formatMessage(MergeMessages::CopyWriteError, destination.c_str(), error));
    }
    console.printProgress(
        formatMessage(MergeMessages::Copied, source.c_str(), destination.c_str()));
    return true;
}

bool PdfMerger::replaceWithTemporary(JobConsole& console, const std::string& target,
                                     const std::string& temporary)
{
    // One step: the target is never missing, even when the replacement fails.
    int error = FileSystem::replaceFile(temporary.c_str(), target.c_str());
    if (error == 0) {
        return true;
    }
    std::string text =
        formatMessage(MergeMessages::RenameError, temporary.c_str(), target.c_str(), -1);
    if (error == EACCES) {
        text += MergeMessages::RenameReasonAccess;
    } else if (error == ENOENT) {
        text += MergeMessages::RenameReasonNotFound;
    } else if (error == EINVAL) {
        text += MergeMessages::RenameReasonInvalid;
    }
    text += MergeMessages::LineEnd;
    text += formatMessage(MergeMessages::RenameErrorTail, target.c_str(), static_cast<long>(error));
    return console.reportProblem(text);
}
