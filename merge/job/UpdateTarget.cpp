#include "job/UpdateTarget.h"

#include "CPdfException.h"
#include "FileSystem.h"
#include "FormatMessage.h"
#include "Utf8Paths.h"
#include "io/MergeInput.h"
#include "messages/MergeMessages.h"

#include <cerrno>
#include <vector>

namespace {
// Only a target whose table holds up where the update reads it, and whose
// newest section can be followed by one more, takes an update.
bool takesUpdate(MergeInput& target)
{
    if (target.isEncrypted() || target.newestSectionOffset() <= 0 || target.count() < 1 ||
        target.rootNumber() <= 0 || target.rootNumber() >= target.count()) {
        return false;
    }
    // Numbers from the target's /Size on are the update's own.
    int64_t size = target.trailerSize();
    if (size < 0 || (size > target.count() && !target.reserveNumbers(size))) {
        return false;
    }
    int32_t pagesRoot = target.findPagesRoot();
    std::vector<int32_t> read = {target.rootNumber(), pagesRoot};
    if (pagesRoot != 0) {
        read.push_back(target.referenceIn(pagesRoot, "Count"));
        read.push_back(target.referenceIn(pagesRoot, "Kids"));
    }
    const OutlineEnds& outline = target.findOutline();
    read.insert(read.end(), {outline.root, outline.firstItem, outline.lastItem});
    return target.damageOf(read).empty();
}
} // namespace

bool UpdateTarget::openTarget(MergeInput& target, const std::string& path,
                              const std::string& password)
{
    try {
        target.openAsItStands(path, password);
        if (takesUpdate(target)) {
            return true;
        }
    } catch (const CPdfException&) {
        // The rewrite opens the target again and repairs it, or says why not.
    }
    target.close();
    return false;
}

UpdateBase UpdateTarget::baseOf(MergeInput& target)
{
    UpdateBase base;
    base.fileLength = target.fileSize();
    std::string last = base.fileLength > 0 ? target.readBytes(base.fileLength - 1, 1) : "";
    base.lineEndNeeded = last != "\n" && last != "\r";
    base.headerOffset = target.headerOffset();
    base.kind = target.newestSectionKind();
    base.previousSection = target.newestSectionOffset();
    base.firstNewNumber = target.count();
    target.firstIdentifier(base.firstIdentifier);
    return base;
}

UpdateTarget::~UpdateTarget()
{
    cutBack();
}

FileHandle UpdateTarget::open(uint64_t length)
{
    errno = 0;
    FileHandle file(Utf8Paths::openFile(target, "r+b"));
    int error = file ? FileSystem::seekTo(file.get(), length) : (errno != 0 ? errno : EIO);
    if (error != 0) {
        throw CPdfException(formatMessage(MergeMessages::FileOutputError, target.c_str(), error));
    }
    originalLength = length;
    opened = true;
    return file;
}

int UpdateTarget::cutBack()
{
    if (!opened || kept) {
        return 0;
    }
    opened = false;
    errno = 0;
    FileHandle file(Utf8Paths::openFile(target, "r+b"));
    if (!file) {
        return errno != 0 ? errno : EIO;
    }
    int error = FileSystem::truncateAt(file.get(), originalLength);
    if (error == 0) {
        error = FileSystem::syncFile(file.get());
    }
    return error;
}
