#include "job/PairJoin.h"

#include "CPdfException.h"
#include "FileSystem.h"
#include "FormatMessage.h"
#include "Utf8Paths.h"
#include "job/InPlaceTarget.h"
#include "job/MergeJob.h"
#include "messages/MergeMessages.h"

#include <cerrno>

bool PairJoin::appendFiles(const MergeRequest& request)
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
            return InPlaceTarget::copyFile(console, request.first, request.second);
        }
        probe.reset();
        temporary = InPlaceTarget::makeTemporary(outputPath);
    } else {
        outputPath = request.output;
        // Opening the output for writing would empty an input before it is read.
        if (FileSystem::sameFile(outputPath.c_str(), request.first.c_str()) ||
            FileSystem::sameFile(outputPath.c_str(), request.second.c_str())) {
            throw CPdfException(formatMessage(MergeMessages::OutputIsInput, outputPath.c_str()));
        }
    }

    runJob(request, outputPath, std::move(temporary));

    if (request.isInPlace() && !InPlaceTarget::replaceWithTemporary(console, request.first, outputPath)) {
        return false;
    }
    console.printProgress(MergeMessages::Done);
    return true;
}

void PairJoin::runJob(const MergeRequest& request, const std::string& outputPath,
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

