#include "parts/OptionalContentJoin.h"

#include "io/MergeInput.h"
#include "parts/SecondInputEdits.h"

#include <algorithm>
#include <unordered_set>

using namespace ObjectTextScanner;

namespace {
// Entries of /OCProperties and of its /D that the join writes itself.
const char* const JoinedProperties[] = {"/OCGs", "/D", "/Configs", nullptr};
const char* const JoinedConfiguration[] = {"/BaseState", "/ON",     "/OFF", "/Order",
                                           "/RBGroups",  "/Locked", "/AS",  nullptr};
// The arrays of the default configurations that follow one another.
const char* const ConfigurationArrays[] = {"/Order", "/RBGroups", "/Locked", "/AS"};

std::string_view spanText(const PartValue& holder, const Value& span)
{
    return std::string_view(holder.text).substr(span.begin, span.end - span.begin);
}

InputSide sideOf(int side)
{
    return side == 0 ? InputSide::First : InputSide::Second;
}

// The object numbers of the references in an array value.
std::unordered_set<int32_t> referencedIn(PartReader& reader, const PartValue& holder,
                                         const char* key)
{
    std::unordered_set<int32_t> numbers;
    PartValue array;
    if (reader.lookup(holder, key, array)) {
        forEachElement(array, [&numbers](const Value& element) {
            if (element.isReference) {
                numbers.insert(element.reference.number);
            }
        });
    }
    return numbers;
}
} // namespace

PartState OptionalContentJoin::read(InputSide side, PartReader& reader, const PartValue& catalog)
{
    Side& read = sides[side == InputSide::Second ? 1 : 0];
    Value entry;
    if (!findPartEntry(catalog, "/OCProperties", entry)) {
        return PartState::Absent;
    }
    if (!reader.resolve(catalog, entry, read.properties) || !read.properties.isDictionary() ||
        !reader.lookup(read.properties, "/OCGs", read.groupArray) || !read.groupArray.isArray()) {
        return PartState::Unreadable;
    }
    if (findPartEntry(read.properties, "/D", entry)) {
        if (!reader.resolve(read.properties, entry, read.configuration) ||
            !read.configuration.isDictionary()) {
            return PartState::Unreadable;
        }
        read.hasConfiguration = true;
    }
    readStates(reader, read);
    return PartState::Read;
}

// Every group once, with its state in its own document.
void OptionalContentJoin::readStates(PartReader& reader, Side& side)
{
    bool baseOff = false;
    std::unordered_set<int32_t> on, off;
    if (side.hasConfiguration) {
        PartValue base;
        baseOff = reader.lookup(side.configuration, "/BaseState", base) && base.text == "/OFF";
        on = referencedIn(reader, side.configuration, "/ON");
        off = referencedIn(reader, side.configuration, "/OFF");
    }
    std::unordered_set<int32_t> listed;
    forEachElement(side.groupArray, [&](const Value& element) {
        if (!element.isReference || !listed.insert(element.reference.number).second) {
            return;
        }
        int32_t n = element.reference.number;
        side.groups.push_back(Group{element, baseOff ? on.count(n) != 0 : off.count(n) == 0});
    });
}

void OptionalContentJoin::join(PartReader& first, PartReader& second, SecondInputEdits& edits)
{
    for (const Group& group : sides[1].groups) {
        edits.keepApart(group.span.reference.number);
    }
    joined.append("<<\n/OCGs [");
    for (int side = 0; side < 2; ++side) {
        for (const Group& group : sides[side].groups) {
            joined.append(" ");
            joined.appendFrom(sideOf(side), spanText(sides[side].groupArray, group.span));
        }
    }
    joined.append(" ]\n/D <<\n/ON [");
    appendGroups(true);
    joined.append(" ]\n/OFF [");
    appendGroups(false);
    joined.append(" ]");
    const PartValue* configurations[2] = {
        sides[0].hasConfiguration ? &sides[0].configuration : nullptr,
        sides[1].hasConfiguration ? &sides[1].configuration : nullptr};
    for (const char* key : ConfigurationArrays) {
        appendArrays(first, second, configurations, key);
    }
    int main = sides[0].hasConfiguration || !sides[1].hasConfiguration ? 0 : 1;
    if (configurations[main] != nullptr) {
        appendOtherEntries(*configurations[main], sideOf(main), JoinedConfiguration);
    }
    joined.append("\n>>");
    const PartValue* properties[2] = {
        sides[0].properties.isDictionary() ? &sides[0].properties : nullptr, &sides[1].properties};
    appendArrays(first, second, properties, "/Configs");
    main = properties[0] != nullptr ? 0 : 1;
    appendOtherEntries(*properties[main], sideOf(main), JoinedProperties);
    joined.append("\n>>");
}

void OptionalContentJoin::appendGroups(bool on)
{
    for (int side = 0; side < 2; ++side) {
        for (const Group& group : sides[side].groups) {
            if (group.on == on) {
                joined.append(" ");
                joined.appendFrom(sideOf(side), spanText(sides[side].groupArray, group.span));
            }
        }
    }
}

// The elements of both holders' arrays under key, the first's first; no
// entry when neither has one.
void OptionalContentJoin::appendArrays(PartReader& first, PartReader& second,
                                       const PartValue* holders[2], const char* key)
{
    PartValue arrays[2];
    PartReader* readers[2] = {&first, &second};
    bool any = false;
    for (int side = 0; side < 2; ++side) {
        if (holders[side] != nullptr && readers[side]->lookup(*holders[side], key, arrays[side]) &&
            arrays[side].isArray()) {
            any = true;
        }
    }
    if (!any) {
        return;
    }
    joined.append("\n");
    joined.append(key);
    joined.append(" [");
    for (int side = 0; side < 2; ++side) {
        forEachElement(arrays[side], [&](const Value& element) {
            joined.append(" ");
            joined.appendFrom(sideOf(side), spanText(arrays[side], element));
        });
    }
    joined.append(" ]");
}

void OptionalContentJoin::appendOtherEntries(const PartValue& dictionary, InputSide side,
                                             const char* const* joinedKeys)
{
    forEachEntry(dictionary, [&](const Token& key, const Value& value) {
        for (const char* const* joinedKey = joinedKeys; *joinedKey != nullptr; ++joinedKey) {
            if (tokenIs(dictionary.data(), key, *joinedKey)) {
                return;
            }
        }
        joined.append("\n");
        joined.appendFrom(
            side, std::string_view(dictionary.text).substr(key.begin, value.end - key.begin));
    });
}

void OptionalContentJoin::write(int32_t number, const Renumbering& numbering,
                                MergeOutput& output) const
{
    joined.writeObject(number, numbering, output);
}
