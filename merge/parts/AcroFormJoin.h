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
    // the edits' /DA) and puts the joined form's text together.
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

    void readFieldNames(PartReader& reader, Field& field, std::vector<bool>& visited);
    void renameFields(SecondInputEdits& edits);
    // AcroFormJoin_resources.cpp
    void joinResources(PartReader& first, PartReader& second);
    bool sameFont(PartReader& first, const PartValue& fonts1, const ObjectTextScanner::Value& font1,
                  PartReader& second, const PartValue& fonts2,
                  const ObjectTextScanner::Value& font2);
    void appendSecondAppearance(PartReader& second, const ObjectTextScanner::Value& appearance);
    void appendFormEntries(PartReader& first, PartReader& second);

    Form forms[2];
    std::unordered_map<std::string, std::string> fieldRenames;
    std::unordered_map<std::string, std::string> fontRenames;
    JoinedText joined;
};

#endif
