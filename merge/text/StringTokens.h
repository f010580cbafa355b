// StringTokens: the name and string tokens of raw object text, as the joins
// use them. The joins compare destination, attachment and field names by the
// bytes they stand for, whatever form the file wrote them in (a name or a
// string, literal or hexadecimal, with escapes), and write a renamed one back
// in the form it had. The bytes and the tokens are TokenSyntax's, the same
// as the reader's lexer gives and takes.
#ifndef CORVEX_MERGE_TEXT_STRINGTOKENS_H
#define CORVEX_MERGE_TEXT_STRINGTOKENS_H

#include "text/ObjectTextScanner.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace StringTokens {

// The new name a join gives a second-input name (its bytes); false when
// the name keeps its own.
using NameLookup = std::function<bool(std::string_view name, std::string& newName)>;

// The form a token was written in, kept when it is written again renamed.
enum class TokenForm
{
    Name,    // /Name with #xx escapes
    Literal, // (string) with backslash escapes
    Hex,     // <hex string>
};

// Whether the token is a name or a string, and so can name something.
bool isNameOrString(ObjectTextScanner::TokenKind kind);
TokenForm formOf(const uint8_t* text, size_t begin, ObjectTextScanner::TokenKind kind);

// The bytes of the name or string token text[begin, end).
std::string decode(const uint8_t* text, size_t begin, size_t end);

// Appends bytes written as a token of the given form.
void appendToken(std::string& out, const std::string& bytes, TokenForm form);

// base followed by "-" and number, written in the encoding of base: a text
// string that starts with the UTF-16 byte order mark gets its suffix in
// UTF-16BE, so that it stays readable text.
std::string withSuffix(const std::string& base, int32_t number);

// The first of withSuffix(base, 2), withSuffix(base, 3), ... that isUsed
// refuses. Each candidate decomposes into its base and number in one way
// only, so renaming many names costs no more probes in all than there are
// names in use.
template <typename IsUsed> std::string freshName(const std::string& base, IsUsed isUsed)
{
    for (int32_t number = 2;; ++number) {
        std::string candidate = withSuffix(base, number);
        if (!isUsed(candidate)) {
            return candidate;
        }
    }
}

} // namespace StringTokens

#endif
