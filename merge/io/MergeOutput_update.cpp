// MergeOutput: an update appended to an existing file. Its objects follow
// the file's bytes, which stay as they are; its cross-reference section
// lists what it placed and every new number, in the kind of section the
// file's newest is: a classic table after a table, a cross-reference stream
// after a stream, and both, the table naming the stream in /XRefStm, after
// a table that names one. The section comes after every object, and the
// "startxref" that names it waits until everything before is on the disk:
// until then the file's newest section is still its own. Objects the file
// holds already are written with their headers hidden, shown once the
// section stands after them (see MergeOutput.h).
#include "io/MergeOutput.h"

#include "CPdfException.h"
#include "CryptoPrimitives.h"
#include "FormatMessage.h"
#include "TokenSyntax.h"
#include "io/XrefStreamWriter.h"
#include "messages/MergeMessages.h"
#include "text/ObjectTextScanner.h"

#include <algorithm>

namespace {
// The cross-reference stream's Flate level: its rows are few.
constexpr int SectionFlateLevel = 6;
constexpr uint32_t LargestGeneration = 65535;

// The /ID of the updated file: its first string kept (it names the
// document), the second new (it names this version of it). The second is
// made from what tells this version apart: the first string, the length
// the file had and the section's place and size, so that one update of one
// file always gets the same.
std::string updatedIdentifier(const UpdateBase& base, uint64_t sectionOffset, size_t size)
{
    std::string seed = base.firstIdentifier;
    seed += ' ' + std::to_string(base.fileLength) + ' ' + std::to_string(sectionOffset) + ' ' +
            std::to_string(size);
    std::vector<uint8_t> digest;
    CryptoPrimitives crypto;
    if (!crypto.digest(CryptoPrimitives::Hash::Md5, reinterpret_cast<const uint8_t*>(seed.data()),
                       seed.size(), digest)) {
        digest.assign(seed.begin(), seed.end());
    }
    std::string second(digest.begin(), digest.end());
    std::string first = base.firstIdentifier.empty() ? second : base.firstIdentifier;
    std::string id = "[";
    TokenSyntax::appendHexString(id, first);
    id += ' ';
    TokenSyntax::appendHexString(id, second);
    return id + "]";
}

} // namespace

void MergeOutput::beginUpdate(FILE* opened, const std::string& path, const UpdateBase& base)
{
    file.adopt(opened, path, base.fileLength);
    updating = true;
    update = base;
    hiddenHeaders.clear();
    if (base.lineEndNeeded) {
        file.writeText("\n");
    }
}

// The object held, one the file holds already: written with its header
// ("n g obj") turned into a comment of its length. An object held too long
// is written so while it goes on: its header is in its first bytes.
void MergeOutput::writeHeldObjectHidden()
{
    int32_t n = heldNumber;
    heldNumber = 0;
    entries[n].offset = entryOffset();
    ObjectTextScanner::Header header;
    if (ObjectTextScanner::readHeader(reinterpret_cast<const uint8_t*>(held.data()), held.size(),
                                      header, true)) {
        hiddenHeaders.push_back(HiddenHeader{file.position(), held.substr(0, header.objEnd)});
        held.replace(0, header.objEnd, header.objEnd, '%');
    }
    file.write(held);
    held.clear();
}

// Every hidden header written over its comment, once every object is
// whole in the file: one short write each, after which the object is the
// file's.
void MergeOutput::revealHiddenObjects()
{
    for (const HiddenHeader& header : hiddenHeaders) {
        file.overwrite(header.position, header.bytes.data(), header.bytes.size());
    }
    hiddenHeaders.clear();
}

// Runs of numbers the section lists: every new one, and each older one the
// update wrote again.
std::vector<std::pair<size_t, size_t>> MergeOutput::updateSubsections() const
{
    std::vector<std::pair<size_t, size_t>> runs;
    size_t firstNew = std::min(static_cast<size_t>(update.firstNewNumber), entries.size());
    for (const auto& held : entries.heldBelow()) {
        size_t n = static_cast<size_t>(held.first);
        if (held.second.offset == OutputEntry::NotPlaced || !held.second.inUse || n == 0) {
            continue;
        }
        if (!runs.empty() && runs.back().second == n) {
            ++runs.back().second;
        } else {
            runs.emplace_back(n, n + 1);
        }
    }
    if (firstNew < entries.size()) {
        if (!runs.empty() && runs.back().second == firstNew) {
            runs.back().second = entries.size();
        } else {
            runs.emplace_back(firstNew, entries.size());
        }
    }
    return runs;
}

