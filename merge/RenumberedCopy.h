// Writing a second-input object: its number and every reference before its
// stream data shifted past the first input's numbers (or mapped to the object
// that stands for it), and a /Parent put in where the page tree join wants one.
#ifndef CORVEX_MERGE_RENUMBEREDCOPY_H
#define CORVEX_MERGE_RENUMBEREDCOPY_H

#include <cstdint>

class MergeOutput;
class Renumbering;
struct ObjectText;
struct ParentLink;

// Writes second-input object n (text as read) and places its output entry.
void copyRenumbered(const ObjectText& text, int32_t n, const Renumbering& numbering,
                    const ParentLink& parent, MergeOutput& output);

#endif
