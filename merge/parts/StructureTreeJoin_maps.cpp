// StructureTreeJoin: the maps of both trees joined (roles, classes,
// namespaces) and the catalog's marks.
//
// Format notes: a role map maps a role (a name) to the role it stands for,
// which may be mapped in turn (real maps also map standard roles to
// themselves, which maps nothing); the first input's map keeps every meaning
// it had, so a second-input role is renamed when the first maps it to
// another role, and when the first maps a role to it (the second's entry
// would carry the first's elements on to its own meaning). A class map's
// values are attribute objects, compared by nothing: every class both have
// is renamed in the second.
#include "parts/StructureTreeJoin.h"

#include "io/MergeOutput.h"
#include "io/Renumbering.h"
#include "parts/CatalogEdits.h"
#include "text/StringTokens.h"

#include <unordered_set>

using namespace ObjectTextScanner;

namespace {
const char* const MarkFlags[] = {"/Marked", "/UserProperties", "/Suspects"};

std::string_view spanText(const PartValue& holder, size_t begin, size_t end)
{
    return std::string_view(holder.text).substr(begin, end - begin);
}

std::string nameToken(const std::string& bytes)
{
    std::string token;
    StringTokens::appendToken(token, bytes, StringTokens::TokenForm::Name);
    return token;
}
} // namespace

bool StructureTreeJoin::readRoleMap(Side& side, PartReader& reader)
{
    Value entry;
    if (!findPartEntry(side.root, "/RoleMap", entry) || reader.namesNothing(entry)) {
        return true;
    }
    PartValue map;
    if (!reader.resolve(side.root, entry, map) || !map.isDictionary()) {
        return false;
    }
    forEachEntry(map, [&](const Token& key, const Value& value) {
        if (value.kind != TokenKind::Name || value.isReference) {
            return; // a role mapped to no name maps nothing
        }
        Role role;
        role.key = StringTokens::decode(map.data(), key.begin, key.end);
        role.value = StringTokens::decode(map.data(), value.begin, value.end);
        if (role.key == role.value) {
            return; // a role mapped to itself is as good as unmapped
        }
        role.keyText = std::string(spanText(map, key.begin, key.end));
        role.valueText = std::string(spanText(map, value.begin, value.end));
        if (side.roleIndex.emplace(role.key, side.roles.size()).second) {
            side.roles.push_back(std::move(role));
        }
    });
    return true;
}

void StructureTreeJoin::joinRoleMaps()
{
    const Side& one = sides[0];
    const Side& two = sides[1];
    if (two.roles.empty()) {
        return;
    }
    std::unordered_set<std::string> used;
    std::unordered_set<std::string> firstTargets;
    for (const Role& role : one.roles) {
        used.insert(role.key);
        used.insert(role.value);
        firstTargets.insert(role.value);
    }
    for (const Role& role : two.roles) {
        used.insert(role.key);
        used.insert(role.value);
    }
    std::vector<bool> shared(two.roles.size(), false);
    for (size_t i = 0; i < two.roles.size(); ++i) {
        const Role& role = two.roles[i];
        auto mapped = one.roleIndex.find(role.key);
        bool clash = mapped != one.roleIndex.end() ? one.roles[mapped->second].value != role.value
                                                   : firstTargets.count(role.key) != 0;
        shared[i] = mapped != one.roleIndex.end() && !clash;
        if (clash) {
            std::string newName = StringTokens::freshName(
                role.key, [&used](const std::string& candidate) { return used.count(candidate); });
            used.insert(newName);
            roleRenames.emplace(role.key, newName);
        }
    }
    roleMapText = "<<";
    for (const Role& role : one.roles) {
        roleMapText += " " + role.keyText + " " + role.valueText;
    }
    for (size_t i = 0; i < two.roles.size(); ++i) {
        if (shared[i]) {
            continue;
        }
        const Role& role = two.roles[i];
        auto key = roleRenames.find(role.key);
        auto value = roleRenames.find(role.value);
        roleMapText += " " + (key != roleRenames.end() ? nameToken(key->second) : role.keyText);
        roleMapText +=
            " " + (value != roleRenames.end() ? nameToken(value->second) : role.valueText);
    }
    roleMapText += " >>";
}

