#include "parts/JoinedText.h"

#include "io/MergeOutput.h"

void JoinedText::appendFrom(InputSide side, std::string_view text)
{
    // The join's own text runs together; second-input values stay whole
    // pieces, so that no reference is read across two of them.
    if (side == InputSide::First && pieces.size() > kept && pieces.back().side == side &&
        pieces.back().edits.empty()) {
        pieces.back().text.append(text.data(), text.size());
        return;
    }
    pieces.push_back(Piece{side, std::string(text), TextEdits()});
}

void JoinedText::appendEdited(std::string_view text, const TextEdits& edits)
{
    pieces.push_back(Piece{InputSide::Second, std::string(text), edits});
}

void JoinedText::append(const JoinedText& other)
{
    for (const Piece& piece : other.pieces) {
        if (piece.side == InputSide::First && piece.edits.empty()) {
            appendFrom(InputSide::First, piece.text);
        } else {
            pieces.push_back(piece);
        }
    }
}

std::string JoinedText::keptText() const
{
    std::string text;
    for (const Piece& piece : pieces) {
        text += piece.text;
    }
    return text;
}

void JoinedText::keepValues(const Renumbering& numbering)
{
    for (size_t i = kept; i < pieces.size(); ++i) {
        Piece& piece = pieces[i];
        if (piece.side == InputSide::Second) {
            piece.text = renumberedValue(piece.text, numbering,
                                         piece.edits.empty() ? nullptr : &piece.edits);
            piece.side = InputSide::First;
            piece.edits.clear();
        }
    }
    kept = pieces.size();
}

void JoinedText::writeObject(int32_t number, const Renumbering& numbering,
                             MergeOutput& output) const
{
    output.beginObject(number);
    write(numbering, output);
    output.endObject();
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
