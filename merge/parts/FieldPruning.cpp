#include "parts/FieldPruning.h"

#include "io/MergeInput.h"
#include "parts/InputShape.h"
#include "parts/PartReader.h"
#include "parts/ShapeEdits.h"

#include <vector>

using namespace ObjectTextScanner;

namespace {
// Field trees are a few levels deep; kids nested deeper are not followed.
constexpr int MaxDepth = 32;

class FieldTree
{
public:
    FieldTree(PartReader& reader, const std::unordered_set<int32_t>& keptAnnotations,
              ShapeEdits& edits)
        : reader(reader), keptAnnotations(keptAnnotations), edits(edits),
          seen(static_cast<size_t>(std::max(reader.source().count(), 0)))
    {
    }

    // Whether the field that element of holder is stays; the kids of one
    // that stays lose those that do not.
    bool keeps(const PartValue& holder, const Value& element, int depth)
    {
        int32_t n = element.isReference ? element.reference.number : 0;
        if (n != 0) {
            if (n < 0 || static_cast<size_t>(n) >= seen.size() || seen[n]) {
                return n > 0 && static_cast<size_t>(n) < seen.size() && kept.count(n) != 0;
            }
            seen[n] = true;
            if (keptAnnotations.count(n) != 0) {
                kept.insert(n);
                return true;
            }
        }
        PartValue field, kids;
        if (depth >= MaxDepth || !reader.resolve(holder, element, field) ||
            !field.isDictionary() || !reader.lookup(field, "/Kids", kids) || !kids.isArray()) {
            return false;
        }
        std::vector<Value> dropped;
        bool anyKept = false;
        forEachElement(kids, [&](const Value& kid) {
            if (keeps(kids, kid, depth + 1)) {
                anyKept = true;
            } else {
                dropped.push_back(kid);
            }
        });
        if (!anyKept) {
            return false;
        }
        for (const Value& kid : dropped) {
            edits.removeElement(kids, kid);
        }
        if (n != 0) {
            kept.insert(n);
        }
        return true;
    }

    std::unordered_set<int32_t> kept; // field objects that stay

private:
    PartReader& reader;
    const std::unordered_set<int32_t>& keptAnnotations;
    ShapeEdits& edits;
    std::vector<bool> seen;
};
} // namespace

void pruneFields(PartReader& reader, const PartValue& catalog,
                 const std::unordered_set<int32_t>& keptAnnotations, ShapeEdits& edits,
                 ShapeReport& report)
{
    PartValue form, fields, order;
    if (!reader.lookup(catalog, "/AcroForm", form) || !form.isDictionary() ||
        !reader.lookup(form, "/Fields", fields) || !fields.isArray()) {
        return;
    }
    FieldTree tree(reader, keptAnnotations, edits);
    forEachElement(fields, [&](const Value& element) {
        if (!tree.keeps(fields, element, 0)) {
            edits.removeElement(fields, element);
            ++report.fieldsDropped;
        }
    });
    if (reader.lookup(form, "/CO", order) && order.isArray()) {
        forEachElement(order, [&](const Value& element) {
            if (element.isReference && tree.kept.count(element.reference.number) == 0) {
                edits.removeElement(order, element);
            }
        });
    }
}
