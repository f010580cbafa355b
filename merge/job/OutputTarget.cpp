#include "job/OutputTarget.h"

#include "CPdfException.h"
#include "FileSystem.h"
#include "FormatMessage.h"
#include "Utf8Paths.h"
#include "messages/JobConsole.h"
#include "messages/MergeMessages.h"

#include <cerrno>

FileHandle OutputTarget::open()
{
    if (!inPlace) {
        return openOutput();
    }
    FileHandle file = openReplacement(MergeMessages::TemporaryFileError, true);
    reportedPath = replacement.path();
    return file;
}

FileHandle OutputTarget::openReplacement(const char* failure, bool namingTheTemporary)
{
    int error = replacement.create(target);
    FileHandle file(error == 0 ? replacement.openStream() : nullptr);
    if (!file) {
        error = error != 0 ? error : errno;
        std::string named = namingTheTemporary ? replacement.path() : target;
        replacement.discard();
        throw CPdfException(formatMessage(failure, named.c_str(), error));
    }
    return file;
}

// The messages are those that opening OUTPUT for writing gave when it was
// written in place, so that callers read the same texts.
FileHandle OutputTarget::openOutput()
{
    reportedPath = target;
    FileSystem::FileFacts facts = FileSystem::factsOf(target);
    if (facts.exists && !facts.regular) {
        errno = 0;
        FileHandle direct(Utf8Paths::openFile(target, "wb"));
        if (!direct) {
            throw CPdfException(
                formatMessage(MergeMessages::FileOutputError, target.c_str(), errno));
        }
        return direct;
    }
    if (facts.exists && !facts.writable) {
        throw CPdfException(formatMessage(MergeMessages::FileOutputError, target.c_str(), EACCES));
    }
    if (facts.links > 1) {
        throw CPdfException(formatMessage(MergeMessages::HardLinkedFile, target.c_str()));
    }
    return openReplacement(MergeMessages::FileOutputError, false);
}

bool OutputTarget::replaceTarget(JobConsole& console, TargetLock* lock)
{
    if (!replacement.isCreated()) {
        return true;
    }
    int error = replacement.sync();
    if (error != 0) {
        replacement.discard();
        throw CPdfException(
            formatMessage(MergeMessages::OutputWriteError, reportedPath.c_str(), error));
    }
    error = replacement.replace(lock);
    if (error == 0) {
        return true;
    }
    std::string temporary = replacement.path();
    replacement.discard();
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
