// StructureTreeJoin: the logical structure of both inputs (the structure
// tree of a tagged document) as the one tree of the output, so that the
// second document keeps its tags, read in their order after the first's.
//
// The first input's structure tree root is joined in place: its top
// elements stay its kids, and the second's follow them (each gets the root
// as its new /P); its parent tree (ParentTreeJoin), /RoleMap, /ClassMap,
// /IDTree and /Namespaces become the joined ones, new objects but for the
// role map, which holds names only and is written in the root. When each
// document is one /Document element (after its role map), the first's
// stays the only top element and the second's becomes its last kid, as a
// /Part: a tree has one document at its top, and a document of several
// parts is what the joined file is. When the second input's language
// differs from the first's, the second's top elements carry it (/Lang),
// unless they have their own. Every other element is copied as it is; its
// references to pages, annotations and XObjects follow them, and the
// second input's parent tree keys are shifted as SecondInputEdits copies
// the objects that name them.
//
// Names: a second-input role (a key of /RoleMap) that the first input maps
// otherwise, or uses as the role it maps to, gets a new name (its name
// followed by "-2", as JoinedNames makes them), in its elements' /S too; a
// second-input class (a key of /ClassMap) that the first also has is
// renamed in the elements' /C; an ID that both have, in the second's
// /IDTree, its element's /ID and the /Headers of table cells.
//
// A tree joined only from the second input (the first has none) is the
// second's own root, named by the catalog; when the first input's pages,
// annotations or XObjects carry parent tree keys all the same, the second's
// keys are shifted past them and its parent tree is written anew, so that
// none of the first's leads into the second's tree. A tree that cannot be
// read is left out, and the pages join all the same; the second input's
// parent tree keys are then removed, so that none leads to an element of
// the other document (nor of a tree that a later file of a list brings). /MarkInfo is joined
// flag by flag (a flag of either input holds for the output).
#ifndef CORVEX_MERGE_PARTS_STRUCTURETREEJOIN_H
#define CORVEX_MERGE_PARTS_STRUCTURETREEJOIN_H

#include "io/RenumberedCopy.h"
#include "parts/JoinedNames.h"
#include "parts/JoinedText.h"
#include "parts/ParentTreeJoin.h"
#include "parts/PartReader.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class CatalogEdits;
class MergeInput;
class SecondInputEdits;

class StructureTreeJoin
{
public:
    // Reads an input's /StructTreeRoot and its top elements, the catalog's
    // /Lang and /MarkInfo.
    PartState read(InputSide side, PartReader& reader, const PartValue& catalog);
    // After both are read: decides how the second input's tree is joined,
    // reads what that needs and names the renames; false when the second
    // input's tree, read whole, cannot be joined (what it needs of either
    // tree cannot be read, or is beyond the join's bounds).
    bool join(PartReader& first, PartReader& second, SecondInputEdits& edits);
    // Calls visit(kind, from, to) for each rename, kind "role", "class" or
    // "ID", each kind's in the order of their names.
    template <typename Visit> void forEachRename(Visit visit) const
    {
        const std::unordered_map<std::string, std::string>* maps[2] = {&roleRenames, &classRenames};
        const char* kinds[2] = {"role", "class"};
        for (int i = 0; i < 2; ++i) {
            std::map<std::string, std::string> sorted(maps[i]->begin(), maps[i]->end());
            for (const auto& rename : sorted) {
                visit(kinds[i], rename.first, rename.second);
            }
        }
        if (joinsIds) {
            ids.forEachRename(
                [&](std::string_view from, std::string_view to) { visit("ID", from, to); });
        }
    }
    // New objects the join writes.
    int32_t objectCount() const;
    // Gives the new objects their numbers from firstNumber on and makes the
    // edits that name them, of the catalog and the first input's root (or
    // the second's, when it is the output's).
    void number(int32_t firstNumber, const Renumbering& numbering, CatalogEdits& catalog,
                SecondInputEdits& edits);
    void write(const Renumbering& numbering, MergeOutput& output) const;

private:
    enum class Mode
    {
        None,       // the output's tree, if any, is the first input's as it was
        SecondOnly, // the first input has none: the second's root is the output's
        Both,       // the trees joined in the first input's root
    };
    // The kids of a /K value (the top elements of a tree, or the kids of
    // its one top element): an array of them, or the one kid itself, held
    // in the text of the element (or root) or in an array object of its own
    // (then holder points at array: a Kids stays where it is read).
    struct Kids
    {
        PartValue array;                   // an array object that /K names
        const PartValue* holder = nullptr; // the text that span is in
        ObjectTextScanner::Value span;     // /K's value
        bool isArray = false;
    };
    struct Role
    {
        std::string key; // as bytes
        std::string value;
        std::string keyText; // as written
        std::string valueText;
    };
    struct Side
    {
        PartState state = PartState::Absent;
        bool rootIndirect = false;
        PartValue root;
        Kids tops;
        std::string language; // /Lang of the catalog, as bytes; languageText as written
        std::string languageText;
        bool marks[3] = {false, false, false}; // MarkFlags
        PartValue markInfo;
        bool hasMarkInfo = false;
        std::vector<Role> roles;
        std::unordered_map<std::string, size_t> roleIndex;
        PartValue classMap;
        bool hasClassMap = false;
        PartValue namespaces;
        bool hasNamespaces = false;
    };

