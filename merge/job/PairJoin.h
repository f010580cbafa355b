// PairJoin: the frame of one join. It chooses where the join is written:
// after the bytes of an in-place target that takes an update (UpdateTarget),
// else a new file beside the output path or the in-place target, which
// replaces it once the join is complete (OutputTarget); it stands a copy in
// for the join when an in-place target does not exist yet, runs the join
// (MergeJob) and removes what a failed join leaves: the update's bytes cut
// off, the new file removed. Failures of the join are thrown as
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
    // An in-place append as an update of the target; false, with nothing
    // written, when the target takes none (MergeJob::openForUpdate).
    bool appendUpdate(const MergeRequest& request);
    void runJob(const MergeRequest& request, OutputTarget& output);

    JobConsole console;
};

#endif
