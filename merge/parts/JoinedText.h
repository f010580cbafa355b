// JoinedText: the text of an object the join makes (the joined form, a
// names dictionary), put together from both inputs' values before the
// second input's numbers are final: each piece is kept with the input it
// comes from and written as that input's values are (writeValueFrom), or
// kept in output numbers once they are (keepValues).
#ifndef CORVEX_MERGE_PARTS_JOINEDTEXT_H
#define CORVEX_MERGE_PARTS_JOINEDTEXT_H

#include "io/RenumberedCopy.h"

#include <cstdint>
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

    // Another text's pieces after these.
    void append(const JoinedText& other);
    bool empty() const { return pieces.empty(); }
    // The text of a JoinedText that holds no second-input piece awaiting its
    // numbers (the first input's, or kept): what its references name is
    // read from the first input, or from a list's output so far.
    std::string keptText() const;
    // The second input's pieces put in output numbers, as written, so that
    // the text outlives its join (a list keeps its joined parts so): only
    // those appended since the last call.
    void keepValues(const Renumbering& numbering);
    // Drops what was appended since the last keepValues.
    void dropPending() { pieces.resize(kept); }

    void write(const Renumbering& numbering, MergeOutput& output) const;
    // The text as the whole of object number, its header and "endobj" around it.
    void writeObject(int32_t number, const Renumbering& numbering, MergeOutput& output) const;

private:
    struct Piece
    {
        InputSide side;
        std::string text;
        TextEdits edits;
    };
    std::vector<Piece> pieces;
    size_t kept = 0; // pieces before this are the first input's or kept
};

#endif
