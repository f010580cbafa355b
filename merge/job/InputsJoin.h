// InputsJoin: the frame of a join of many inputs into a new output
// (JoinRequest). It first makes sure of what it can before anything is
// written: list files read into the files they name, no input that is the
// output itself, every page range naming pages its input has. Then one list
// join (ListJoin) joins the inputs in order in one pass, the first starting
// the output; the output is replaced only once the last is joined, so a job
// that fails leaves it as it was. With keepGoing an input that fails is
// left out and told, and the job goes on without it.
#ifndef CORVEX_MERGE_JOB_INPUTSJOIN_H
#define CORVEX_MERGE_JOB_INPUTSJOIN_H

#include "job/JobReport.h"
#include "job/JoinRequest.h"
#include "parts/InputShape.h"

#include <string>
#include <vector>

// How a join of many inputs ended.
struct JoinOutcome
{
    enum class Status
    {
        Done,
        DoneWithoutSome, // keepGoing left out inputs that failed
        Failed,          // nothing written; message says why
        Refused,         // the request cannot be met (a page range, the output as input)
    };
    Status status = Status::Done;
    std::string message;
    JobReport report;
};

class InputsJoin
{
public:
    explicit InputsJoin(const JoinRequest& request) : request(request) {}
    JoinOutcome run();

private:
    // One file to join, as the checks leave it.
    struct Step
    {
        std::string path;
        std::string pagesAsked;
        InputShape shape;
        std::string failure; // known before its join (a list that cannot be read)
    };
    bool planSteps(JoinOutcome& outcome);
    bool addInput(const JobInput& input, JoinOutcome& outcome);
    bool selectPages(const JobInput& input, Step& step, JoinOutcome& outcome);

    const JoinRequest& request;
    std::vector<Step> steps;
};

#endif
