// MergeInput: cutting the text of one object out of the input, or building
// it for an object kept in an object stream.
#include "io/MergeInput.h"

#include "CPdfException.h"
#include "TokenSyntax.h"

#include <algorithm>

using namespace ObjectTextScanner;

namespace {
// First read of an object: most objects fit, so one window read serves them.
constexpr size_t FirstReadSize = 4096;
// Bytes read past a stream's data to find its "endstream".
constexpr size_t EndstreamSlack = 64;
constexpr char Endstream[] = "endstream";
constexpr size_t EndstreamLength = sizeof Endstream - 1;
constexpr char Endobj[] = "endobj";
// find() gives the position of a keyword's last byte; its first is this far before.
constexpr uint64_t EndobjLastByte = sizeof Endobj - 2;
// A text ends with "endobj" and the one byte after it (its end of line).
constexpr uint64_t EndobjWithLineEnd = sizeof Endobj;
// Stream data (with what follows it up to "endobj") of this many bytes or
// more is left in the file when the reader of a text allows it.
constexpr uint64_t InFileDataLength = 1024 * 1024;
} // namespace

bool MergeInput::readObjectText(int32_t n, ObjectText& text, const BodyLengths* neededBodies,
                                StreamData streamData)
{
    text.clear();
    if (n <= 0 || n >= count()) {
        return false;
    }
    if (!heldTexts.empty()) {
        auto held = heldTexts.find(n);
        if (held != heldTexts.end()) {
            text.bytes = held->second;
            if (!ObjectTextScanner::readHeader(text.data(), text.size(), text.header, true)) {
                text.clear();
                return false;
            }
            ObjectTextScanner::scanHead(text.data(), text.size(), text.header.objEnd, text.head,
                                        true);
            return true;
        }
    }
    if (overlay && (overlay->isCompact() || overlay->kindOf(n) != InputOverlay::Kind::AsInFile)) {
        return readOverlaidText(n, text, streamData);
    }
    return readOwnText(n, text, neededBodies, streamData);
}

bool MergeInput::readOwnText(int32_t n, ObjectText& text, const BodyLengths* neededBodies,
                             StreamData streamData)
{
    // n is the file's number here, whatever an overlay shows.
    if (static_cast<size_t>(n) >= table->entries().size()) {
        return false;
    }
    const XrefEntry& found = table->entries()[n];
    try {
        if (found.kind == XrefEntryKind::Compressed) {
            return readCompressedText(n, text);
        }
        if (found.kind != XrefEntryKind::InUse || found.offset < 0) {
            return false;
        }
        uint64_t position = headerOffset() + static_cast<uint64_t>(found.offset);
        // An object cannot run into the next one: a text that finds no end
        // before it has none (and searching on would cost the rest of the
        // file for every such object).
        uint64_t limit = std::min<uint64_t>(
            static_cast<uint64_t>(table->objectEnd(static_cast<int64_t>(position))), fileSize());
        if (table->decryption() == nullptr) {
            if (readInUseText(n, position, limit, text, neededBodies, streamData)) {
                return true;
            }
        } else if (readInUseText(n, position, limit, text, nullptr, StreamData::InMemory) &&
                   decryptText(text)) {
            // Only the text written tells its body length.
            skipUnneededBody(text, neededBodies);
            return true;
        }
    } catch (const CPdfException&) {
    } catch (const std::bad_alloc&) {
    }
    text.bytes.clear();
    return false;
}

// The text of a member of an object stream, framed as a plain object of
// generation 0 so that it is copied like any other.
bool MergeInput::readCompressedText(int32_t n, ObjectText& text)
{
    beginMemberText(n, text);
    if (!table->compressedObjectText(n, text.bytes)) {
        text.bytes.clear();
        return false;
    }
    endMemberText(text);
    if (memberHeads.find(n, text.head) ||
        (keepHeadsScannedAhead(static_cast<int32_t>(table->entries()[n].offset)) &&
         memberHeads.find(n, text.head))) {
        return true;
    }
    scanHead(text.data(), text.size(), text.header.objEnd, text.head, true);
    if (memberHeads.isStarted()) {
        memberHeads.keep(n, text.head);
    }
    return true;
}

void MergeInput::beginMemberText(int32_t n, ObjectText& text)
{
    text.bytes = std::to_string(n);
    text.header.number = n;
    text.header.generation = 0;
    text.header.numberBegin = 0;
    text.header.numberEnd = text.bytes.size();
    text.bytes += " 0 obj\r";
    text.header.objEnd = text.bytes.size() - 1;
}

void MergeInput::endMemberText(ObjectText& text)
{
    text.bytes += " endobj\r";
}

// The stream's /Length as its dictionary gives it, resolved when indirect;
// -1 when it is missing or no usable number.
int64_t MergeInput::streamLength(const Head& head)
{
    if (head.lengthKind == LengthKind::Direct) {
        return head.length;
    }
    if (head.lengthKind == LengthKind::Indirect) {
        PdfObject value;
        table->fetch(head.lengthNumber, head.lengthGeneration, value);
        if (value.kind == PdfObjectKind::Integer && value.value.integer >= 0) {
            return value.value.integer;
        }
    }
    return -1;
}

