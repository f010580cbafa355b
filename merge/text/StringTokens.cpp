#include "text/StringTokens.h"

#include "TokenSyntax.h"

using namespace ObjectTextScanner;

namespace StringTokens {

namespace {
// The UTF-16BE byte order mark that starts a text string written in UTF-16.
constexpr uint8_t ByteOrderMarkHigh = 0xFE;
constexpr uint8_t ByteOrderMarkLow = 0xFF;
} // namespace

bool isNameOrString(TokenKind kind)
{
    return kind == TokenKind::Name || kind == TokenKind::String;
}

TokenForm formOf(const uint8_t* text, size_t begin, TokenKind kind)
{
    if (kind == TokenKind::Name) {
        return TokenForm::Name;
    }
    return text[begin] == '<' ? TokenForm::Hex : TokenForm::Literal;
}

std::string decode(const uint8_t* text, size_t begin, size_t end)
{
    return end > begin ? TokenSyntax::decodeToken(text + begin, end - begin) : std::string();
}

void appendToken(std::string& out, const std::string& bytes, TokenForm form)
{
    switch (form) {
    case TokenForm::Name:
        TokenSyntax::appendName(out, bytes);
        break;
    case TokenForm::Hex:
        TokenSyntax::appendHexString(out, bytes);
        break;
    case TokenForm::Literal:
        TokenSyntax::appendLiteralString(out, bytes);
        break;
    }
}

std::string withSuffix(const std::string& base, int32_t number)
{
    std::string suffix = "-" + std::to_string(number);
    bool utf16 = base.size() >= 2 && static_cast<uint8_t>(base[0]) == ByteOrderMarkHigh &&
                 static_cast<uint8_t>(base[1]) == ByteOrderMarkLow;
    if (!utf16) {
        return base + suffix;
    }
    std::string text = base;
    if (text.size() % 2 != 0) {
        text += '\0'; // an odd UTF-16 text is completed before the suffix follows
    }
    for (char c : suffix) {
        text += '\0';
        text += c;
    }
    return text;
}

} // namespace StringTokens
