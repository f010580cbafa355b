// InPlaceTarget: what an in-place append does with its target, whether one
// file or a whole list is appended: the join is written to a temporary file
// made in the current folder, which then replaces the target in one step; a
// target that does not exist yet becomes a copy of the input instead.
#ifndef CORVEX_MERGE_JOB_INPLACETARGET_H
#define CORVEX_MERGE_JOB_INPLACETARGET_H

#include "FileHandle.h"

#include <string>

class JobConsole;

namespace InPlaceTarget {
// The temporary file, made in the current folder (name gets its path);
// throws when none can be made.
FileHandle makeTemporary(std::string& name);

// Replaces target by the temporary file in one step; a failure is reported
// on console and gives false.
bool replaceWithTemporary(JobConsole& console, const std::string& target,
                          const std::string& temporary);

// Copies source to destination, which does not exist yet; a failure is
// reported on console and gives false.
bool copyFile(JobConsole& console, const std::string& destination, const std::string& source);
} // namespace InPlaceTarget

#endif
