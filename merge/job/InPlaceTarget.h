// InPlaceTarget: what an in-place append does with its target before and
// instead of the join, whether one file or a whole list is appended. The
// join is written after the target's bytes as an update (UpdateTarget), or
// to a new file beside the target that then replaces it (OutputTarget); a
// target that cannot be written so without changing what the user has is
// refused first, and a target that does not exist yet becomes a copy of the
// input, made the same way.
#ifndef CORVEX_MERGE_JOB_INPLACETARGET_H
#define CORVEX_MERGE_JOB_INPLACETARGET_H

#include <string>

class JobConsole;
class TargetLock;

namespace InPlaceTarget {
// Throws CPdfException when the existing target may not be written: a
// read-only file (one the user may not write). Nothing is written then.
void checkWritable(const std::string& target);
// The same when it may not be replaced: also for one with other hard links,
// which would keep the old content while the target's name got the new one.
void checkReplaceable(const std::string& target);

// Copies source to destination, which does not exist: the copy is made
// beside it and renamed into place once complete (lock, when given, holds
// on), so a copy that fails or is killed leaves no destination. A failure is
// reported on console and gives false.
bool copyFile(JobConsole& console, TargetLock* lock, const std::string& destination,
              const std::string& source);
} // namespace InPlaceTarget

#endif
