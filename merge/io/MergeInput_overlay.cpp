// MergeInput: an input seen through its overlay (InputOverlay): what the
// overlay leaves out, replaces, edits or adds, read as the file would give it.
#include "io/MergeInput.h"

#include "CPdfException.h"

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
} // namespace

const XrefEntry& MergeInput::entry(int32_t n) const
{
    if (overlay) {
        if (overlay->isAdded(n)) {
            return overlay->kindOf(n) == InputOverlay::Kind::LeftOut ? LeftOutEntry : AddedEntry;
        }
        if (overlay->kindOf(n) == InputOverlay::Kind::LeftOut) {
            return LeftOutEntry;
        }
    }
    return table->entries()[n];
}

void MergeInput::setOverlay(std::unique_ptr<InputOverlay> shown)
{
    overlay = std::move(shown);
    outlineFound = false;
    outline = OutlineEnds();
    pagesRootNumber = 0;
    knownPageCount = -1;
}

bool MergeInput::readOverlaidText(int32_t n, ObjectText& text, StreamData streamData)
{
    switch (overlay->kindOf(n)) {
    case InputOverlay::Kind::LeftOut:
        return false;
    case InputOverlay::Kind::Replaced:
        text.bytes = overlay->textOf(n);
        if (scanText(text)) {
            return true;
        }
        text.bytes.clear();
        return false;
    case InputOverlay::Kind::Edited:
        break;
    case InputOverlay::Kind::AsInFile:
        return readOwnText(n, text, nullptr, streamData);
    }
    if (!readOwnText(n, text, nullptr, streamData)) {
        return false;
    }
    // The edits lie before any stream data: what follows it (or stands in
    // the file for it) moves by what they change in length.
    const Head before = text.head;
    size_t editedEnd = before.streamBegin != NotFound ? before.streamBegin : text.size();
    TextEdits edits;
    for (const TextEdit& edit : overlay->editsOf(n)) {
        if (edit.end <= editedEnd) {
            edits.push_back(edit);
        }
    }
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

// An object that the overlay changed is parsed from the text it reads as; a
// stream among them (whose data only the file's parser reaches) keeps the
// file's value.
void MergeInput::fetchOverlaid(int32_t n, PdfObject& out)
{
    out.setNull();
    ObjectText text;
    if (!readObjectText(n, text)) {
        return;
    }
    if (text.head.streamBegin != NotFound) {
        if (!overlay->isAdded(n)) {
            table->fetch(n, entryGeneration(n), out);
        }
        return;
    }
    size_t end = text.head.endobjBegin != NotFound ? text.head.endobjBegin : text.size();
    try {
        out = parseText(text.data(), text.header.objEnd, end, table);
    } catch (const CPdfException&) {
        out.setNull();
    }
}