// The section as a cross-reference stream, object number (placed
// already); chained: it is the file's newest section itself, with /Prev,
// not the stream that a table's /XRefStm names.
void MergeOutput::writeUpdateStream(int32_t number, const XrefStreamTrailer& trailer, bool chained)
{
    uint32_t largestGeneration = 0;
    for (const auto& run : updateSubsections()) {
        for (size_t n = run.first; n < run.second; ++n) {
            largestGeneration =
                std::max(largestGeneration,
                         static_cast<uint32_t>(entries[static_cast<int32_t>(n)].generation));
        }
    }
    XrefStreamWriter writer(entries[number].offset, std::min(largestGeneration, LargestGeneration),
                            SectionFlateLevel);
    for (const auto& run : updateSubsections()) {
        for (size_t n = run.first; n < run.second; ++n) {
            const OutputEntry& entry = entries[static_cast<int32_t>(n)];
            writer.add(
                static_cast<int32_t>(n),
                entry.inUse && entry.offset != OutputEntry::NotPlaced
                    ? XrefStreamEntry::inUse(entry.offset, static_cast<uint32_t>(entry.generation))
                    : XrefStreamEntry::free(0));
        }
    }
    XrefStreamTrailer fields = trailer;
    if (!chained) {
        fields.prev = -1;
    }
    file.write(writer.finish(number, fields));
}

// The section as a classic table and its trailer; hybridStream: the offset
// of the stream /XRefStm names, or -1.
void MergeOutput::writeUpdateTable(const XrefStreamTrailer& trailer, int64_t hybridStream)
{
    file.writeText("xref\n");
    for (const auto& run : updateSubsections()) {
        file.writeNumber(static_cast<int64_t>(run.first));
        file.writeText(" ");
        file.writeNumber(static_cast<int64_t>(run.second - run.first));
        file.writeText("\r");
        writeTableEntries(run.first, run.second);
    }
    std::string text = "trailer\n<<\n/Size " + std::to_string(trailer.size) + "\n/Root " +
                       TokenSyntax::referenceText(trailer.root, trailer.rootGeneration) + "\n";
    if (trailer.info != 0) {
        text += "/Info " + TokenSyntax::referenceText(trailer.info, trailer.infoGeneration) + "\n";
    }
    text += "/ID " + trailer.id + "\n/Prev " + std::to_string(trailer.prev) + "\n";
    if (hybridStream >= 0) {
        text += "/XRefStm " + std::to_string(hybridStream) + "\n";
    }
    file.write(text + ">>\n");
}

void MergeOutput::finishUpdate(int32_t root, int32_t rootGeneration, int32_t info,
                               int32_t infoGeneration)
{
    endHeldObject();
    uint64_t sectionOffset = entryOffset();
    int32_t stream = 0;
    if (update.kind != XrefSectionKind::Table) {
        stream = addObjects(1);
        place(stream, 0);
    }
    XrefStreamTrailer trailer = trailerNaming(root, rootGeneration, info, infoGeneration);
    trailer.id = updatedIdentifier(update, sectionOffset, entries.size());
    trailer.prev = update.previousSection;
    if (stream != 0) {
        writeUpdateStream(stream, trailer, update.kind == XrefSectionKind::Stream);
    }
    if (update.kind != XrefSectionKind::Stream) {
        uint64_t tableOffset = entryOffset();
        writeUpdateTable(trailer, stream != 0 ? static_cast<int64_t>(sectionOffset) : -1);
        sectionOffset = tableOffset;
    }
    // The objects the file held already become the update's only now: the
    // file never ends in one of them, which some readers that rebuild a
    // table do not read right.
    revealHiddenObjects();
    // Everything the new section names is on the disk before the file
    // names the section: a power loss until then leaves the file's own.
    file.sync();
    file.writeText("startxref\n");
    file.writeNumber(static_cast<int64_t>(sectionOffset));
    file.writeText("\n%%EOF\n");
    file.sync();
    file.close();
}
