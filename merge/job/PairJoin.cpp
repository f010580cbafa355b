#include "job/PairJoin.h"

#include "CPdfException.h"
#include "FileSystem.h"
#include "FormatMessage.h"
#include "Utf8Paths.h"
#include "job/InPlaceTarget.h"
#include "job/MergeJob.h"
#include "job/OutputTarget.h"
#include "job/UpdateTarget.h"
#include "messages/MergeMessages.h"

#include <cerrno>

bool PairJoin::appendFiles(const MergeRequest& request, TargetLock* lock)
{
    if (request.isInPlace()) {
        // Only a target that does not exist is created by a copy; any other
        // failure to open it goes on to the join, whose reader reports it.
        errno = 0;
        FileHandle probe(Utf8Paths::openFile(request.first, "rb"));
        if (!probe && errno == ENOENT) {
            console.print(formatMessage(MergeMessages::FileDoesNotExist, request.first.c_str()));
            return InPlaceTarget::copyFile(console, lock, request.first, request.second);
        }
        probe.reset();
        InPlaceTarget::checkWritable(request.first);
        // A compact output is a new file: an update keeps the target's form.
        if (!request.rewrite && !request.compact && appendUpdate(request)) {
            console.printProgress(MergeMessages::Done);
            return true;
        }
        InPlaceTarget::checkReplaceable(request.first);
    } else {
        // An output that names an input is refused: the join that replaces
        // its first input is the in-place append.
        if (FileSystem::sameFile(request.output.c_str(), request.first.c_str()) ||
            FileSystem::sameFile(request.output.c_str(), request.second.c_str())) {
            throw CPdfException(
                formatMessage(MergeMessages::OutputIsInput, request.output.c_str()));
        }
    }

    OutputTarget output(request.isInPlace() ? request.first : request.output, request.isInPlace());
    runJob(request, output);
    if (!output.replaceTarget(console, lock)) {
        return false;
    }
    console.printProgress(MergeMessages::Done);
    return true;
}

bool PairJoin::appendUpdate(const MergeRequest& request)
{
    MergeJob job(request, console);
    if (!job.openForUpdate()) {
        return false;
    }
    UpdateTarget target(request.first);
    try {
        job.runUpdate(target);
    } catch (...) {
        job.close();
        int error = target.cutBack();
        if (error != 0) {
            console.print(
                formatMessage(MergeMessages::CutBackError, request.first.c_str(), error));
        }
        throw;
    }
    return true;
}

void PairJoin::runJob(const MergeRequest& request, OutputTarget& output)
{
    MergeJob job(request, console);
    try {
        job.runMerge(output);
    } catch (...) {
        // Closed first: an open file cannot be removed everywhere.
        job.close();
        output.discard();
        throw;
    }
}
