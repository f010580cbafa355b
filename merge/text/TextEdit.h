// TextEdit: one change of an object's text as it is copied, made by the
// joins that rename something in a second-input object.
#ifndef CORVEX_MERGE_TEXT_TEXTEDIT_H
#define CORVEX_MERGE_TEXT_TEXTEDIT_H

#include <cstddef>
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

#endif
