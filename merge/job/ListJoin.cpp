#include "job/ListJoin.h"

#include "CPdfException.h"
#include "FormatMessage.h"
#include "job/InPlaceTarget.h"
#include "job/JobProgress.h"
#include "job/MergeJob.h"
#include "job/MergeRequest.h"
#include "messages/JobConsole.h"
#include "messages/MergeMessages.h"

#include <algorithm>
#include <utility>

ListJoin::ListJoin(const std::string& target, const std::string& password, bool quiet,
                   TargetLock* lock)
    : target(target), password(password), quiet(quiet), lock(lock), output(target, true)
{
}

ListJoin::ListJoin(const std::string& output, const std::string& password, bool quiet,
                   NewOutput form)
    : target(output), password(password), quiet(quiet), lock(nullptr), output(output, false),
      newOutput(true), goesOn(form == NewOutput::WithoutFailingFiles)
{
}

ListJoin::~ListJoin()
{
    if (!finished) {
        discard();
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
        progress->update(ProgressState{inputsDone, inputCount, state.pageCount,
                                       state.output.position()});
    }
}

// A failed file's join is cut off again; then the list is finished, given
// up, or goes on without it.
std::string ListJoin::failed(const std::string& failure)
{
    if (newOutput) {
        // The output's own failures (a write error, a full disk) end any list.
        if (goesOn && !state.output.failed()) {
            try {
                state.output.undoStep();
                return failure;
            } catch (...) {
            }
        }
        discard();
        return failure;
    }
    if (!state.started) {
        // Nothing of the list is joined: the target stays as it was.
        discard();
        return failure;
    }
    try {
        state.output.undoStep();
    } catch (...) {
        discard();
        return failure;
    }
    std::string problem = finish();
    return problem.empty() ? failure : problem;
}

void ListJoin::joinFile(const MergeRequest& request, JobConsole& console, InputReport* report)
{
    if (!opened) {
        if (!newOutput) {
            InPlaceTarget::checkReplaceable(target);
        }
        FileHandle file = output.open();
        opened = true;
        state.output.begin(file.release(), output.path());
        if (compact) {
            state.output.setCompact();
        }
    }
    state.output.beginStep();
    {
        MergeJob job(request, console, state);
        job.reportTo(report);
        if (newOutput && !state.started) {
            job.runListStart();
        } else {
            job.runListStep();
        }
    }
    state.output.endStep();
    updateWrittenInput();
}

// The output so far, as the next join's first input: the entries the join
// placed, their starts in file order after every start before them.
void ListJoin::updateWrittenInput()
{
    std::vector<int32_t> numbers;
    if (!state.started) {
        state.written.openWritten(output.writtenPath(), state.root, state.rootGeneration,
                                  state.info, state.infoGeneration);
        state.duplicates->readWrittenFrom(state.written);
        for (size_t n = 0; n < state.output.count(); ++n) {
            numbers.push_back(static_cast<int32_t>(n));
        }
        state.started = true;
    } else {
        numbers = state.output.stepNumbers();
    }
    std::vector<std::pair<uint64_t, int32_t>> placed;
    for (int32_t n : numbers) {
        const OutputEntry& entry = state.output.entry(n);
        ObjectStreamPlace place = state.output.streamPlace(n);
        if (entry.inUse && place.stream != 0) {
            state.written.setWrittenMember(n, place.stream, place.index);
        } else if (entry.inUse && entry.offset != OutputEntry::NotPlaced) {
            placed.emplace_back(entry.offset, n);
        } else {
            state.written.setWrittenEntry(n, -1, 0, false);
        }
    }
    std::sort(placed.begin(), placed.end());
    for (const auto& object : placed) {
        state.written.setWrittenEntry(object.second, static_cast<int64_t>(object.first),
                                      state.output.entry(object.second).generation, true);
    }
    state.written.writtenUpTo(state.output.position());
    state.written.setPageCount(state.pageCount);
}

std::string ListJoin::finish()
{
    if (finished) {
        return std::string();
    }
    if (!state.started) {
        discard();
        return std::string();
    }
    JobConsole console(quiet);
    try {
        writeFrame();
        // Closed first: an open file cannot be replaced everywhere.
        state.written.close();
        finished = true;
        if (!output.replaceTarget(console, lock)) {
            return console.problem();
        }
    } catch (const CPdfException& error) {
        discard();
        return error.message();
    } catch (...) {
        discard();
        return MergeMessages::UnexpectedException;
    }
    return std::string();
}

void ListJoin::writeFrame()
{
    if (!state.laterKids.empty()) {
        // The root as the list's first join wrote it, with the later roots added.
        ObjectText text;
        int32_t root = state.pageTree.firstRoot();
        if (!state.written.readObjectText(root, text)) {
            throw CPdfException(
                formatMessage(MergeMessages::PageTreeRootUnusable, target.c_str()));
        }
        state.pageTree.writeJoinedRoot(text, state.written, state.laterKids, state.output);
    }
    state.output.finish(state.root, state.rootGeneration, state.info, state.infoGeneration);
}

void ListJoin::discard()
{
    finished = true;
    state.written.close();
    state.output.abandon();
    output.discard();
}
