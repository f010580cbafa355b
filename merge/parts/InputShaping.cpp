#include "parts/InputShaping.h"

#include "CPdfException.h"
#include "FormatMessage.h"
#include "io/InputOverlay.h"
#include "io/MergeInput.h"
#include "messages/MergeMessages.h"
#include "parts/DestinationTargets.h"
#include "parts/DocumentTitle.h"
#include "parts/FieldPruning.h"
#include "parts/LabelSelection.h"
#include "parts/OutlineShaping.h"
#include "parts/PageList.h"
#include "parts/ReachedObjects.h"
#include "parts/ShapeEdits.h"
#include "parts/StructurePruning.h"
#include "parts/ThreadPruning.h"
#include "parts/TreeWriter.h"

#include <memory>
#include <unordered_set>

using namespace ObjectTextScanner;

namespace {
// What a page takes from the nodes above it when it lacks them itself.
constexpr const char* InheritedKeys[] = {"/Resources", "/MediaBox", "/CropBox", "/Rotate"};

std::string spanText(const PartValue& holder, const Value& span)
{
    return holder.text.substr(span.begin, span.end - span.begin);
}

// The text of a page taken again, after its header: the page as shaped,
// but for what belongs to the page's first copy alone: its parent tree key
// (the elements of its content name that page) and its beads.
std::string secondCopyText(const ObjectText& page)
{
    size_t pos = page.header.objEnd;
    Value dictionary;
    TextEdits removed;
    if (nextValue(page.data(), page.size(), pos, dictionary) &&
        dictionary.kind == TokenKind::DictOpen) {
        size_t entry = dictionary.begin + 2;
        Token key;
        Value value;
        while (nextEntry(page.data(), dictionary.end, entry, key, value)) {
            if (tokenIs(page.data(), key, "/StructParents") || tokenIs(page.data(), key, "/B")) {
                removed.push_back(TextEdit{key.begin, value.end, std::string()});
            }
        }
    }
    return editedText(page.bytes, removed).substr(page.header.objEnd);
}

// The shaping of one input with a page selection, step by step.
class Selection
{
public:
    Selection(MergeInput& input, const InputShape& shape, ShapeReport& report)
        : input(input), shape(shape), report(report), reader(input),
          overlay(std::make_unique<InputOverlay>(input.count())),
          taken(static_cast<size_t>(input.count()))
    {
    }

    void run(const PartValue& catalog, const PageList& pages);

private:
    bool leadsNowhere(int32_t n) const
    {
        return pages->isNode(n) || (pages->isPage(n) && !taken[n]);
    }
    void takePages();
    void editPage(size_t index);
    void pruneLinks(const PartValue& page);
    void pruneDestinations(const DestinationTargets::Names& names, const char* key, bool tree);
    void editCatalog(const PartValue& catalog);

