// Writing a second-input object: its number and every reference before its
// stream data shifted past the first input's numbers (or mapped to the object
// that stands for it), a /Parent put in where the page tree join wants one,
// and the edits the joins of the document parts make (a renamed name).
#ifndef CORVEX_MERGE_IO_RENUMBEREDCOPY_H
#define CORVEX_MERGE_IO_RENUMBEREDCOPY_H

#include "io/InputSide.h"
#include "text/TextEdit.h"

#include <cstdint>
#include <string>
#include <string_view>

class MergeOutput;
class Renumbering;
struct ObjectText;
struct ParentLink;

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

// The text writeRenumberedValue writes, as a string: a second-input value
// kept beyond its join (a list's parts, written once after its last file).
std::string renumberedValue(std::string_view value, const Renumbering& numbering,
                            const TextEdits* edits = nullptr);

// A value cut out of either input's text, written as that input's values are.
void writeValueFrom(InputSide side, std::string_view value, const Renumbering& numbering,
                    MergeOutput& output);

#endif
