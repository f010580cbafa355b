#include "job/InPlaceTarget.h"

#include "CPdfException.h"
#include "FileReplacement.h"
#include "FileSystem.h"
#include "FormatMessage.h"
#include "Utf8Paths.h"
#include "messages/JobConsole.h"
#include "messages/MergeMessages.h"

#include <cerrno>

namespace InPlaceTarget {

void checkWritable(const std::string& target)
{
    FileSystem::FileFacts facts = FileSystem::factsOf(target);
    // The join's reader reports what it cannot read.
    if (facts.exists && facts.regular && !facts.writable) {
        throw CPdfException(formatMessage(MergeMessages::ReadOnlyTarget, target.c_str()));
    }
}

void checkReplaceable(const std::string& target)
{
    checkWritable(target);
    FileSystem::FileFacts facts = FileSystem::factsOf(target);
    if (facts.exists && facts.regular && facts.links > 1) {
        throw CPdfException(formatMessage(MergeMessages::HardLinkedFile, target.c_str()));
    }
}

bool copyFile(JobConsole& console, TargetLock* lock, const std::string& destination,
              const std::string& source)
{
    errno = 0;
    FILE* in = Utf8Paths::openFile(source, "rb");
    if (in == nullptr) {
        return console.reportProblem(
            formatMessage(MergeMessages::CopyInputError, source.c_str(), errno));
    }
    FileReplacement copy;
    int error = copy.create(destination);
    FILE* out = error == 0 ? copy.openStream() : nullptr;
    if (out == nullptr) {
        error = error != 0 ? error : errno;
        std::fclose(in);
        return console.reportProblem(
            formatMessage(MergeMessages::CopyOutputError, destination.c_str(), error));
    }
    error = FileSystem::copyAndClose(in, out);
    if (error == 0) {
        error = copy.sync();
    }
    if (error == 0) {
        error = copy.replace(lock);
    }
    if (error != 0) {
        // The copy is no copy until it is whole and in place; the new file goes.
        return console.reportProblem(
            formatMessage(MergeMessages::CopyWriteError, destination.c_str(), error));
    }
    console.printProgress(
        formatMessage(MergeMessages::Copied, source.c_str(), destination.c_str()));
    return true;
}

} // namespace InPlaceTarget
