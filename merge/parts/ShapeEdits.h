// ShapeEdits: the edits that shaping an input (InputShaping) makes in its
// objects, gathered per object before the input is shown through its
// overlay. Every edit is made in the text of the object that holds the
// value, as the input reads it (PartValue gives where), so that a value
// written inside another object's text (a form inside the catalog, a kid
// array inside a field) is edited where it stands.
#ifndef CORVEX_MERGE_PARTS_SHAPEEDITS_H
#define CORVEX_MERGE_PARTS_SHAPEEDITS_H

#include "parts/PartReader.h"
#include "text/TextEdit.h"

#include <cstdint>
#include <map>
#include <string>

class InputOverlay;

class ShapeEdits
{
public:
    // The entry's value becomes value; a dictionary without the entry gets
    // it right after its "<<".
    void setEntry(const PartValue& dictionary, const char* key, const std::string& value);
    void removeEntry(const PartValue& dictionary, const char* key);
    // Text put in right after the dictionary's "<<" (entries of its own).
    void insertEntries(const PartValue& dictionary, const std::string& entries);
    // An element of an array value taken out.
    void removeElement(const PartValue& array, const ObjectTextScanner::Value& element);

    bool edits(int32_t object) const { return byObject.count(object) != 0; }
    // Hands every edit to the overlay.
    void applyTo(InputOverlay& overlay) const;

private:
    void add(const PartValue& holder, TextEdit edit);

    std::map<int32_t, TextEdits> byObject;
};

#endif
