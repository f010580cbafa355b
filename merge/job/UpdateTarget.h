// UpdateTarget: an in-place target that takes the join as an update written
// after its bytes (MergeOutput::beginUpdate), which stay as they are. A job
// that fails cuts the target back to the length it had, so that it is byte
// for byte as it was. A job killed part way leaves its bytes after the
// target's, named by no section yet: the target's newest section is still
// its own, and a reader that looks for the last one from the end of the
// file and does not find it there rebuilds the table from the objects, the
// update's last: its catalog, the last of them, is written once all it
// reaches stands before it.
#ifndef CORVEX_MERGE_JOB_UPDATETARGET_H
#define CORVEX_MERGE_JOB_UPDATETARGET_H

#include "FileHandle.h"
#include "io/MergeOutput.h"

#include <cstdint>
#include <string>

class MergeInput;

class UpdateTarget
{
public:
    // Opens the file at path into target as an update's first input and
    // tells whether it takes an update: false, with target closed, for a
    // file whose cross-reference data needed repair (or whose objects that
    // an update reads do not hold up), an encrypted file, and one whose
    // newest section cannot be continued. An encrypted target would need
    // every object of the update encrypted with its key; the rewrite writes
    // it decrypted, as it always has.
    static bool openTarget(MergeInput& target, const std::string& path,
                           const std::string& password);
    // What an update of the opened target goes on from.
    static UpdateBase baseOf(MergeInput& target);

    explicit UpdateTarget(const std::string& target) : target(target) {}
    // Cuts back what an update left unfinished (see cutBack).
    ~UpdateTarget();
    UpdateTarget(const UpdateTarget&) = delete;
    UpdateTarget& operator=(const UpdateTarget&) = delete;

    // Opens the target to write after its first length bytes (its size when
    // the join read it); throws CPdfException with the output's open
    // message when it cannot be written.
    FileHandle open(uint64_t length);
    const std::string& path() const { return target; }

    // The update is complete: the target keeps it.
    void keep() { kept = true; }
    // Cuts the target back to its length before the update and hands that to
    // the disk, unless it was kept or never opened: 0, or the C library's
    // error number (the update's bytes may then still follow the target's).
    int cutBack();

private:
    std::string target;
    uint64_t originalLength = 0;
    bool opened = false;
    bool kept = false;
};

#endif
