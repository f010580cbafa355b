// InputOverlay: one input seen otherwise than its file holds it, so that a
// join can take part of a document (some of its pages, and what they reach)
// or reshape it (a bookmark standing for the whole file) as it copies it,
// without a pass of its own over the input. Objects left out read as free;
// a replaced object reads as its new text; an edited one reads with its
// edits made; objects added after the input's table read as any other.
//
// The texts and edits are those of the text the join writes (an encrypted
// input's is the decrypted one), so nothing stored here is decrypted again.
//
// Once compacted, the input shows only the objects kept, numbered anew from
// 1 in their order (the added ones last), every reference written with the
// new numbers: a join that takes a few pages of a large file then writes a
// table of the objects it takes, not of all the file's numbers. Everything
// below takes the file's numbers (and the numbers of added objects);
// MergeInput turns shown numbers into them.
// The join itself does not know: it reads the input through MergeInput,
// which asks the overlay first.
#ifndef CORVEX_MERGE_IO_INPUTOVERLAY_H
#define CORVEX_MERGE_IO_INPUTOVERLAY_H

#include "text/TextEdit.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class InputOverlay
{
public:
    enum class Kind
    {
        AsInFile,
        LeftOut,
        Replaced, // added objects too
        Edited,
    };

    // tableCount: the entries of the input's own table, object 0 included.
    explicit InputOverlay(int32_t tableCount)
        : ownCount(tableCount), leftOut(static_cast<size_t>(tableCount > 0 ? tableCount : 0))
    {
    }

    int32_t tableCount() const { return ownCount; }
    // Entries with the added objects.
    int32_t count() const { return ownCount + addedCount; }
    bool isAdded(int32_t n) const { return n >= ownCount && n < count(); }

    // count new objects after the table's (and those added before); the
    // number of the first of them.
    int32_t addObjects(int32_t count);

    // Object n (of the table, or added) reads as "n generation obj", value,
    // "endobj". An object of the table keeps its generation: references to
    // it carry that one.
    void setValue(int32_t n, int32_t generation, const std::string& value);
    // Object n reads as text, a whole object text from its header on.
    void setText(int32_t n, std::string text);
    // Object n reads with edits made (in text order, none overlapping, all
    // before any stream data); later edits of the same object join them.
    void addEdits(int32_t n, const TextEdits& edits);
    void leaveOut(int32_t n);

    Kind kindOf(int32_t n) const;

    // From now on the input shows only the objects kept (by the file's
    // number; added objects are all kept), numbered anew.
    void compact(const std::vector<bool>& kept);
    bool isCompact() const { return !fileNumbers.empty(); }
    // Objects shown, object 0 included.
    int32_t shownCount() const { return static_cast<int32_t>(fileNumbers.size()); }
    // The file's number of a shown object, and the shown number of one of
    // the file's (0 when it is not shown).
    int32_t fileNumber(int32_t shown) const { return fileNumbers[shown]; }
    int32_t shownNumber(int32_t n) const
    {
        return n > 0 && n < count() ? shownNumbers[n] : 0;
    }
    // The text of a replaced object; the edits of an edited one.
    const std::string& textOf(int32_t n) const { return texts.at(n); }
    const TextEdits& editsOf(int32_t n) const { return edits.at(n); }
    // Where a position of an edited object's text as it reads lies in the
    // file's text; false when it lies in text an edit put in.
    bool positionInFile(int32_t n, size_t position, size_t& inFile) const;

private:
    int32_t ownCount;
    int32_t addedCount = 0;
    std::vector<bool> leftOut; // by number, of the table's objects
    std::unordered_map<int32_t, std::string> texts;
    std::unordered_map<int32_t, TextEdits> edits;
    std::vector<int32_t> fileNumbers;  // by shown number, once compacted
    std::vector<int32_t> shownNumbers; // by the file's number
};

#endif
