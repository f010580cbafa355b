// ListJoin: the files of a list appended to one target in a single pass.
// Appending them one at a time reads and writes the output again for each
// file, a cost that grows with the square of the list; here each file is
// read once and its objects written once into one output (JoinedOutput),
// and what every file's join changes (the pages root, the outline root,
// the catalog and the joined names, form and labels) is written once, after
// the last file. So the output holds the pages, outlines and document parts
// the file-by-file join gives, in another object order.
//
// The output is an update of the target, written after its bytes, when the
// target takes one (UpdateTarget::openTarget); else a new file beside it
// that replaces it when the list ends (OutputTarget). A file that fails ends
// the list: what its join wrote is cut off again and the files before it
// are finished into the target, as the file-by-file join leaves it; when
// the list's first file fails, the target stays as it was, byte for byte.
// A list killed part way leaves the target as it was: an update's bytes are
// named by no section yet, a new file has not replaced it.
//
// A list may also make a new output of its files (the many inputs of the
// command line): its first file then starts the output, written alone, and
// each later file is joined to the output so far as above. Such a list is
// written whole or not at all: a file that fails ends it with nothing
// written, unless the list goes on without the files that fail (each one's
// join is cut off again, as if it had not been asked for).
#ifndef CORVEX_MERGE_JOB_LISTJOIN_H
#define CORVEX_MERGE_JOB_LISTJOIN_H

#include "job/JoinedOutput.h"
#include "job/MergeRequest.h"
#include "job/OutputTarget.h"
#include "job/UpdateTarget.h"
#include "parts/InputShape.h"

#include <memory>
#include <string>

class JobConsole;
class JobProgress;
class TargetLock;
struct InputReport;

class ListJoin
{
public:
    // target must exist (a missing one is made by the list's first file,
    // copied as the file-by-file join does). rewrite: the target rewritten
    // whole even where it takes an update. lock: the target's, held by the
    // caller for the whole list; it holds on to the file that replaces it.
    ListJoin(const std::string& target, const std::string& password, bool quiet, bool rewrite,
             TargetLock* lock);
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
    ListJoin& operator=(const ListJoin&) = delete;
    // Every file's join writes a compact output (MergeRequest::compact),
    // which an in-place target takes as a whole rewrite; set before the
    // first file.
    void setCompact(bool value) { compact = value; }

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
    // After the last file: what the joins change and the cross-reference
    // written, the target updated or replaced. "" when done, else the
    // problem's text.
    std::string finish();

private:
    void start();
    void joinFile(const MergeRequest& request, JobConsole& console, InputReport* report);
    std::string failed(const std::string& failure);
    void tellProgress();
    void discard(JobConsole& console);

    std::string target;
    std::string password;
    bool quiet;
    bool rewrite = false;
    bool compact = false;
    bool newOutput = false;
    bool goesOn = false; // without the files that fail
    TargetLock* lock;
    UpdateTarget update;
    OutputTarget output;
    std::unique_ptr<JoinedOutput> joined; // made with the first file
    bool finished = false;
    JobProgress* progress = nullptr;
    size_t inputCount = 0;
    size_t inputsDone = 0;
};

#endif