// Format notes: an object's text runs from its header to "endobj" and the
// byte after it. Stream data may contain the word "endobj", so the data is
// skipped by its /Length when that leads to "endstream"; otherwise the
// first "endobj" after the data's start ends the object, and the stream is
// written with the length its data has up to "endstream" (findLengthFix).
bool MergeInput::readInUseText(int32_t n, uint64_t position, uint64_t limit, ObjectText& text,
                               const BodyLengths* neededBodies, StreamData streamData)
{
    if (position >= limit || !readHead(n, position, limit, text)) {
        return false;
    }
    const Head& head = text.head;
    uint64_t endobjPosition; // absolute position of the "e" of "endobj"
    size_t dataStart = NotFound;
    TextEdit lengthFix; // when lengthWrong: the edit that writes the true /Length
    bool lengthWrong = false;
    if (head.endobjBegin != NotFound) {
        endobjPosition = position + head.endobjBegin;
    } else if (head.streamEnd != NotFound) {
        endobjPosition = findStreamEndobj(position, limit, text, dataStart, lengthFix, lengthWrong);
        if (endobjPosition == InputSource::NotFound) {
            return false;
        }
    } else {
        return false;
    }
    InputSource& raw = reader.source();
    uint64_t end = std::min<uint64_t>(endobjPosition + EndobjWithLineEnd, raw.size());
    uint64_t total = end - position;
    uint64_t bodyLength = total - std::min<uint64_t>(text.header.objEnd + 1, total);
    if (lengthWrong) {
        // The body written has the true length in it.
        bodyLength = bodyLength + lengthFix.replacement.size() - (lengthFix.end - lengthFix.begin);
    }
    if (isUnneededBody(text, bodyLength, neededBodies)) {
        text.bytes.resize(std::min(text.bytes.size(), head.streamEnd));
        text.bodySkipped = true;
    } else if (streamData == StreamData::MayStayInFile && dataStart != NotFound &&
               endobjPosition - position >= dataStart + InFileDataLength) {
        leaveDataInFile(text, position, dataStart, endobjPosition, end);
    } else {
        if (total > SIZE_MAX) {
            return false; // more than memory can hold
        }
        if (text.size() < total) {
            raw.read(position + text.size(), static_cast<size_t>(total - text.size()), text.bytes);
        }
        text.bytes.resize(static_cast<size_t>(std::min<uint64_t>(total, text.bytes.size())));
        if (head.endobjBegin == NotFound) {
            // The scan stopped at "stream"; the rest of the text is stream data.
            text.head.endobjBegin = static_cast<size_t>(endobjPosition - position);
        }
    }
    if (lengthWrong) {
        editStreamHead(text, lengthFix);
    }
    return true;
}

// Reads object n's text from position on until its head is complete: the
// header, the dictionary and either "endobj" or the "stream" keyword. The
// object's text lies before limit, the next object's start: bytes read
// beyond it are not scanned.
bool MergeInput::readHead(int32_t n, uint64_t position, uint64_t limit, ObjectText& text)
{
    InputSource& raw = reader.source();
    uint64_t available = limit - position;
    // Bytes past the next object's start are never scanned: reading them
    // would only copy most of the file several times over where objects are small.
    size_t wanted = static_cast<size_t>(std::min<uint64_t>(FirstReadSize, available));
    raw.read(position, wanted, text.bytes);
    for (;;) {
        size_t scanned = static_cast<size_t>(std::min<uint64_t>(text.size(), available));
        bool atEnd = scanned >= available;
        if (!readHeader(text.data(), scanned, text.header, atEnd)) {
            if (atEnd || text.size() > FirstReadSize) {
                return false;
            }
        } else {
            // An entry whose offset holds another object's header (or none)
            // gives no text; the object is left out.
            if (text.header.number != n) {
                return false;
            }
            scanHead(text.data(), scanned, text.header.objEnd, text.head, atEnd);
            if (text.head.complete) {
                return true;
            }
        }
        if (atEnd) {
            return false;
        }
        wanted = text.bytes.size();
        raw.read(position + text.bytes.size(), wanted, text.bytes);
    }
}

