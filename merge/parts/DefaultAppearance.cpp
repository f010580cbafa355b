#include "parts/DefaultAppearance.h"

#include <vector>

using namespace ObjectTextScanner;

namespace DefaultAppearance {

bool renameFonts(const std::string& text, const StringTokens::NameLookup& lookup,
                 std::string& renamed)
{
    const uint8_t* data = reinterpret_cast<const uint8_t*>(text.data());
    std::string result;
    size_t cursor = 0;
    bool changed = false;
    Token previous[2];
    int known = 0;
    size_t pos = 0;
    Token token;
    std::string newName;
    while (nextToken(data, text.size(), pos, token, true)) {
        if (known == 2 && previous[0].kind == TokenKind::Name &&
            previous[1].kind == TokenKind::Regular && tokenIs(data, token, "Tf") &&
            lookup(StringTokens::decode(data, previous[0].begin, previous[0].end), newName)) {
            result.append(text, cursor, previous[0].begin - cursor);
            StringTokens::appendToken(result, newName, StringTokens::TokenForm::Name);
            cursor = previous[0].end;
            changed = true;
        }
        previous[0] = previous[1];
        previous[1] = token;
        known = known < 2 ? known + 1 : 2;
    }
    if (!changed) {
        return false;
    }
    result.append(text, cursor, std::string::npos);
    renamed = std::move(result);
    return true;
}

} // namespace DefaultAppearance
