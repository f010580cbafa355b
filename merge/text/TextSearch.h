// The pattern search in a piece of text that the merge's scans share.
#ifndef CORVEX_MERGE_TEXT_TEXTSEARCH_H
#define CORVEX_MERGE_TEXT_TEXTSEARCH_H

#include <cstddef>
#include <cstdint>

// The index of the last byte of the first occurrence of pattern lying wholly
// within text[start, end); 0 when there is none.
size_t findInText(const uint8_t* text, size_t start, size_t end, const char* pattern);

#endif
