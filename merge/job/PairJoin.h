// PairJoin: the frame of one join. It chooses where the join is written
// (the output path, or a temporary file in the current folder that then
// replaces an in-place target), stands a copy in for the join when an
// in-place target does not exist yet, runs the join (MergeJob) and removes
// what a failed join leaves. Failures of the join are thrown as
// CPdfException; the few problems that are only printed (a failed copy or
// replacement) make appendFiles return false, with their text in problem().
#ifndef CORVEX_MERGE_JOB_PAIRJOIN_H
#define CORVEX_MERGE_JOB_PAIRJOIN_H

#include "FileHandle.h"
#include "job/MergeRequest.h"
#include "messages/JobConsole.h"

#include <string>

class PairJoin
{
public:
    explicit PairJoin(bool quiet) : console(quiet) {}

    bool appendFiles(const MergeRequest& request);

    // The printed text of the problem that made appendFiles return false,
    // without its final line end.
    const std::string& problem() const { return console.problem(); }

private:
    void runJob(const MergeRequest& request, const std::string& outputPath, FileHandle temporary);

    JobConsole console;
};

#endif
