// Writing a second-input object: its number and every reference before its
// stream data shifted past the first input's numbers (or mapped to the object
// that stands for it), a /Parent put in where the page tree join wants one,
// and the edits the joins of the document parts make (a renamed name).
#ifndef CORVEX_MERGE_RENUMBEREDCOPY_H
#define CORVEX_MERGE_RENUMBEREDCOPY_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class MergeOutput;
class Renumbering;
struct ObjectText;
struct ParentLink;

// One change of a second-input object's text as it is copied: its bytes
// [begin, end) give way to replacement (begin == end: an insertion).
struct TextEdit
{
    size_t begin = 0;
    size_t end = 0;
    std::string replacement;
};
// In text order, none overlapping another.
using TextEdits = std::vector<TextEdit>;

// Writes second-input object n (text as read) and places its output entry.
// References inside an edited range are the edit's to write.
void copyRenumbered(const ObjectText& text, int32_t n, const Renumbering& numbering,
                    const ParentLink& parent, MergeOutput& output,
                    const TextEdits* edits = nullptr);

// Writes a value cut out of a second-input object's text (no stream data)
// with its references mapped alike, and the edits made in it (their
// positions counted from the value's first byte).
void writeRenumberedValue(std::string_view value, const Renumbering& numbering, MergeOutput& output,
                          const TextEdits* edits = nullptr);

// Which input a value cut out of its text comes from.
enum class InputSide
{
    First,  // its references are the output's already: written as it is
    Second, // written renumbered (writeRenumberedValue)
};
void writeValueFrom(InputSide side, std::string_view value, const Renumbering& numbering,
                    MergeOutput& output);

#endif
