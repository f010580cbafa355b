#include "parts/DestinationJoin.h"

#include "io/MergeOutput.h"
#include "parts/NameTree.h"
#include "text/StringTokens.h"

using namespace ObjectTextScanner;

PartState DestinationJoin::read(InputSide side, PartReader& reader, const PartValue& catalog,
                                const PartValue* names)
{
    bool second = side == InputSide::Second;
    NameEntries& entries = second ? tree.second : tree.first;
    NameEntries& dictionary = dictionaries[second ? 1 : 0];
    if (second) {
        dropSecond();
    }
    PartState state = PartState::Absent;
    Value entry;
    PartValue value;
    if (names != nullptr && findPartEntry(*names, "/Dests", entry)) {
        if (!reader.resolve(*names, entry, value) || !NameTree::readNames(reader, value, entries)) {
            entries.clear();
            return PartState::Unreadable;
        }
        state = PartState::Read;
    }
    if (findPartEntry(catalog, "/Dests", entry)) {
        if (!reader.resolve(catalog, entry, value) || !value.isDictionary()) {
            return PartState::Unreadable;
        }
        size_t count = 0;
        bool tooMany = false;
        forEachEntry(value, [&](const Token& key, const Value& destination) {
            if (++count > NameTree::MaxTreeEntries) {
                tooMany = true;
                return;
            }
            std::string name = StringTokens::decode(value.data(), key.begin, key.end);
            std::string_view text =
                std::string_view(value.text)
                    .substr(destination.begin, destination.end - destination.begin);
            // The tree's own entry for a name comes first and wins.
            entries.add(name, text);
            dictionary.add(name, text);
        });
        if (tooMany) {
            entries.clear();
            dictionary.clear();
            return PartState::Unreadable;
        }
        state = PartState::Read;
    }
    return state;
}

void DestinationJoin::join()
{
    tree.join();
    if (!started) {
        dictionaries[0].sortByKey();
        started = true;
    }
    dictionaries[1].sortByKey();
}

void DestinationJoin::keepValues(const Renumbering& numbering)
{
    std::string newName;
    for (size_t rank = 0; rank < dictionaries[1].size(); ++rank) {
        std::string_view name = dictionaries[1].key(rank);
        if (tree.renamed(name, newName)) {
            name = newName;
        }
        dictionaries[0].add(name, renumberedValue(dictionaries[1].value(rank), numbering));
        dictionaryKept = true;
        unsettled = true;
    }
    dictionaries[1].clear();
    tree.keepValues(numbering);
}

void DestinationJoin::settle()
{
    tree.settle();
    if (unsettled) {
        dictionaries[0].sortByKey();
        unsettled = false;
    }
}

void DestinationJoin::writeDictionary(int32_t number, const Renumbering& numbering,
                                      MergeOutput& output) const
{
    output.beginObject(number);
    output.writeText("<<");
    std::string key;
    std::string newName;
    for (int side = 0; side < 2; ++side) {
        const NameEntries& entries = dictionaries[side];
        for (size_t rank = 0; rank < entries.size(); ++rank) {
            std::string name(entries.key(rank));
            if (side == 1 && tree.renamed(name, newName)) {
                name = newName;
            }
            key = "\n";
            StringTokens::appendToken(key, name, StringTokens::TokenForm::Name);
            key += ' ';
            output.write(key);
            writeValueFrom(side == 1 ? InputSide::Second : InputSide::First, entries.value(rank),
                           numbering, output);
        }
    }
    output.writeText("\n>>");
    output.endObject();
}
