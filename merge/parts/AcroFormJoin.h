// AcroFormJoin: the interactive forms of both inputs as one /AcroForm, a new
// object: /Fields holds the first input's fields, then the second's; the
// default resources (/DR) of both are joined; /NeedAppearances is true when
// either input sets it; the calculation orders (/CO) follow one another;
// /SigFlags holds the flags of both. The first input's other entries (/DA,
// /Q among them) are kept, the second's taken where the first has none. An
// /XFA form cannot describe the joined fields and is left out.
//
// Names: a field's fully qualified name is its ancestors' partial names
// (/T) and its own, joined by periods. A second-input top-level field whose
// name, or a name below it, is one the first input's fields also have is
// renamed at its top (its /T gets a new name, as JoinedNames makes them), so
// that every name under it is new and the two forms keep separate values;
// second-input fields of one name get one new name, and stay one field. A
// top-level field without /T (its kids carry the names) is given one. A
// /DR font that the first input names differently (another /BaseFont or
// /Subtype) is renamed too, with every /DA of the second input that uses it
// (see SecondInputEdits).
//
// The joined form is kept as its parts (JoinedForm) rather than as one
// text, so that a list joins each of its files to the form its joins
// before made without reading that again: the first input's form is read
// on the first join only, and each later join costs the fields and
// resources of its own file (AcroFormJoin_entries.cpp joins the entries).
#ifndef CORVEX_MERGE_PARTS_ACROFORMJOIN_H
#define CORVEX_MERGE_PARTS_ACROFORMJOIN_H

#include "io/RenumberedCopy.h"
#include "parts/JoinedText.h"
#include "parts/PartReader.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class SecondInputEdits;

class AcroFormJoin
{
public:
    // Reads one input's /AcroForm and the names of its fields.
    PartState read(InputSide side, PartReader& reader, const PartValue& catalog);
    bool secondAddsFields() const { return !forms[1].fields.empty(); }

    // Renames what clashes (fields as edits of the second input, fonts for
    // the edits' /DA) and joins the second input's form to the first's.
    // first reads the first input, or for a list's later join the output so
    // far, which holds what the joined form so far names.
    void join(PartReader& first, PartReader& second, SecondInputEdits& edits);
    bool renamedFont(std::string_view name, std::string& newName) const;
    bool hasFontRenames() const { return !fontRenames.empty(); }
    // The renames made (old name to new), fields' and /DR fonts'.
    const std::unordered_map<std::string, std::string>& fieldRenamesMade() const
    {
        return fieldRenames;
    }
    const std::unordered_map<std::string, std::string>& fontRenamesMade() const
    {
        return fontRenames;
    }
    // Whether either form has an /XFA, which the joined form leaves out.
    bool hasXfa() const;
    // The second input's values put in output numbers (JoinedText::
    // keepValues), ready for a list's next join.
    void keepValues(const Renumbering& numbering);
    // Forgets what a join that failed added to the joined form.
    void dropPending();

    void write(int32_t number, const Renumbering& numbering, MergeOutput& output) const;

private:
    // One top-level field.
    struct Field
    {
        ObjectTextScanner::Value element; // in the form's /Fields array
        PartValue dictionary;
        bool titled = false;
        ObjectTextScanner::Value title; // /T in dictionary.text
        std::vector<std::string> names; // the first parts of the names under it
        TextEdits directEdits;          // for a field written inside /Fields itself
    };
    struct Form
    {
        bool present = false;
        PartValue dictionary;
        PartValue fieldArray;
        std::vector<Field> fields;
    };
    // A resource of a joined /DR category: its name as written and decoded.
    struct Resource
    {
        std::string written;
        std::string name;
        JoinedText value;
    };
    // A category of the joined /DR: its value as one input wrote it, or,
    // once both have it, its resources.
    struct Category
    {
        std::string key; // as written
        std::string name;
        bool whole = true;
        JoinedText value;
        std::vector<Resource> resources;
        std::unordered_set<std::string> names;
        size_t keptResources = 0; // those before this are no failed join's
    };
    // What the joined form holds besides its texts: a join that fails puts
    // it back as it was before (Before).
    struct FormState
    {
        bool hasResources = false; // /DR
        bool hasAppearance = false;
        bool hasAlignment = false;
        bool needAppearances = false;
        bool hasFlags = false; // /SigFlags
        int64_t flags = 0;
        bool hasOrder = false; // /CO
    };
    // The joined form so far.
    struct JoinedForm
    {
        bool started = false; // the first input's form is taken
        FormState state;
        JoinedText fields;
        std::unordered_set<std::string> fieldNames;
        // /DR: none, one input's value as written (whole), or categories.
        bool wholeResources = true;
        JoinedText resources;
        std::vector<Category> categories;
        size_t keptCategories = 0;
        JoinedText appearance; // /DA
        JoinedText alignment;  // /Q
        JoinedText order;      // the elements of /CO
        JoinedText otherEntries; // the first input's entries the join does not make
    };

    void readFieldNames(PartReader& reader, Field& field, std::vector<bool>& visited);
    void takeFirstForm(PartReader& first);
    void renameFields(SecondInputEdits& edits);
    // AcroFormJoin_entries.cpp
    void takeFirstEntries(PartReader& first);
    void joinResources(PartReader& first, PartReader& second);
    bool splitResources(PartReader& first);
    void joinCategory(PartReader& first, Category& category, PartReader& second,
                      const PartValue& names2);
    bool sameFont(PartReader& first, const JoinedText& font1, PartReader& second,
                  const PartValue& fonts2, const ObjectTextScanner::Value& font2);
    void joinSecondEntries(PartReader& second);
    void appendSecondAppearance(PartReader& second, const ObjectTextScanner::Value& appearance);
    JoinedText formText() const;

    // What a join changes of the joined form besides what it appends to
    // its texts, as it was before the join (dropPending).
    struct Before
    {
        FormState state;
        std::vector<std::string> addedNames;
    };
    void rememberBefore();

    Form forms[2];
    JoinedForm joined;
    Before before;
    std::unordered_map<std::string, std::string> fieldRenames;
    std::unordered_map<std::string, std::string> fontRenames;
};

#endif
