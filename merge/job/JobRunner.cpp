#include "job/JobRunner.h"

#include "CPdfException.h"
#include "FileSystem.h"
#include "FormatMessage.h"
#include "TargetLock.h"
#include "Utf8Paths.h"
#include "job/ListFile.h"
#include "job/ListJoin.h"
#include "job/PairJoin.h"
#include "messages/MergeMessages.h"

#include <cerrno>
#include <memory>

namespace {
// The prefix by which an output argument may be marked; an argument that
// starts with '-' must carry it.
constexpr char OutputOption[] = "-o";
constexpr size_t OutputOptionLength = sizeof OutputOption - 1;

// Whether an in-place target is there to append to; as for one file, only a
// target that does not exist is made by a copy.
bool exists(const std::string& target)
{
    errno = 0;
    FileHandle probe(Utf8Paths::openFile(target, "rb"));
    return probe || errno != ENOENT;
}
} // namespace

std::string JobRunner::getCorvexFile(const std::string& first, const std::string& second,
                                     const std::string& output)
{
    if (ListFile::isListFile(first)) {
        // A second input beside a list would be dropped or joined in a way
        // the caller may not mean: it is refused, and nothing is written.
        if (!second.empty()) {
            return formatMessage(MergeMessages::ListWithSecondInput, second.c_str());
        }
        return appendList(first, output);
    }
    std::string outputPath = output;
    if (!output.empty() && output[0] == '-') {
        if (output.compare(0, OutputOptionLength, OutputOption) != 0) {
            return MergeMessages::WrongOutputArgument;
        }
        outputPath = output.substr(OutputOptionLength);
    }
    return appendPair(MergeRequest::twoInputs(first, second, outputPath));
}

std::string JobRunner::getCorvexToFile(const std::string& input, const std::string& target)
{
    if (ListFile::isListFile(input)) {
        return appendList(input, target);
    }
    TargetLock lock(target);
    return appendPair(MergeRequest::inPlace(input, target), &lock);
}

// One job, guarded: "" when it completed, otherwise the failure's text. The
// job owns its files, so they are closed however it ends.
std::string JobRunner::appendPair(MergeRequest request, TargetLock* lock)
{
    request.password = password;
    request.compact = compact;
    request.rewrite = rewrite;
    try {
        PairJoin merger(quiet);
        if (!merger.appendFiles(request, lock)) {
            return merger.problem();
        }
        return std::string();
    } catch (const CPdfException& failure) {
        return failure.message();
    } catch (...) {
        return MergeMessages::UnexpectedException;
    }
}

// Every line of the list is appended in place to target, in turn, in one
// pass (ListJoin); the first failure stops the list and is the result. Two
// lines take the file-by-file join instead: the first one when target does
// not exist (it is copied), and one that names target itself, which must
// join the output so far. The target is locked for the whole list: another
// job on it waits for the list to end.
std::string JobRunner::appendList(const std::string& list, const std::string& target)
{
    ListFile listFile(list);
    if (!listFile.isOpen()) {
        return formatMessage(MergeMessages::ListOpenError, list.c_str());
    }
    TargetLock lock(target);
    std::unique_ptr<ListJoin> join;
    std::string line;
    bool first = true;
    while (listFile.readLine(line)) {
        bool pairwise = (first && !exists(target)) || FileSystem::sameFile(line.c_str(), target.c_str());
        first = false;
        std::string message;
        if (pairwise) {
            if (join) {
                message = join->finish();
                join.reset();
            }
            if (message.empty()) {
                message = appendPair(MergeRequest::inPlace(line, target), &lock);
            }
        } else {
            if (!join) {
                join = std::make_unique<ListJoin>(target, password, quiet, rewrite, &lock);
                join->setCompact(compact);
            }
            message = join->append(line);
        }
        if (!message.empty()) {
            return message;
        }
    }
    return join ? join->finish() : std::string();
}

JoinOutcome JobRunner::joinInputs(const JoinRequest& request)
{
    try {
        return InputsJoin(request).run();
    } catch (const CPdfException& failure) {
        JoinOutcome outcome;
        outcome.status = JoinOutcome::Status::Failed;
        outcome.message = failure.message();
        return outcome;
    } catch (...) {
        JoinOutcome outcome;
        outcome.status = JoinOutcome::Status::Failed;
        outcome.message = MergeMessages::UnexpectedException;
        return outcome;
    }
}
