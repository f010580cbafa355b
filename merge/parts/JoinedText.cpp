#include "parts/JoinedText.h"

#include "io/MergeOutput.h"

void JoinedText::appendFrom(InputSide side, std::string_view text)
{
    // The join's own text runs together; second-input values stay whole
    // pieces, so that no reference is read across two of them.
    if (side == InputSide::First && !pieces.empty() && pieces.back().side == side) {
        pieces.back().text.append(text.data(), text.size());
        return;
    }
    pieces.push_back(Piece{side, std::string(text), TextEdits()});
}

void JoinedText::appendEdited(std::string_view text, const TextEdits& edits)
{
    pieces.push_back(Piece{InputSide::Second, std::string(text), edits});
}

void JoinedText::write(const Renumbering& numbering, MergeOutput& output) const
{
    for (const Piece& piece : pieces) {
        if (!piece.edits.empty()) {
            writeRenumberedValue(piece.text, numbering, output, &piece.edits);
        } else {
            writeValueFrom(piece.side, piece.text, numbering, output);
        }
    }
}
