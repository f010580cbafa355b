// Injected file faults for the tests of this program. The program is linked
// with the C library's fopen, open, fwrite, fflush, fsync, fclose, ftruncate,
// rename and link wrapped (the linker's --wrap), so every call the engine
// makes passes through here: a call goes through unchanged unless a fault is
// armed for it. An armed fault names the operation, a part of the path of
// the file it applies to, and which of the matching calls fails (1 for the
// first); a write that fails writes half of its bytes first, as a disk that
// fills up part way does. A fault may instead run an action right before the
// call, which then goes through (to make an input vanish mid-job, to pause a
// job or to kill it at that point), or kill the process part way through a
// write.
#ifndef CORVEX_TESTS_HARDENING_FILEFAULTS_H
#define CORVEX_TESTS_HARDENING_FILEFAULTS_H

#include <functional>
#include <string>

namespace fileFaults {

enum class Operation
{
    Open,   // fopen
    Create, // open with O_CREAT: a new file made exclusively
    Write,
    Flush,
    Sync, // fsync
    Close,
    Rename,   // rename or link, matched against the new name
    Truncate, // ftruncate
};

// Makes the nth call of operation on a path containing pathPart fail with
// the error number.
void failAt(Operation operation, const std::string& pathPart, int nth, int error);

// Runs action right before the nth call of operation on a path containing pathPart.
void beforeCall(Operation operation, const std::string& pathPart, int nth,
                std::function<void()> action);

// Kills the process (SIGKILL) in the nth write to a path containing
// pathPart, once the first fraction (0 to 1) of its bytes is written.
void killWithin(const std::string& pathPart, int nth, double fraction);

// How many faults or actions have fired since the last arming.
int fired();

void disarm();

// Disarms on every way out of a test.
class Armed
{
public:
    Armed() = default;
    ~Armed() { disarm(); }
    Armed(const Armed&) = delete;
    Armed& operator=(const Armed&) = delete;
};

} // namespace fileFaults

#endif
