#include "job/InPlaceTarget.h"

#include "CPdfException.h"
#include "FileSystem.h"
#include "FormatMessage.h"
#include "Utf8Paths.h"
#include "messages/JobConsole.h"
#include "messages/MergeMessages.h"

#include <cerrno>

namespace InPlaceTarget {

// The temporary file of an in-place append lives in the current directory.
// It is created exclusively, so a file that appears under its name is never
// overwritten.
FileHandle makeTemporary(std::string& name)
{
    FileHandle file(FileSystem::createTemporary(std::string(), name));
    if (!file) {
        int error = errno;
        throw CPdfException(formatMessage(MergeMessages::TemporaryFileError, name.c_str(), error));
    }
    return file;
}

bool copyFile(JobConsole& console, const std::string& destination, const std::string& source)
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

bool replaceWithTemporary(JobConsole& console, const std::string& target,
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

} // namespace InPlaceTarget
