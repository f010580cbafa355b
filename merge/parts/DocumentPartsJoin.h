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
#include <string>
#include <vector>

class CatalogEdits;
class MergeInput;
class MergeOutput;
class Renumbering;

class DocumentPartsJoin
{
public:
    // Reads both inputs' parts and decides what is joined: the renames (as
    // edits of the second input), the objects the joined parts take (the
    // output table grows by them) and the catalog edits that name them.
    void findParts(MergeInput& first, MergeInput& second, const Renumbering& numbering,
                   MergeOutput& output, CatalogEdits& catalog);

    // The edits of the second input, made as its objects are copied.
    const SecondInputEdits& secondInputEdits() const { return edits; }
    // The watcher of duplicate detection's sweep; null when the join edits nothing.
    SecondInputWatcher* sweepWatcher() { return edits.active() ? &edits : nullptr; }

    // Writes the objects of the joined parts.
    void writeJoinedParts(const Renumbering& numbering, MergeOutput& output) const;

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
    void numberJoinedParts(const Renumbering& numbering, MergeOutput& output,
                           CatalogEdits& catalog);
    void joinNamesDictionary(const PartValue* names, CatalogEdits& catalog);

    // The parts that are joined.
    struct Joining
    {
        bool destinations = false;
        bool attachments = false;
        bool form = false;
        bool labels = false;
        bool layers = false;
        bool threads = false;
        bool files = false;
    } joining;
    PartValue firstNames; // the first input's names dictionary
    bool hasFirstNames = false;

    DestinationJoin destinations;
    JoinedNames attachments;
    AcroFormJoin form;
    PageLabelJoin labels;
    StructureTreeJoin structure;
    OptionalContentJoin layers;
    CatalogArrayJoin threads{"/Threads"};
    CatalogArrayJoin files{"/AF"};
    SecondInputEdits edits;

    // Numbers of the new objects; 0: not written.
    int32_t namesDictionary = 0;
    int32_t destinationTree = 0;
    int32_t destinationDictionary = 0;
    int32_t attachmentTree = 0;
    int32_t joinedForm = 0;
    int32_t labelTree = 0;
    int32_t joinedLayers = 0;
    int32_t threadArray = 0;
    int32_t fileArray = 0;
    JoinedText namesText;
    std::vector<std::string> leftOut;
};

#endif
