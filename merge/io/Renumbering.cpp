#include "io/Renumbering.h"

#include <cstddef>

Renumbering::Renumbering(int32_t firstCount, int32_t secondCount)
    : replacements(static_cast<size_t>(secondCount)), numberShift(firstCount - 1),
      count(secondCount)
{
    for (int32_t n = 0; n < secondCount; ++n) {
        replacements[n].target = n;
    }
}

int32_t Renumbering::shiftSecondNumber(int32_t m) const
{
    // A reference outside the second input's table names no object. A
    // negative number shifted, or a large one wrapped round past the largest
    // object number, could name one of the first input's objects; such a
    // number becomes the largest object number instead, which names none.
    int64_t shifted = int64_t(m) + numberShift;
    return m < 0 || shifted > INT32_MAX ? INT32_MAX : static_cast<int32_t>(shifted);
}

int32_t Renumbering::mapSecondNumber(int32_t m) const
{
    if (m < 0 || m >= count) {
        return shiftSecondNumber(m);
    }
    const ObjectReplacement& replacement = replacements[m];
    if (replacement.target == m && !replacement.replaced) {
        return m + numberShift;
    }
    return replacement.target;
}
