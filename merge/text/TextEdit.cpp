#include "text/TextEdit.h"

#include <algorithm>

std::string editedText(const std::string& text, TextEdits& edits)
{
    std::stable_sort(edits.begin(), edits.end(), textOrder);
    std::string out;
    out.reserve(text.size());
    size_t cursor = 0;
    for (const TextEdit& edit : edits) {
        if (edit.begin < cursor) {
            continue;
        }
        out.append(text, cursor, edit.begin - cursor);
        out += edit.replacement;
        cursor = edit.end;
    }
    out.append(text, cursor, std::string::npos);
    return out;
}
