// JoinRequest: a join of many inputs into a new output, in order, each
// with an optional page range: the command line's "-o OUTPUT INPUT [PAGES]
// ..." form. A list file among the inputs stands for the files it names.
#ifndef CORVEX_MERGE_JOB_JOINREQUEST_H
#define CORVEX_MERGE_JOB_JOINREQUEST_H

#include "job/PageRange.h"

#include <string>
#include <vector>

class JobProgress;

struct JobInput
{
    std::string path;
    bool selects = false;
    PageRange pages; // when selects
};

struct JoinRequest
{
    std::string output;
    std::vector<JobInput> inputs;
    // As in MergeRequest: tried on every encrypted input.
    std::string password;
    bool quiet = false;
    // An input that cannot be joined is skipped (and reported) instead of
    // ending the job.
    bool keepGoing = false;
    // A top-level outline item for each input, over its own outline.
    bool fileBookmarks = false;
    // As in MergeRequest: object streams and a cross-reference stream.
    bool compact = false;
    // Told how the job goes; may be null.
    JobProgress* progress = nullptr;
};

#endif
