// DocumentPartsJoin: the parts of the two documents that hang from their
// catalogs rather than from their pages, joined so that the second input
// keeps them: named destinations (DestinationJoin), the interactive form
// (AcroFormJoin), page labels (PageLabelJoin), attachments (the
// /EmbeddedFiles name tree, joined as JoinedNames), the logical structure
// (StructureTreeJoin), optional content (OptionalContentJoin), article
// threads and associated files (CatalogArrayJoin). Document-level
// JavaScript, /OpenAction, viewer preferences, /Metadata, /OutputIntents
// and /Lang stay the first input's.
//
// A part is joined only when the second input has some of it (page labels:
// when either input has them; a structure tree of the first input alone
// changes the second's pages, whose parent tree keys would lead into it);
// otherwise nothing of this join shows in the output. A part that cannot
// be read is left out of the join: the first input's stays as it was, the
// second's is not joined, and the pages join all the same. The joined parts
// are new objects, numbered after the second input's, that the first
// catalog names in place of its own.
//
// A list joins the names, the form and the page labels of its files one
// after another in memory and writes them once, after its last file, so
// that each file costs its own parts only. The parts that a join reads
// from the first input's objects at large (the structure tree, optional
// content, article threads, associated files) are joined and written by
// each file's join, as a pair's are, from the output so far; the list shows
// that output its catalog and the objects joined in place as their edits
// make them (CatalogEdits::editedTexts).
#ifndef CORVEX_MERGE_PARTS_DOCUMENTPARTSJOIN_H
#define CORVEX_MERGE_PARTS_DOCUMENTPARTSJOIN_H

#include "parts/AcroFormJoin.h"
#include "parts/CatalogArrayJoin.h"
#include "parts/DestinationJoin.h"
#include "parts/JoinedNames.h"
#include "parts/JoinedText.h"
#include "parts/OptionalContentJoin.h"
#include "parts/PageLabelJoin.h"
#include "parts/SecondInputEdits.h"
#include "parts/StructureTreeJoin.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CatalogEdits;
class MergeInput;
class MergeOutput;
class Renumbering;

class DocumentPartsJoin
{
public:
    // Reads the second input's parts and joins them to the first's: decides
    // what is joined and the renames (as edits of the second input). The
    // first input's side of a kept part (names, form, labels) is read on
    // the first join that joins it; a list's later joins go on from what
    // the joins before kept (keepValues).
    void join(MergeInput& first, MergeInput& second);

    // The edits of the second input, made as its objects are copied.
    const SecondInputEdits& secondInputEdits() const { return edits; }
    // The watcher of duplicate detection's sweep; null when the join edits nothing.
    SecondInputWatcher* sweepWatcher() { return edits.active() ? &edits : nullptr; }

    // A list's: once the second input's numbering is final, its values kept
    // in output numbers for the next join, which needs neither its
    // numbering nor its file.
    void keepValues(const Renumbering& numbering);
    // Forgets what a join that failed added: the parts are those the joins
    // before it kept.
    void dropPending();

    // The objects the joined parts take (the output table grows by them)
    // and the catalog edits that name them, then their writing. A pair's
    // join numbers and writes all its parts (Parts::All); a list's joins
    // each number and write the parts of their own (Parts::OfTheJoin), and
    // the list the parts it kept after its last file (Parts::Kept).
    enum class Parts
    {
        All,
        OfTheJoin,
        Kept,
    };
    void number(Parts parts, const Renumbering& numbering, MergeOutput& output,
                CatalogEdits& catalog);
    void writeJoinedParts(Parts parts, const Renumbering& numbering, MergeOutput& output) const;

    // What the join did, for a job's report: each second-input name it
    // renamed (kind: "destination", "attachment", "field", "font", "role",
    // "class" or "ID"; names
    // as their bytes), and the parts it left out.
    struct Rename
    {
        const char* kind;
        std::string from;
        std::string to;
    };
    std::vector<Rename> renames() const;
    const std::vector<std::string>& partsLeftOut() const { return leftOut; }

private:
    void readSecondParts(PartReader& reader, const PartValue& catalog);
    void readFirstParts(PartReader& reader, const PartValue& catalog);
    void renameClashes(PartReader& first, PartReader& second);
    void noteUnreadable(PartState state, const char* part);
    void joinNamesDictionary(const PartValue* names, CatalogEdits& catalog);

    // The kept parts joined now, and those the output has joined.
    struct Kept
    {
        bool destinations = false;
        bool attachments = false;
        bool form = false;
        bool labels = false;
    } joining, joined, joinedBefore;
    bool pending = false; // a join's values are not kept yet
    // The first input's side read (its names dictionary, form and labels),
    // and the parts whose first side could not be read: those stay the
    // first input's, never joined.
    bool namesRead = false;
    bool formRead = false;
    bool labelsRead = false;
    bool namesUnreadable = false;
    Kept blocked;
    PartValue firstNames; // the first input's names dictionary
    bool hasFirstNames = false;

    DestinationJoin destinations;
    JoinedNames attachments;
    AcroFormJoin form;
    PageLabelJoin labels;
    // The parts each join joins and writes itself, made anew for each.
    struct OwnParts
    {
        StructureTreeJoin structure;
        OptionalContentJoin layers;
        CatalogArrayJoin threads{"/Threads"};
        CatalogArrayJoin files{"/AF"};
        bool joinsLayers = false;
        bool joinsThreads = false;
        bool joinsFiles = false;
        // Numbers of the new objects; 0: not written.
        int32_t joinedLayers = 0;
        int32_t threadArray = 0;
        int32_t fileArray = 0;
    };
    std::unique_ptr<OwnParts> own = std::make_unique<OwnParts>();
    SecondInputEdits edits;

    // Numbers of the new objects; 0: not written.
    int32_t namesDictionary = 0;
    int32_t destinationTree = 0;
    int32_t destinationDictionary = 0;
    int32_t attachmentTree = 0;
    int32_t joinedForm = 0;
    int32_t labelTree = 0;
    JoinedText namesText;
    std::vector<std::string> leftOut;
};

#endif
