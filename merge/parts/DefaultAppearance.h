// DefaultAppearance: the font a form's default appearance text names
// ("/Helv 12 Tf 0 g" in /DA), renamed where the join of the forms' default
// resources gave a second-input font a new name, so that the text still
// names the font it named in its own document.
#ifndef CORVEX_MERGE_PARTS_DEFAULTAPPEARANCE_H
#define CORVEX_MERGE_PARTS_DEFAULTAPPEARANCE_H

#include "text/StringTokens.h"

#include <string>

namespace DefaultAppearance {

// text: the bytes of a /DA string. Sets renamed to them with every font
// name that lookup renames (a name followed by a size and "Tf") written
// anew; false, leaving renamed alone, when none is renamed.
bool renameFonts(const std::string& text, const StringTokens::NameLookup& lookup,
                 std::string& renamed);

} // namespace DefaultAppearance

#endif
