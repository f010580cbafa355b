#include "job/ListJoin.h"

#include "CPdfException.h"
#include "FormatMessage.h"
#include "job/InPlaceTarget.h"
#include "job/JobProgress.h"
#include "job/MergeJob.h"
#include "messages/JobConsole.h"
#include "messages/MergeMessages.h"

ListJoin::ListJoin(const std::string& target, const std::string& password, bool quiet,
                   bool rewrite, TargetLock* lock)
    : target(target), password(password), quiet(quiet), rewrite(rewrite), lock(lock),
      update(target), output(target, true)
{
}

ListJoin::ListJoin(const std::string& output, const std::string& password, bool quiet,
                   NewOutput form)
    : target(output), password(password), quiet(quiet), newOutput(true),
      goesOn(form == NewOutput::WithoutFailingFiles), lock(nullptr), update(output),
      output(output, false)
{
}

ListJoin::~ListJoin()
{
    if (!finished) {
        JobConsole console(quiet);
        discard(console);
    }
}

std::string ListJoin::append(const std::string& input)
{
    return append(input, InputShape(), nullptr);
}

std::string ListJoin::append(const std::string& input, const InputShape& shape,
                             InputReport* report)
{
    JobConsole console(quiet);
    if (progress != nullptr) {
        console.setTicker([this] { tellProgress(); });
    }
    MergeRequest request = MergeRequest::inPlace(input, target);
    request.password = password;
    request.shape = shape;
    request.compact = compact;
    std::string failure;
    try {
        joinFile(request, console, report);
    } catch (const CPdfException& error) {
        failure = error.message();
    } catch (...) {
        failure = MergeMessages::UnexpectedException;
    }
    ++inputsDone;
    tellProgress();
    if (failure.empty()) {
        console.printProgress(MergeMessages::Done);
        return failure;
    }
    return failed(failure);
}

void ListJoin::setProgress(JobProgress* listener, size_t inputs)
{
    progress = listener;
    inputCount = inputs;
}

void ListJoin::tellProgress()
{
    if (progress != nullptr) {
        progress->update(ProgressState{inputsDone, inputCount, joined ? joined->pageCount() : 0,
                                       joined ? joined->output().position() : 0});
    }
}

// A failed file's join is cut off again; then the list is finished, given
// up, or goes on without it.
std::string ListJoin::failed(const std::string& failure)
{
    JobConsole console(quiet);
    if (newOutput) {
        // The output's own failures (a write error, a full disk) end any list.
        if (goesOn && joined && !joined->output().failed()) {
            try {
                joined->output().undoStep();
                if (joined->started()) {
                    joined->parts().dropPending();
                } else {
                    joined->restart();
                }
                return failure;
            } catch (...) {
            }
        }
        discard(console);
        return failure;
    }
    if (!joined || !joined->started()) {
        // Nothing of the list is joined: the target stays as it was.
        discard(console);
        return failure;
    }
    try {
        joined->output().undoStep();
        joined->parts().dropPending();
    } catch (...) {
        discard(console);
        return failure;
    }
    std::string problem = finish();
    return problem.empty() ? failure : problem;
}

// The list's output, made with its first file: an update of the target
// where it takes one, else the new file that is to replace it (or, for a
// new output, the file that becomes it).
void ListJoin::start()
{
    joined = std::make_unique<JoinedOutput>();
    if (!newOutput) {
        InPlaceTarget::checkWritable(target);
        MergeInput& first = joined->firstInput();
        // A compact output is a new file: an update keeps the target's form.
        if (!rewrite && !compact && UpdateTarget::openTarget(first, target, password)) {
            FileHandle file = update.open(first.fileSize());
            joined->beginUpdate(file.release(), target);
            return;
        }
        InPlaceTarget::checkReplaceable(target);
    }
    FileHandle file = output.open();
    joined->beginNewFile(file.release(), output.path(), output.writtenPath());
    if (compact) {
        joined->output().setCompact();
    }
    if (!newOutput) {
        joined->firstInput().open(target, password);
    }
}

void ListJoin::joinFile(const MergeRequest& request, JobConsole& console, InputReport* report)
{
    if (!joined) {
        start();
    }
    joined->output().beginStep();
    MergeJob job(request, console, *joined);
    job.reportTo(report);
    ListStep step = newOutput && !joined->started() ? job.runListStart() : job.runListStep();
    job.close();
    joined->add(step);
}

std::string ListJoin::finish()
{
    if (finished) {
        return std::string();
    }
    JobConsole console(quiet);
    if (!joined || !joined->started()) {
        discard(console);
        return std::string();
    }
    try {
        // Closed first: an open file cannot be replaced everywhere.
        joined->finish();
        finished = true;
        if (joined->isUpdate()) {
            update.keep();
        } else if (!output.replaceTarget(console, lock)) {
            return console.problem();
        }
    } catch (const CPdfException& error) {
        discard(console);
        return error.message();
    } catch (...) {
        discard(console);
        return MergeMessages::UnexpectedException;
    }
    return std::string();
}

void ListJoin::discard(JobConsole& console)
{
    finished = true;
    if (joined) {
        joined->close();
    }
    int error = update.cutBack();
    if (error != 0) {
        console.print(formatMessage(MergeMessages::CutBackError, target.c_str(), error));
    }
    output.discard();
}