    bool readDetails(InputSide side, PartReader& reader);
    bool shiftPastFirstKeys(PartReader& first, PartReader& second, SecondInputEdits& edits);
    void editSecondRoot(SecondInputEdits& edits) const;
    void readMarks(Side& side, PartReader& reader, const PartValue& catalog);
    std::string typeOf(const Side& side, PartReader& reader, const PartValue& element) const;
    static bool renamed(const std::unordered_map<std::string, std::string>& renames,
                        std::string_view name, std::string& newName);
    // StructureTreeJoin_tops.cpp
    bool readKids(PartReader& reader, const PartValue& holder, Kids& kids);
    template <typename Visit> static void forEachKid(const Kids& kids, Visit visit);
    static size_t kidCount(const Kids& kids, size_t limit);
    static std::string_view kidsInner(const Kids& kids);
    bool joinsDocuments(PartReader& first, PartReader& second);
    void editSecondTops(const std::string& parent, PartReader& second, SecondInputEdits& edits);
    TextEdits topEdits(const PartValue& element, const std::string& parent) const;
    // StructureTreeJoin_maps.cpp
    bool readRoleMap(Side& side, PartReader& reader);
    void joinRoleMaps();
    void joinClassMaps();
    void joinMarks(CatalogEdits& catalog) const;
    void writeNamespaces(int32_t number, const Renumbering& numbering, MergeOutput& output) const;

    Side sides[2];
    Mode mode = Mode::None;
    bool documents = false; // the second's Document joins the first's as a part
    PartValue firstDocument;
    Kids documentKids;
    bool needsLanguage = false;
    int32_t secondRootGeneration = 0;
    bool shiftsSecondTree = false; // the second's root, alone, with its keys shifted
    ParentTreeJoin parentTree;
    JoinedNames ids;
    bool joinsIds = false;
    std::unordered_map<std::string, std::string> roleRenames;
    std::unordered_map<std::string, std::string> classRenames;
    std::string roleMapText; // the joined /RoleMap, when the second has one
    JoinedText kidsText;     // the joined kids, of the root or of the first's Document
    JoinedText classMapText;

    // Numbers of the new objects; 0: not written.
    int32_t kidsArray = 0;
    int32_t parentTreeRoot = 0;
    int32_t classMapObject = 0;
    int32_t idTreeRoot = 0;
    int32_t namespacesArray = 0;
};

#endif
