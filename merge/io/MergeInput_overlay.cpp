// MergeInput: an input seen through its overlay (InputOverlay): what the
// overlay leaves out, replaces, edits or adds, read as the file would give
// it, and once it is compacted, every object under its shown number.
#include "io/MergeInput.h"

#include "CPdfException.h"

#include <algorithm>
#include <climits>

using namespace ObjectTextScanner;

namespace {
const XrefEntry LeftOutEntry{-1, 0, XrefEntryKind::Free};
// Offset 0 holds no object of the file: the text comes from the overlay.
const XrefEntry AddedEntry{0, 0, XrefEntryKind::InUse};

// The header and head of a text whose bytes changed; false when it has no header.
bool scanText(ObjectText& text)
{
    text.head.clear();
    if (!readHeader(text.data(), text.size(), text.header, true)) {
        return false;
    }
    scanHead(text.data(), text.size(), text.header.objEnd, text.head, true);
    return true;
}

// Makes edits (all before any stream data) in a text read: what follows
// them (or stands in the file for it) moves by what they change in length.
bool applyEdits(ObjectText& text, TextEdits& edits)
{
    const Head before = text.head;
    size_t editedEnd = before.streamBegin != NotFound ? before.streamBegin : text.size();
    edits.erase(std::remove_if(edits.begin(), edits.end(),
                               [editedEnd](const TextEdit& edit) { return edit.end > editedEnd; }),
                edits.end());
    size_t oldSize = text.size();
    text.bytes = editedText(text.bytes, edits);
    int64_t shift = static_cast<int64_t>(text.size()) - static_cast<int64_t>(oldSize);
    if (!scanText(text)) {
        text.bytes.clear();
        return false;
    }
    if (before.streamBegin != NotFound && before.endobjBegin != NotFound) {
        text.head.endobjBegin = static_cast<size_t>(static_cast<int64_t>(before.endobjBegin) + shift);
    }
    if (text.hasDataInFile()) {
        text.dataInFile.dataAt =
            static_cast<size_t>(static_cast<int64_t>(text.dataInFile.dataAt) + shift);
    }
    return true;
}
} // namespace

const XrefEntry& MergeInput::entry(int32_t shown) const
{
    if (!overlay) {
        return table->entries()[shown];
    }
    int32_t n = fileNumber(shown);
    if (overlay->isAdded(n)) {
        return overlay->kindOf(n) == InputOverlay::Kind::LeftOut ? LeftOutEntry : AddedEntry;
    }
    if (overlay->kindOf(n) == InputOverlay::Kind::LeftOut) {
        return LeftOutEntry;
    }
    return table->entries()[n];
}

void MergeInput::setOverlay(std::unique_ptr<InputOverlay> shown)
{
    overlay = std::move(shown);
    forgetLookedAt();
    outlineFound = false;
    outline = OutlineEnds();
    pagesRootNumber = 0;
    knownPageCount = -1;
}

void MergeInput::compactOverlay(const std::vector<bool>& kept)
{
    overlay->compact(kept);
    setOverlay(std::move(overlay));
}

bool MergeInput::readOverlaidText(int32_t shown, ObjectText& text, StreamData streamData)
{
    int32_t n = fileNumber(shown);
    switch (overlay->kindOf(n)) {
    case InputOverlay::Kind::LeftOut:
        return false;
    case InputOverlay::Kind::Replaced:
        text.bytes = overlay->textOf(n);
        if (!scanText(text)) {
            text.bytes.clear();
            return false;
        }
        break;
    case InputOverlay::Kind::Edited: {
        TextEdits edits = overlay->editsOf(n);
        if (!readOwnText(n, text, nullptr, streamData) || !applyEdits(text, edits)) {
            return false;
        }
        break;
    }
    case InputOverlay::Kind::AsInFile:
        if (!readOwnText(n, text, nullptr, streamData)) {
            return false;
        }
        break;
    }
    if (!overlay->isCompact()) {
        return true;
    }
    // The header and every reference under the numbers shown; a reference
    // to no object of the file (beyond its table) names none here either.
    TextEdits renumbered{
        TextEdit{text.header.numberBegin, text.header.numberEnd, std::to_string(shown)}};
    for (const Reference& reference : text.head.references) {
        int32_t target = reference.number == 0 ? 0 : overlay->shownNumber(reference.number);
        renumbered.push_back(TextEdit{reference.numberBegin, reference.numberEnd,
                                      std::to_string(target != 0 || reference.number == 0
                                                         ? target
                                                         : INT32_MAX)});
    }
    return applyEdits(text, renumbered);
}

// An object of the overlay is parsed from the text it reads as; a stream
// among them (whose data only the file's parser reaches) keeps the file's
// value, references in its dictionary as the file numbers them.
void MergeInput::fetchOverlaid(int32_t shown, PdfObject& out)
{
    out.setNull();
    ObjectText text;
    if (!readObjectText(shown, text)) {
        return;
    }
    int32_t n = fileNumber(shown);
    if (text.head.streamBegin != NotFound) {
        if (!overlay->isAdded(n)) {
            table->fetch(n, table->entries()[n].kind == XrefEntryKind::Compressed
                                ? 0
                                : table->entries()[n].generation,
                         out);
        }
        return;
    }
    size_t end = text.head.endobjBegin != NotFound ? text.head.endobjBegin : text.size();
    try {
        // Shown numbers are not the table's: references stay unresolved.
        out = parseText(text.data(), text.header.objEnd, end,
                        overlay->isCompact() ? nullptr : table);
    } catch (const CPdfException&) {
        out.setNull();
    }
}