    MergeInput& input;
    const InputShape& shape;
    ShapeReport& report;
    PartReader reader;
    std::unique_ptr<InputOverlay> overlay;
    ShapeEdits edits;
    DestinationTargets targets;
    const PageList* pages = nullptr;
    std::vector<bool> taken;                         // by object: a page taken
    std::vector<int32_t> outputPages;                // in output order
    std::vector<std::pair<int32_t, int32_t>> copies; // (copy, page) of pages taken again
    std::unordered_set<int32_t> keptAnnotations;
    std::unordered_set<int32_t> droppedLinks; // of pages taken
    bool keepsThreads = true;
    int32_t newRoot = 0;
};

void Selection::run(const PartValue& catalog, const PageList& list)
{
    pages = &list;
    takePages();
    targets.read(reader, catalog);
    keepsThreads = pruneThreads(reader, catalog, taken, edits, report);
    if (!keepsThreads) {
        edits.removeEntry(catalog, "/Threads");
        report.partsLeftOut.push_back("article threads");
    }
    // Each page taken is edited once, however often it is taken.
    std::unordered_set<int32_t> edited;
    for (int64_t index : shape.pages) {
        if (edited.insert(list.page(static_cast<size_t>(index))).second) {
            editPage(static_cast<size_t>(index));
        }
    }
    pruneFields(reader, catalog, keptAnnotations, edits, report);
    OutlineShaping outline;
    outline.read(reader, catalog);
    outline.prune(
        reader, targets, [this](int32_t n) { return leadsNowhere(n); }, report);
    if (shape.fileBookmark) {
        outline.addFileItem(documentTitle(reader, catalog, shape.fileName), outputPages.front(),
                            input.entryGeneration(outputPages.front()));
    }
    outline.write(input, catalog, edits, *overlay);
    pruneDestinations(targets.tree(), "/Dests", true);
    pruneDestinations(targets.dictionary(), "/Dests", false);
    selectLabels(reader, catalog, shape.pages, static_cast<int64_t>(list.size()), *overlay, edits);
    StructurePruning structure(reader, *overlay, edits, report, list, taken, droppedLinks);
    structure.prune(catalog);
    editCatalog(catalog);

    edits.applyTo(*overlay);
    InputOverlay& shown = *overlay;
    input.setOverlay(std::move(overlay));
    report.referencesCleared = keepReachedObjects(
        input, shown, [this](int32_t n) { return leadsNowhere(n); },
        [&structure](int32_t n, const ObjectText& text, TextEdits& made) {
            structure.visit(n, text, made);
        });
    structure.finish();
    // A page taken again is the page as shaped, under a number of its own.
    ObjectText text;
    for (const auto& copy : copies) {
        if (input.readObjectText(copy.second, text)) {
            shown.setText(copy.first, std::to_string(copy.first) + " 0 obj" + secondCopyText(text));
        }
    }
    // Only what is written is shown, numbered anew.
    std::vector<bool> kept(static_cast<size_t>(shown.tableCount()));
    for (int32_t n = 1; n < shown.tableCount(); ++n) {
        kept[n] = shown.kindOf(n) != InputOverlay::Kind::LeftOut;
    }
    input.compactOverlay(kept);
    report.pagesTaken = static_cast<int64_t>(outputPages.size());
}

void Selection::takePages()
{
    if (shape.pages.empty()) {
        throw CPdfException(formatMessage(MergeMessages::PageNotInFile, 0LL, input.path().c_str()));
    }
    for (int64_t index : shape.pages) {
        if (index < 0 || static_cast<size_t>(index) >= pages->size()) {
            throw CPdfException(formatMessage(MergeMessages::PageNotInFile,
                                              static_cast<long long>(index + 1),
                                              input.path().c_str()));
        }
        int32_t page = pages->page(static_cast<size_t>(index));
        if (!taken[page]) {
            taken[page] = true;
            outputPages.push_back(page);
        } else {
            int32_t copy = overlay->addObjects(1);
            copies.emplace_back(copy, page);
            outputPages.push_back(copy);
        }
    }
    newRoot = overlay->addObjects(1);
    std::string kids;
    for (int32_t page : outputPages) {
        kids += (kids.empty() ? "" : " ") + input.referenceTo(page);
    }
    overlay->setValue(newRoot, 0,
                      "<< /Type /Pages /Kids [" + kids + "] /Count " +
                          std::to_string(outputPages.size()) + " >>");
}

void Selection::editPage(size_t index)
{
    PartValue page;
    if (!reader.readObject(pages->page(index), page) || !page.isDictionary()) {
        return;
    }
    edits.setEntry(page, "/Parent", input.referenceTo(newRoot));
    std::string inherited;
    for (const char* key : InheritedKeys) {
        Value own;
        if (findPartEntry(page, key, own)) {
            continue;
        }
        bool found = false;
        pages->forEachAncestor(index, [&](int32_t node) {
            PartValue dictionary;
            Value value;
            if (!found && reader.readObject(node, dictionary) &&
                findPartEntry(dictionary, key, value)) {
                inherited += std::string(inherited.empty() ? "" : " ") + key + " " +
                             spanText(dictionary, value);
                found = true;
            }
        });
    }
    if (!inherited.empty()) {
        edits.insertEntries(page, inherited);
    }
    // Beads of threads that cannot be read go with them.
    if (!keepsThreads) {
        edits.removeEntry(page, "/B");
    }
    pruneLinks(page);
}

// A link to a page left out leaves the page's annotations; every other
// annotation stays.
void Selection::pruneLinks(const PartValue& page)
{
    PartValue annotations;
    if (!reader.lookup(page, "/Annots", annotations) || !annotations.isArray()) {
        return;
    }
    forEachElement(annotations, [&](const Value& element) {
        PartValue annotation, subtype;
        if (reader.resolve(annotations, element, annotation) && annotation.isDictionary() &&
            reader.lookup(annotation, "/Subtype", subtype) && subtype.text == "/Link") {
            bool hasTarget = false;
            int32_t target = targets.targetOf(reader, annotation, hasTarget);
            if (hasTarget && target != 0 && leadsNowhere(target)) {
                edits.removeElement(annotations, element);
                ++report.linksDropped;
                if (element.isReference) {
                    droppedLinks.insert(element.reference.number);
                }
                return;
            }
        }
        if (element.isReference) {
            keptAnnotations.insert(element.reference.number);
        }
    });
}

// A name tree (or /Dests dictionary) without the destinations of pages
// left out, as a new object in place of the old one.
void Selection::pruneDestinations(const DestinationTargets::Names& names, const char* key,
                                  bool tree)
{
    if (!names.present) {
        return;
    }
    TreeWriter::TextPairs kept;
    for (const DestinationTargets::Named& named : names.entries) {
        if (named.page != 0 && leadsNowhere(named.page)) {
            ++report.destinationsDropped;
        } else {
            kept.emplace_back(named.key, named.value);
        }
    }
    if (kept.size() == names.entries.size()) {
        return;
    }
    int32_t replacement = 0;
    if (tree) {
        replacement = TreeWriter::addTo(*overlay, NameTree::Kind::Names, kept);
    } else {
        std::string dictionary = "<<";
        for (const auto& entry : kept) {
            dictionary += "\n" + entry.first + " " + entry.second;
        }
        replacement = overlay->addObjects(1);
        overlay->setValue(replacement, 0, dictionary + "\n>>");
    }
    edits.setEntry(names.holder, key, std::to_string(replacement) + " 0 R");
}

void Selection::editCatalog(const PartValue& catalog)
{
    edits.setEntry(catalog, "/Pages", input.referenceTo(newRoot));
    Value openAction;
    PartValue action, kind;
    if (!findPartEntry(catalog, "/OpenAction", openAction) ||
        !reader.resolve(catalog, openAction, action)) {
        return;
    }
    int32_t target = 0;
    if (action.isArray()) {
        target = targets.pageOf(reader, catalog, openAction);
    } else if (reader.lookup(action, "/S", kind) && kind.text == "/GoTo") {
        Value destination;
        if (findPartEntry(action, "/D", destination)) {
            target = targets.pageOf(reader, action, destination);
        }
    }
    if (target != 0 && leadsNowhere(target)) {
        edits.removeEntry(catalog, "/OpenAction");
        report.partsLeftOut.push_back("open action");
    }
}

bool readCatalog(PartReader& reader, PartValue& catalog, int32_t& pagesRoot)
{
    Value pages;
    if (!reader.readObject(reader.source().rootNumber(), catalog) || !catalog.isDictionary() ||
        !findPartEntry(catalog, "/Pages", pages) || !pages.isReference) {
        return false;
    }
    pagesRoot = pages.reference.number;
    return true;
}

// A bookmark for the file over its whole outline, without a selection.
void addFileBookmark(MergeInput& input, const InputShape& shape)
{
    PartReader reader(input);
    PartValue catalog;
    int32_t pagesRoot = 0;
    PageList list;
    if (!readCatalog(reader, catalog, pagesRoot) || !list.read(reader, pagesRoot, true) ||
        list.size() == 0) {
        return; // the join refuses the input, or it has no page to point at
    }
    auto overlay = std::make_unique<InputOverlay>(input.count());
    ShapeEdits edits;
    OutlineShaping outline;
    outline.read(reader, catalog);
    outline.addFileItem(documentTitle(reader, catalog, shape.fileName), list.page(0),
                        input.entryGeneration(list.page(0)));
    outline.write(input, catalog, edits, *overlay);
    edits.applyTo(*overlay);
    input.setOverlay(std::move(overlay));
}
} // namespace

void shapeInput(MergeInput& input, const InputShape& shape, ShapeReport& report)
{
    if (!shape.selects) {
        if (shape.fileBookmark) {
            addFileBookmark(input, shape);
        }
        return;
    }
    PartReader reader(input);
    PartValue catalog;
    int32_t pagesRoot = 0;
    PageList list;
    if (!readCatalog(reader, catalog, pagesRoot) || !list.read(reader, pagesRoot)) {
        throw CPdfException(
            formatMessage(MergeMessages::PageTreeRootUnusable, input.path().c_str()));
    }
    Selection selection(input, shape, report);
    selection.run(catalog, list);
}

int64_t selectablePages(MergeInput& input)
{
    PartReader reader(input);
    PartValue catalog;
    int32_t pagesRoot = 0;
    PageList list;
    if (!readCatalog(reader, catalog, pagesRoot) || !list.read(reader, pagesRoot)) {
        return -1;
    }
    return static_cast<int64_t>(list.size());
}
