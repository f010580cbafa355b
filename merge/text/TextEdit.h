// TextEdit: one change of an object's text as it is copied, made by the
// joins that rename something in a second-input object.
#ifndef CORVEX_MERGE_TEXT_TEXTEDIT_H
#define CORVEX_MERGE_TEXT_TEXTEDIT_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Its bytes [begin, end) give way to replacement (begin == end: an insertion).
struct TextEdit
{
    size_t begin = 0;
    size_t end = 0;
    std::string replacement;
};
// In text order, none overlapping another.
using TextEdits = std::vector<TextEdit>;

// Edits in text order; of two at one place, an insertion comes first.
inline bool textOrder(const TextEdit& a, const TextEdit& b)
{
    return a.begin != b.begin ? a.begin < b.begin : a.end < b.end;
}

// text with the edits made, in text order (sorted here first); one that overlaps
// an earlier one is left out: it lies in bytes removed.
std::string editedText(const std::string& text, TextEdits& edits);

#endif
