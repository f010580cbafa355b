// JoinedText: the text of an object the join makes (the joined form, a
// names dictionary), put together from both inputs' values before the
// second input's numbers are final: each piece is kept with the input it
// comes from and written as that input's values are (writeValueFrom).
#ifndef CORVEX_MERGE_PARTS_JOINEDTEXT_H
#define CORVEX_MERGE_PARTS_JOINEDTEXT_H

#include "io/RenumberedCopy.h"

#include <string>
#include <string_view>
#include <vector>

class JoinedText
{
public:
    // Text of the join's own (keys, brackets) or of the first input.
    void append(std::string_view text) { appendFrom(InputSide::First, text); }
    void appendFrom(InputSide side, std::string_view text);
    // A second-input value with edits made in it (positions from its first byte).
    void appendEdited(std::string_view text, const TextEdits& edits);

    void write(const Renumbering& numbering, MergeOutput& output) const;

private:
    struct Piece
    {
        InputSide side;
        std::string text;
        TextEdits edits;
    };
    std::vector<Piece> pieces;
};

#endif
