#include "job/JoinedOutput.h"

#include "CPdfException.h"
#include "FormatMessage.h"
#include "io/Renumbering.h"
#include "job/UpdateTarget.h"
#include "messages/MergeMessages.h"

#include <algorithm>
#include <utility>

void JoinedOutput::beginUpdate(FILE* file, const std::string& path)
{
    outputForm = Form::Update;
    UpdateBase base = UpdateTarget::baseOf(first);
    newNumbers = base.firstNewNumber;
    out.beginUpdate(file, path, base);
}

void JoinedOutput::beginNewFile(FILE* file, const std::string& path, const std::string& filePath)
{
    outputForm = Form::NewFile;
    out.begin(file, path);
    writtenPath = filePath.empty() ? path : filePath;
}

DuplicateDetector& JoinedOutput::duplicates()
{
    if (!detector) {
        detector = std::make_unique<DuplicateDetector>(first);
        if (isUpdate()) {
            target = std::make_unique<TargetObjects>(first);
            detector->compareTarget(*target);
        }
    }
    return *detector;
}

void JoinedOutput::add(const ListStep& step)
{
    if (!started()) {
        pages = step.firstPages;
        if (!isUpdate()) {
            newNumbers = step.firstCount;
        }
    }
    if (step.kid.number != 0) {
        kids.push_back(step.kid);
        pages += step.kid.pageCount;
    }
    highestVersion = std::max(highestVersion, step.version);
    added.clear();
    for (int32_t n : step.placed) {
        if (n >= step.firstCount) {
            added.push_back(n);
        }
    }
    ++joinsDone;
    if (!isUpdate() && joinsDone == 1) {
        readBackNewFile();
    } else {
        placeWritten(step.placed);
    }
    showEditedObjects();
}

// The objects the joins edit in place (the catalog, a structure tree's
// root), written after the last file, read by the next join as the edits
// so far make them.
void JoinedOutput::showEditedObjects()
{
    if (catalogEdits.empty()) {
        return;
    }
    MergeInput& view = joinFirst();
    for (auto& edited : catalogEdits.editedTexts(view)) {
        view.holdText(edited.first, std::move(edited.second));
    }
}

void JoinedOutput::restart()
{
    first.close();
    written.close();
    detector.reset();
    target.reset();
    documentParts = DocumentPartsJoin();
    catalogEdits = CatalogEdits();
    outlineEnds = ListOutline();
    firstPageTree = PageTreeJoin();
    rootText.clear();
    kids.clear();
    added.clear();
    highestVersion = PdfVersion();
    newNumbers = 1;
    pages = 0;
    joinsDone = 0;
}

// The output so far, as the next join's first input: a new file's, opened
// once its first join is done, with every entry; an update's is its first
// input itself, whose table grows by the entries the joins place.
void JoinedOutput::readBackNewFile()
{
    written.openWritten(writtenPath, first.rootNumber(), first.rootGeneration(), first.infoNumber(),
                        first.infoGeneration());
    detector->readWrittenFrom(written);
    std::vector<int32_t> numbers;
    for (size_t n = 0; n < out.count(); ++n) {
        numbers.push_back(static_cast<int32_t>(n));
    }
    placeWritten(numbers);
}

// The entries placed, in file order after every start before them; the
// view's table reaches every number of the output's. An entry never placed
// is the first input's own (an update's) or free.
void JoinedOutput::placeWritten(const std::vector<int32_t>& numbers)
{
    MergeInput& view = joinFirst();
    std::vector<std::pair<uint64_t, int32_t>> placed;
    for (int32_t n : numbers) {
        const OutputEntry& entry = out.entry(n);
        ObjectStreamPlace place = out.streamPlace(n);
        if (entry.inUse && place.stream != 0) {
            view.setWrittenMember(n, place.stream, place.index);
        } else if (entry.inUse && entry.offset != OutputEntry::NotPlaced) {
            placed.emplace_back(entry.offset, n);
        } else if (entry.offset != OutputEntry::NotPlaced || n >= view.count()) {
            view.setWrittenEntry(n, -1, 0, false);
        }
    }
    std::sort(placed.begin(), placed.end());
    for (const auto& object : placed) {
        view.setWrittenEntry(object.second, static_cast<int64_t>(object.first),
                             out.entry(object.second).generation, true);
    }
    out.endStep();
    view.writtenUpTo(out.position());
    view.setPageCount(pages);
}

void JoinedOutput::finish()
{
    MergeInput& view = joinFirst();
    // What the joins change is placed anew here, whatever they placed before.
    out.beginStep();
    Renumbering outputNumbers(1, 1);
    documentParts.number(DocumentPartsJoin::Parts::Kept, outputNumbers, out, catalogEdits);
    documentParts.writeJoinedParts(DocumentPartsJoin::Parts::Kept, outputNumbers, out);
    if (!rootText.bytes.empty()) {
        firstPageTree.writeJoinedRoot(rootText, view, kids, out);
    }
    finishListOutline(view, outlineEnds, out, catalogEdits);
    if (isUpdate()) {
        std::string version = MergeOutput::raisedVersion(first, highestVersion);
        if (!version.empty()) {
            catalogEdits.setValue("/Version", version);
        }
    }
    catalogEdits.write(view, out);
    if (isUpdate()) {
        out.finishUpdate(first.rootNumber(), first.rootGeneration(), first.infoNumber(),
                         first.infoGeneration());
    } else {
        out.finish(first.rootNumber(), first.rootGeneration(), first.infoNumber(),
                   first.infoGeneration());
    }
    close();
}

void JoinedOutput::close()
{
    out.abandon();
    written.close();
    first.close();
}
