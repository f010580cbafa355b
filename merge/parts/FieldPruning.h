// FieldPruning: the form fields of an input that a page selection keeps. A
// field stays when one of its widgets is an annotation of a page that stays
// (or, for a field with kids, when one of its kids stays); the others leave
// the form's /Fields, their parents' /Kids and the calculation order (/CO),
// so that nothing of the form leads to a page left out.
#ifndef CORVEX_MERGE_PARTS_FIELDPRUNING_H
#define CORVEX_MERGE_PARTS_FIELDPRUNING_H

#include <cstdint>
#include <unordered_set>

class PartReader;
class ShapeEdits;
struct PartValue;
struct ShapeReport;

// keptAnnotations: the annotation objects of the pages that stay.
void pruneFields(PartReader& reader, const PartValue& catalog,
                 const std::unordered_set<int32_t>& keptAnnotations, ShapeEdits& edits,
                 ShapeReport& report);

#endif
