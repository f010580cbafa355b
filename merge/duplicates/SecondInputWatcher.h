// SecondInputWatcher: what a join that rewrites second-input objects asks of
// duplicate detection's one sweep over the second input: it sees the text
// of every object as the sweep reads it (so no object is read once more for
// the join), and then names the objects whose text it rewrites. No written
// object may stand for one of those: its copy is not the same text.
#ifndef CORVEX_MERGE_DUPLICATES_SECONDINPUTWATCHER_H
#define CORVEX_MERGE_DUPLICATES_SECONDINPUTWATCHER_H

#include <cstdint>

class MergeInput;
struct ObjectText;

class SecondInputWatcher
{
public:
    virtual ~SecondInputWatcher();

    // The text of object n as the sweep read it: whole, or, for a stream
    // whose data the comparison does not need, up to its data.
    virtual void watch(int32_t n, const ObjectText& text) = 0;
    // The sweep is over; second may be read for what the texts pointed to.
    virtual void sweepDone(MergeInput& second) = 0;
    // Whether the join rewrites object n's text as it is copied.
    virtual bool rewrites(int32_t n) const = 0;
};

#endif
