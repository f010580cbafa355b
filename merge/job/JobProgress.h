// JobProgress: what a join of many inputs tells its caller as it goes, for
// a progress display: inputs done of all, pages and bytes written so far,
// and each input it skips.
#ifndef CORVEX_MERGE_JOB_JOBPROGRESS_H
#define CORVEX_MERGE_JOB_JOBPROGRESS_H

#include <cstddef>
#include <cstdint>
#include <string>

struct ProgressState
{
    size_t inputsDone = 0;
    size_t inputs = 0;
    int64_t pages = 0;
    uint64_t bytesWritten = 0;
};

class JobProgress
{
public:
    virtual ~JobProgress();
    // Often, from inside the work: must be cheap.
    virtual void update(const ProgressState& state) = 0;
    // An input left out of the job (it goes on without it).
    virtual void skipped(const std::string& path, const std::string& message) = 0;
    // The job is over (the display may end its line).
    virtual void finished() = 0;
};

#endif
