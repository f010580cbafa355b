// JobRunner: the callers' entry into the engine, shared by the command line
// and the component. It turns the arguments a caller gives (two inputs and an
// output, or an input and an in-place target, or a list file of inputs) into
// joins, runs one PairJoin per join, catches every failure and returns the
// result text: "" when the work completed, otherwise the message.
#ifndef CORVEX_MERGE_JOB_JOBRUNNER_H
#define CORVEX_MERGE_JOB_JOBRUNNER_H

#include "job/InputsJoin.h"
#include "job/JoinRequest.h"
#include "job/MergeRequest.h"

#include <string>

class TargetLock;

class JobRunner
{
public:
    // Pages of first followed by those of second, written to output (which
    // may also be given as "-oPATH"). A first argument that names a list
    // file appends every file it names in turn to output; second must then
    // be empty.
    std::string getCorvexFile(const std::string& first, const std::string& second,
                              const std::string& output);

    // Appends input to target in place (or copies it when target does not
    // exist). An input that names a list file appends each file it names.
    // A job on a target waits while another job appends to it (TargetLock),
    // then appends to that job's result.
    std::string getCorvexToFile(const std::string& input, const std::string& target);

    // Many inputs, each with an optional page range, joined into a new
    // output in one pass (InputsJoin); never throws. The request's own
    // quiet and password hold for it.
    JoinOutcome joinInputs(const JoinRequest& request);

    // Later jobs print no progress or success text.
    void setQuiet(bool value) { quiet = value; }
    // Later jobs try this password on every encrypted input (see
    // MergeRequest::password); the empty one by default.
    void setPassword(const std::string& value) { password = value; }
    // Later jobs write compact outputs (MergeRequest::compact).
    void setCompact(bool value) { compact = value; }
    // Later in-place appends rewrite the whole target, where they would
    // otherwise be written as updates of it (MergeRequest::rewrite).
    void setRewrite(bool value) { rewrite = value; }

private:
    // lock: an in-place target's, held for the whole job.
    std::string appendPair(MergeRequest request, TargetLock* lock = nullptr);
    std::string appendList(const std::string& list, const std::string& target);

    bool quiet = false;
    std::string password;
    bool compact = false;
    bool rewrite = false;
};

#endif