void StructureTreeJoin::joinClassMaps()
{
    const Side& one = sides[0];
    const Side& two = sides[1];
    if (!two.hasClassMap) {
        return;
    }
    std::unordered_set<std::string> firstClasses;
    std::unordered_set<std::string> used;
    forEachEntry(one.classMap, [&](const Token& key, const Value&) {
        firstClasses.insert(StringTokens::decode(one.classMap.data(), key.begin, key.end));
    });
    used = firstClasses;
    forEachEntry(two.classMap, [&](const Token& key, const Value&) {
        used.insert(StringTokens::decode(two.classMap.data(), key.begin, key.end));
    });
    classMapText.append("<<");
    forEachEntry(one.classMap, [&](const Token& key, const Value& value) {
        classMapText.append("\n");
        classMapText.append(spanText(one.classMap, key.begin, value.end));
    });
    forEachEntry(two.classMap, [&](const Token& key, const Value& value) {
        std::string name = StringTokens::decode(two.classMap.data(), key.begin, key.end);
        classMapText.append("\n");
        if (firstClasses.count(name) != 0) {
            auto renamed = classRenames.find(name);
            if (renamed == classRenames.end()) {
                std::string newName = StringTokens::freshName(
                    name, [&used](const std::string& candidate) { return used.count(candidate); });
                used.insert(newName);
                renamed = classRenames.emplace(name, newName).first;
            }
            classMapText.append(nameToken(renamed->second));
        } else {
            classMapText.append(spanText(two.classMap, key.begin, key.end));
        }
        classMapText.append(" ");
        classMapText.appendFrom(InputSide::Second, spanText(two.classMap, value.begin, value.end));
    });
    classMapText.append("\n>>");
}

// Each flag holds for the output when it holds for either input; the first
// input's other entries stay. The catalog changes only when the second
// input adds a flag.
void StructureTreeJoin::joinMarks(CatalogEdits& catalog) const
{
    const Side& one = sides[0];
    const Side& two = sides[1];
    bool adds = false;
    for (int i = 0; i < 3; ++i) {
        adds = adds || (two.marks[i] && !one.marks[i]);
    }
    if (!adds) {
        return;
    }
    std::string text = "<<";
    forEachEntry(one.markInfo, [&](const Token& key, const Value& value) {
        for (const char* flag : MarkFlags) {
            if (tokenIs(one.markInfo.data(), key, flag)) {
                return;
            }
        }
        text += " ";
        text += spanText(one.markInfo, key.begin, value.end);
    });
    for (int i = 0; i < 3; ++i) {
        if (one.marks[i] || two.marks[i]) {
            text += std::string(" ") + MarkFlags[i] + " true";
        }
    }
    catalog.setValue("/MarkInfo", text + " >>");
}

// Both inputs' namespaces, each once: an equal namespace of the second
// input may stand replaced by the first's.
void StructureTreeJoin::writeNamespaces(int32_t number, const Renumbering& numbering,
                                        MergeOutput& output) const
{
    output.beginObject(number);
    output.writeText("[");
    std::unordered_set<int32_t> written;
    for (int side = 0; side < 2; ++side) {
        const PartValue& spaces = sides[side].namespaces;
        forEachElement(spaces, [&](const Value& element) {
            std::string_view text = spanText(spaces, element.begin, element.end);
            output.writeText(" ");
            if (!element.isReference) {
                writeValueFrom(side == 0 ? InputSide::First : InputSide::Second, text, numbering,
                               output);
                return;
            }
            int32_t target = side == 0 ? element.reference.number
                                       : numbering.mapSecondNumber(element.reference.number);
            if (written.insert(target).second) {
                output.writeReference(target, element.reference.generation);
            }
        });
    }
    output.writeText(" ]");
    output.endObject();
}
