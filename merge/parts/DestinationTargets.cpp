#include "parts/DestinationTargets.h"

#include "parts/NameTree.h"
#include "text/StringTokens.h"

using namespace ObjectTextScanner;

namespace {
// Destination dictionaries in dictionaries (/D of a /D): real files have one.
constexpr int MaxNesting = 4;

std::string spanText(const PartValue& holder, const Value& span)
{
    return holder.text.substr(span.begin, span.end - span.begin);
}
} // namespace

void DestinationTargets::read(PartReader& reader, const PartValue& catalog)
{
    PartValue names, root;
    if (reader.lookup(catalog, "/Names", names) && names.isDictionary() &&
        reader.lookup(names, "/Dests", root)) {
        nameTree.present = true;
        nameTree.holder = names;
        NameTree::walk(reader, root, NameTree::Kind::Names,
                       [&](const PartValue& pairs, const Value& key, const Value& value) {
                           if (!StringTokens::isNameOrString(key.kind)) {
                               return;
                           }
                           PartValue resolved;
                           int32_t page = reader.resolve(pairs, value, resolved)
                                              ? explicitPage(reader, resolved, 0)
                                              : 0;
                           nameTree.entries.push_back(
                               Named{spanText(pairs, key), spanText(pairs, value), page});
                           treePages.emplace(StringTokens::decode(pairs.data(), key.begin, key.end),
                                             page);
                       });
    }
    PartValue dests;
    if (reader.lookup(catalog, "/Dests", dests) && dests.isDictionary()) {
        destsDictionary.present = true;
        destsDictionary.holder = catalog;
        forEachEntry(dests, [&](const Token& key, const Value& value) {
            PartValue resolved;
            int32_t page =
                reader.resolve(dests, value, resolved) ? explicitPage(reader, resolved, 0) : 0;
            destsDictionary.entries.push_back(
                Named{dests.text.substr(key.begin, key.end - key.begin), spanText(dests, value),
                      page});
            dictionaryPages.emplace(StringTokens::decode(dests.data(), key.begin, key.end), page);
        });
    }
}

// The page of an explicit destination (an array whose first element is the
// page) or of a destination dictionary's /D.
int32_t DestinationTargets::explicitPage(PartReader& reader, const PartValue& value,
                                         int depth) const
{
    if (value.isArray()) {
        size_t pos = 1;
        Value first;
        if (nextValue(value.data(), value.size(), pos, first) && first.isReference) {
            return first.reference.number;
        }
        return 0;
    }
    PartValue inner;
    if (value.isDictionary() && depth < MaxNesting && reader.lookup(value, "/D", inner)) {
        return explicitPage(reader, inner, depth + 1);
    }
    return 0;
}

int32_t DestinationTargets::resolvedPage(PartReader& reader, const PartValue& value,
                                         int depth) const
{
    if (StringTokens::isNameOrString(value.kind)) {
        std::string name = value.decoded();
        const auto& preferred = value.kind == TokenKind::Name ? dictionaryPages : treePages;
        const auto& other = value.kind == TokenKind::Name ? treePages : dictionaryPages;
        auto found = preferred.find(name);
        if (found != preferred.end()) {
            return found->second;
        }
        found = other.find(name);
        return found != other.end() ? found->second : 0;
    }
    PartValue inner;
    if (value.isDictionary() && depth < MaxNesting && reader.lookup(value, "/D", inner)) {
        return resolvedPage(reader, inner, depth + 1);
    }
    return explicitPage(reader, value, depth);
}

int32_t DestinationTargets::pageOf(PartReader& reader, const PartValue& holder,
                                   const Value& destination) const
{
    PartValue value;
    return reader.resolve(holder, destination, value) ? resolvedPage(reader, value, 0) : 0;
}

int32_t DestinationTargets::targetOf(PartReader& reader, const PartValue& dictionary,
                                     bool& hasTarget) const
{
    hasTarget = false;
    Value destination;
    if (findPartEntry(dictionary, "/Dest", destination)) {
        hasTarget = true;
        return pageOf(reader, dictionary, destination);
    }
    PartValue action, kind;
    if (!reader.lookup(dictionary, "/A", action) || !action.isDictionary() ||
        !reader.lookup(action, "/S", kind) || kind.text != "/GoTo" ||
        !findPartEntry(action, "/D", destination)) {
        return 0;
    }
    hasTarget = true;
    return pageOf(reader, action, destination);
}
