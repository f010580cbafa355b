// OutputTarget: the file a join writes and how it takes the place of the
// file the caller named, in both forms of a join. A target that exists as a
// plain file, or does not exist yet, is never written in place: the join
// goes to a new file beside it (FileReplacement), which replaces it in one
// step once the join is complete, so that a join that fails or is killed
// leaves the target as it was. A two-input join's OUTPUT that is a device or
// a pipe (/dev/null, a terminal) is written directly: nothing could take its
// place, and there is nothing to lose.
#ifndef CORVEX_MERGE_JOB_OUTPUTTARGET_H
#define CORVEX_MERGE_JOB_OUTPUTTARGET_H

#include "FileHandle.h"
#include "FileReplacement.h"

#include <string>

class JobConsole;
class TargetLock;

class OutputTarget
{
public:
    // inPlace: target is an in-place append's target, which exists and may
    // be replaced (InPlaceTarget::checkReplaceable); else a two-input join's OUTPUT.
    OutputTarget(const std::string& target, bool inPlace) : target(target), inPlace(inPlace) {}

    // Makes the file the join writes and opens it; throws CPdfException when
    // it cannot be made: for an in-place target the temporary file's
    // message, for an OUTPUT the output's (which also refuses a read-only
    // or hard-linked OUTPUT).
    FileHandle open();
    // The name the join's writes are reported under: the temporary file of
    // an in-place target, else OUTPUT (the name the caller knows).
    const std::string& path() const { return reportedPath; }
    // The temporary file's path ("" when the output is written directly).
    const std::string& writtenPath() const { return replacement.path(); }

    // Once the join is written and its file closed: the file is flushed to
    // the disk and replaces the target; lock, when given, holds on. A failed
    // flush throws as a write error; a failed replacement is printed on
    // console and gives false. Either way the target is as it was and the
    // temporary file removed.
    bool replaceTarget(JobConsole& console, TargetLock* lock);
    // Removes the temporary file (also done when the object goes).
    void discard() { replacement.discard(); }

private:
    FileHandle openOutput();
    // The new file beside the target, opened; when it cannot be made, throws
    // failure (a format) with the temporary file's name or the target's.
    FileHandle openReplacement(const char* failure, bool namingTheTemporary);

    std::string target;
    bool inPlace;
    std::string reportedPath;
    FileReplacement replacement;
};

#endif
