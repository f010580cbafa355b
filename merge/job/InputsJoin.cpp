#include "job/InputsJoin.h"

#include "CPdfException.h"
#include "FileSystem.h"
#include "FormatMessage.h"
#include "io/MergeInput.h"
#include "job/JobProgress.h"
#include "job/ListFile.h"
#include "job/ListJoin.h"
#include "messages/MergeMessages.h"
#include "parts/InputShaping.h"

JoinOutcome InputsJoin::run()
{
    JoinOutcome outcome;
    outcome.report.output = request.output;
    if (!planSteps(outcome)) {
        outcome.status = JoinOutcome::Status::Refused;
        return outcome;
    }
    ListJoin join(request.output, request.password, request.quiet,
                  request.keepGoing ? ListJoin::NewOutput::WithoutFailingFiles
                                    : ListJoin::NewOutput::WholeOrNothing);
    join.setProgress(request.progress, steps.size());
    join.setCompact(request.compact);
    size_t joined = 0;
    for (const Step& step : steps) {
        outcome.report.inputs.emplace_back();
        InputReport& report = outcome.report.inputs.back();
        report.path = step.path;
        report.pagesAsked = step.pagesAsked;
        std::string failure =
            !step.failure.empty() ? step.failure : join.append(step.path, step.shape, &report);
        if (failure.empty()) {
            ++joined;
            continue;
        }
        while (!failure.empty() && (failure.back() == '\n' || failure.back() == '\r')) {
            failure.pop_back();
        }
        if (!request.keepGoing || !join.wentOn()) {
            outcome.status = JoinOutcome::Status::Failed;
            outcome.message = failure;
            outcome.report.inputs.pop_back();
            if (request.progress != nullptr) {
                request.progress->finished();
            }
            return outcome;
        }
        report = InputReport();
        report.path = step.path;
        report.pagesAsked = step.pagesAsked;
        report.skipped = true;
        report.message = failure;
        outcome.status = JoinOutcome::Status::DoneWithoutSome;
        if (request.progress != nullptr) {
            request.progress->skipped(step.path, failure);
        }
    }
    std::string problem = joined != 0 ? join.finish()
                                      : formatMessage(MergeMessages::NothingJoined,
                                                      request.output.c_str());
    if (request.progress != nullptr) {
        request.progress->finished();
    }
    if (!problem.empty()) {
        outcome.status = JoinOutcome::Status::Failed;
        outcome.message = problem;
        return outcome;
    }
    outcome.report.written = true;
    for (const InputReport& input : outcome.report.inputs) {
        outcome.report.pages += input.skipped ? 0 : input.pages;
    }
    return outcome;
}

// The files to join in order, list files read; false (with the message)
// when the request cannot be met.
bool InputsJoin::planSteps(JoinOutcome& outcome)
{
    FileSystem::PathKind kind = FileSystem::pathKind(request.output.c_str());
    if (kind == FileSystem::PathKind::Folder || kind == FileSystem::PathKind::Other) {
        outcome.message = formatMessage(MergeMessages::OutputNotAFile, request.output.c_str());
        return false;
    }
    for (const JobInput& input : request.inputs) {
        if (!addInput(input, outcome)) {
            return false;
        }
    }
    return true;
}

bool InputsJoin::addInput(const JobInput& input, JoinOutcome& outcome)
{
    if (!input.selects && ListFile::isListFile(input.path)) {
        ListFile list(input.path);
        if (!list.isOpen()) {
            Step step;
            step.path = input.path;
            step.failure = formatMessage(MergeMessages::ListOpenError, input.path.c_str());
            steps.push_back(step);
            return true;
        }
        std::string line;
        while (list.readLine(line)) {
            if (!addInput(JobInput{line, false, PageRange()}, outcome)) {
                return false;
            }
        }
        return true;
    }
    // Opening the output for writing would destroy an input: refused at once.
    if (FileSystem::sameFile(request.output.c_str(), input.path.c_str())) {
        outcome.message = formatMessage(MergeMessages::OutputIsInput, request.output.c_str());
        return false;
    }
    Step step;
    step.path = input.path;
    step.shape.fileBookmark = request.fileBookmarks;
    step.shape.fileName = input.path;
    if (input.selects && !selectPages(input, step, outcome)) {
        return false;
    }
    steps.push_back(std::move(step));
    return true;
}

// The pages an input's range names; an input that does not open, or whose
// page tree cannot be read, is left to its join, which fails it with the
// reader's message.
bool InputsJoin::selectPages(const JobInput& input, Step& step, JoinOutcome& outcome)
{
    step.pagesAsked = input.pages.text();
    step.shape.selects = true;
    int64_t pageCount = -1;
    try {
        MergeInput opened;
        opened.open(input.path, request.password);
        pageCount = selectablePages(opened);
    } catch (const CPdfException&) {
        return true;
    }
    if (pageCount < 0) {
        return true;
    }
    std::string missing;
    if (input.pages.resolve(pageCount, step.shape.pages, missing)) {
        return true;
    }
    outcome.message =
        missing.empty()
            ? formatMessage(MergeMessages::PageRangeEmpty, input.pages.text().c_str(),
                            input.path.c_str())
            : formatMessage(MergeMessages::PageRangeBeyondFile, input.pages.text().c_str(),
                            missing.c_str(), input.path.c_str(), static_cast<long long>(pageCount));
    return false;
}
