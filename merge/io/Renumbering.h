// Renumbering: the output number of every object of the second input. Its
// objects follow the first input's, shifted past them, unless duplicate
// detection found that an object repeats one already written: then every
// reference to it names that object instead.
#ifndef CORVEX_MERGE_IO_RENUMBERING_H
#define CORVEX_MERGE_IO_RENUMBERING_H

#include <cstdint>
#include <vector>

// Whether a second-input object stands replaced by an object already written.
struct ObjectReplacement
{
    int32_t target = 0;    // output number that stands for it; its own while not replaced
    bool replaced = false; // also while it is under examination
};

class Renumbering
{
public:
    // firstCount and secondCount: the sizes of the inputs' tables.
    Renumbering(int32_t firstCount, int32_t secondCount);

    int32_t shift() const { return numberShift; }
    int32_t secondCount() const { return count; }
    // Output number of second-input object m, shifted only.
    int32_t shiftSecondNumber(int32_t m) const;
    // Output number of a reference to second-input object m: its replacement's
    // when it is replaced.
    int32_t mapSecondNumber(int32_t m) const;
    bool isReplaced(int32_t n) const { return replacements[n].replaced; }

    std::vector<ObjectReplacement> replacements; // by second-input number

private:
    int32_t numberShift;
    int32_t count;
};

#endif
