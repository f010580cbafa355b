#include "parts/CatalogArrayJoin.h"

#include "io/MergeOutput.h"

using namespace ObjectTextScanner;

PartState CatalogArrayJoin::read(InputSide side, PartReader& reader, const PartValue& catalog)
{
    int index = side == InputSide::Second ? 1 : 0;
    Value entry;
    if (!findPartEntry(catalog, key, entry)) {
        return PartState::Absent;
    }
    if (!reader.resolve(catalog, entry, arrays[index]) || !arrays[index].isArray()) {
        arrays[index] = PartValue();
        return PartState::Unreadable;
    }
    if (index == 1) {
        size_t pos = 1;
        Value element;
        secondEmpty = !nextValue(arrays[1].data(), arrays[1].size(), pos, element);
    }
    return PartState::Read;
}

void CatalogArrayJoin::write(int32_t number, const Renumbering& numbering,
                             MergeOutput& output) const
{
    output.beginObject(number);
    output.writeText("[");
    for (int side = 0; side < 2; ++side) {
        forEachElement(arrays[side], [&](const Value& element) {
            output.writeText(" ");
            writeValueFrom(side == 0 ? InputSide::First : InputSide::Second,
                           std::string_view(arrays[side].text)
                               .substr(element.begin, element.end - element.begin),
                           numbering, output);
        });
    }
    output.writeText(" ]");
    output.endObject();
}