// The absolute position of the "endobj" that ends a stream object whose
// head stops at "stream"; dataStart gets where its data starts in the text.
// InputSource::NotFound when there is none before limit. When its /Length
// does not lead to "endstream", lengthWrong tells whether lengthFix is the
// edit that writes the true one.
uint64_t MergeInput::findStreamEndobj(uint64_t position, uint64_t limit, ObjectText& text,
                                      size_t& dataStart, TextEdit& lengthFix, bool& lengthWrong)
{
    InputSource& raw = reader.source();
    const Head& head = text.head;
    uint64_t available = limit - position;
    if (text.size() < head.streamEnd + 2) {
        raw.read(position + text.size(), head.streamEnd + 2 - text.size(), text.bytes);
    }
    dataStart = streamDataStart(text.data(), text.size(), head.streamEnd);
    int64_t length = streamLength(head);
    if (length >= 0 && dataStart <= available &&
        static_cast<uint64_t>(length) <= available - dataStart) {
        // Look past the data without reading it: the data may not be needed.
        uint64_t dataEnd = position + dataStart + static_cast<uint64_t>(length);
        std::string probe;
        raw.read(dataEnd, EndstreamSlack, probe);
        size_t pos = 0;
        while (pos < probe.size() && TokenSyntax::isWhiteSpace(static_cast<uint8_t>(probe[pos]))) {
            ++pos;
        }
        if (probe.compare(pos, EndstreamLength, Endstream) == 0) {
            uint64_t found = raw.find(dataEnd + pos + EndstreamLength, Endobj, limit);
            if (found != InputSource::NotFound) {
                return found - EndobjLastByte;
            }
        }
    }
    uint64_t found = raw.find(position + dataStart, Endobj, limit);
    if (found == InputSource::NotFound) {
        return found;
    }
    lengthWrong = findLengthFix(text, position + dataStart, found - EndobjLastByte, length,
                                lengthFix);
    return found - EndobjLastByte;
}

// Format notes: when only "endstream" and white space stand before the
// "endobj" that ends a stream, its data ends at the end-of-line before that
// "endstream". The edit makes /Length that length where it says another;
// false, with no edit, when the end is not so found.
bool MergeInput::findLengthFix(const ObjectText& text, uint64_t dataPosition,
                               uint64_t endobjPosition, int64_t length, TextEdit& lengthFix)
{
    // The bytes before "endobj", from the data's start on when it begins
    // in them.
    const uint64_t from =
        std::max(dataPosition, endobjPosition - std::min<uint64_t>(endobjPosition, EndstreamSlack));
    std::string before;
    reader.source().read(from, static_cast<size_t>(endobjPosition - from), before);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(before.data());
    size_t endstream = before.size();
    while (endstream > 0 && TokenSyntax::isWhiteSpace(bytes[endstream - 1])) {
        --endstream;
    }
    if (endstream < EndstreamLength ||
        before.compare(endstream - EndstreamLength, EndstreamLength, Endstream) != 0) {
        return false;
    }
    endstream -= EndstreamLength;
    if (from > dataPosition && endstream < 2) {
        return false; // its end-of-line may stand before these bytes
    }
    const uint64_t dataLength = from + dataEndBeforeEndstream(bytes, 0, endstream) - dataPosition;
    if (length == static_cast<int64_t>(dataLength) || text.head.firstDictOpen == NotFound) {
        return false;
    }
    lengthFix = lengthEdit(text.data(), text.head.streamBegin, text.head.firstDictOpen, dataLength);
    return true;
}

// The edit made in the head of a text read, with what was found in the text
// moved along: where "endobj" and data left in the file stand.
void MergeInput::editStreamHead(ObjectText& text, const TextEdit& edit)
{
    const size_t removed = edit.end - edit.begin;
    const size_t added = edit.replacement.size();
    auto moved = [&](size_t at) { return at == NotFound ? at : at - removed + added; };
    const size_t endobjBegin = moved(text.head.endobjBegin);
    text.bytes.replace(edit.begin, removed, edit.replacement);
    scanHead(text.data(), text.size(), text.header.objEnd, text.head, true);
    text.head.endobjBegin = endobjBegin;
    if (text.hasDataInFile()) {
        text.dataInFile.dataAt = moved(text.dataInFile.dataAt);
    }
}

// The text keeps its head (up to the stream's data, which starts at
// dataStart in the text) and gets its end from "endobj" on; the bytes
// between stay in the file. position: where the text starts in the file.
void MergeInput::leaveDataInFile(ObjectText& text, uint64_t position, size_t dataStart,
                                 uint64_t endobjPosition, uint64_t end)
{
    InputSource& raw = reader.source();
    text.bytes.resize(dataStart);
    raw.read(endobjPosition, static_cast<size_t>(end - endobjPosition), text.bytes);
    text.head.endobjBegin = dataStart;
    text.dataInFile.source = &raw;
    text.dataInFile.fileOffset = position + dataStart;
    text.dataInFile.fileLength = endobjPosition - (position + dataStart);
    text.dataInFile.dataAt = dataStart;
}

// A stream without references can only repeat a written object of the same
// body length; with none of that length its data is not needed.
bool MergeInput::isUnneededBody(const ObjectText& text, uint64_t bodyLength,
                                const BodyLengths* neededBodies)
{
    return neededBodies != nullptr && text.head.references.empty() &&
           text.head.streamEnd != NotFound && text.size() > text.header.objEnd &&
           !neededBodies->contains(bodyLength, text.header.generation);
}

void MergeInput::skipUnneededBody(ObjectText& text, const BodyLengths* neededBodies)
{
    if (isUnneededBody(text, text.bodyLength(), neededBodies)) {
        text.bytes.resize(text.head.streamEnd);
        text.bodySkipped = true;
    }
}
