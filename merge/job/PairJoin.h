// PairJoin: the frame of one join. It chooses where the join is written
// (OutputTarget: a new file beside the output path or the in-place target,
// which replaces it once the join is complete), stands a copy in for the
// join when an in-place target does not exist yet, runs the join (MergeJob)
// and removes what a failed join leaves. Failures of the join are thrown as
// CPdfException; the few problems that are only printed (a failed copy or
// replacement) make appendFiles return false, with their text in problem().
#ifndef CORVEX_MERGE_JOB_PAIRJOIN_H
#define CORVEX_MERGE_JOB_PAIRJOIN_H

#include "job/MergeRequest.h"
#include "messages/JobConsole.h"

#include <string>

class OutputTarget;
class TargetLock;

class PairJoin
{
public:
    explicit PairJoin(bool quiet) : console(quiet) {}

    // lock: the in-place target's, held by the caller for the whole job; it
    // holds on to the file that replaces the target.
    bool appendFiles(const MergeRequest& request, TargetLock* lock = nullptr);

    // The printed text of the problem that made appendFiles return false,
    // without its final line end.
    const std::string& problem() const { return console.problem(); }

private:
    void runJob(const MergeRequest& request, OutputTarget& output);

    JobConsole console;
};

#endif
