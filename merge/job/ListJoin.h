// ListJoin: the files of a list appended to one target in a single pass.
// Appending them one at a time reads and rewrites the whole output for each
// file, a cost that grows with the square of the list; here each file is
// read once and each of its objects written once, into one temporary output
// that replaces the target when the list ends. Only the objects that a later
// file's join changes (the catalog, outline items, the joined document parts
// and the first pages root) are written again.
//
// Each file's join is the pairwise in-place join (MergeJob::runListStep),
// with the output so far as its first input: what the pairwise join would
// write again unchanged stands written already, the objects it changes are
// written again (the later copy is the one the table names), duplicates are
// looked for among everything written before, and the first pages root,
// which the list's first join writes with its file's root as the last kid,
// is written again after the last file with the roots of all the later
// files. So the
// output holds the pages, outlines and document parts the file-by-file join
// gives, in another object order.
//
// A file that fails ends the list: what its join wrote is cut off again and
// the files before it are finished into the target, as the file-by-file join
// leaves it; when the list's first file fails, the target stays untouched.
// The output is a new file beside the target (OutputTarget), so that a list
// killed part way leaves the target as it was.
//
// A list may also make a new output of its files (the many inputs of the
// command line): its first file then starts the output, written alone, and
// each later file is joined to the output so far as above. Such a list is
// written whole or not at all: a file that fails ends it with nothing
// written, unless the list goes on without the files that fail (each one's
// join is cut off again, as if it had not been asked for).
#ifndef CORVEX_MERGE_JOB_LISTJOIN_H
#define CORVEX_MERGE_JOB_LISTJOIN_H

#include "job/ListJoinState.h"
#include "job/MergeRequest.h"
#include "job/OutputTarget.h"
#include "parts/InputShape.h"

#include <string>

class JobConsole;
class JobProgress;
class TargetLock;
struct InputReport;

class ListJoin
{
public:
    // target must exist (a missing one is made by the list's first file,
    // copied as the file-by-file join does). lock: the target's, held by the
    // caller for the whole list; it holds on to the file that replaces it.
    ListJoin(const std::string& target, const std::string& password, bool quiet, TargetLock* lock);
    // A list whose first file starts a new output, which replaces output
    // (if there is one) when the list is finished.
    enum class NewOutput
    {
        WholeOrNothing,
        WithoutFailingFiles,
    };
    ListJoin(const std::string& output, const std::string& password, bool quiet,
             NewOutput form);
    ~ListJoin();
    ListJoin(const ListJoin&) = delete;
    // Every file's join writes a compact output (MergeRequest::compact); set
    // before the first file.
    void setCompact(bool value) { compact = value; }
    ListJoin& operator=(const ListJoin&) = delete;

    // Appends input after the files before: "" when it is joined; otherwise
    // the failure's text, and the list is finished (see above).
    std::string append(const std::string& input);
    // The same with the input taken as shape asks, what was done to it told
    // in report (when not null).
    std::string append(const std::string& input, const InputShape& shape, InputReport* report);
    // After a failed append: whether the list went on without the file.
    bool wentOn() const { return !finished; }
    // Tells progress (when not null) of each file's join; inputs: all the
    // files the list is to join.
    void setProgress(JobProgress* listener, size_t inputs);
    // After the last file: the pages root and the frame written, the target
    // replaced. "" when done, else the problem's text.
    std::string finish();

private:
    void joinFile(const MergeRequest& request, JobConsole& console, InputReport* report);
    std::string failed(const std::string& failure);
    void tellProgress();
    void updateWrittenInput();
    void writeFrame();
    void discard();

    std::string target;
    std::string password;
    bool quiet;
    TargetLock* lock;
    OutputTarget output;
    bool opened = false; // the output is made
    bool compact = false;
    bool finished = false;
    bool newOutput = false;
    bool goesOn = false; // without the files that fail
    JobProgress* progress = nullptr;
    size_t inputCount = 0;
    size_t inputsDone = 0;
    ListJoinState state;
};

#endif
