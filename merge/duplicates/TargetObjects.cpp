#include "duplicates/TargetObjects.h"

#include "io/MergeInput.h"
#include "text/ObjectText.h"
#include "text/ObjectTextScanner.h"

#include <algorithm>

namespace {
// " endobj\r", which frames an object-stream member's text after its value
// (MergeInput::readCompressedText): the member's body is its value and this.
constexpr uint64_t MemberFrame = 8;

uint64_t digits(int64_t value)
{
    uint64_t count = 1;
    for (; value >= 10; value /= 10) {
        ++count;
    }
    return count;
}

// "n g obj" and the one byte after it, which the body follows.
uint64_t plainHeaderLength(int32_t number, int32_t generation)
{
    return digits(number) + 1 + digits(generation) + 4 + 1;
}

uint64_t generationOf(uint64_t key)
{
    return key & 0xffff;
}
} // namespace

void TargetObjects::excludePageTree()
{
    using namespace ObjectTextScanner;
    inPageTree.assign(static_cast<size_t>(target.count()), 0);
    auto mark = [this](int32_t n) {
        bool first = n > 0 && n < target.count() && !inPageTree[n];
        if (first) {
            inPageTree[n] = 1;
        }
        return first;
    };
    std::vector<int32_t> nodes;
    if (mark(target.pagesRoot())) {
        nodes.push_back(target.pagesRoot());
    }
    size_t read = 0;
    ObjectText text;
    // A node's own text only: a /Kids or /Count of its own object leaves
    // its kids among the candidates, as does a node that cannot be read.
    while (!nodes.empty() && read < MostNodesRead) {
        int32_t n = nodes.back();
        nodes.pop_back();
        ++read;
        if (!target.readObjectText(n, text) || text.head.firstDictOpen == NotFound) {
            continue;
        }
        // One walk over the node's entries finds its /Kids and /Count.
        Value kids, count;
        bool hasKids = false, hasCount = false;
        size_t pos = text.head.firstDictOpen + 2;
        Token key;
        Value value;
        while (nextEntry(text.data(), text.size(), pos, key, value)) {
            if (tokenIs(text.data(), key, "/Kids")) {
                kids = value;
                hasKids = true;
            } else if (tokenIs(text.data(), key, "/Count")) {
                count = value;
                hasCount = true;
            }
        }
        if (!hasKids || kids.isReference || kids.kind != TokenKind::ArrayOpen) {
            continue;
        }
        std::vector<int32_t> listed;
        for (const Reference& reference : text.head.references) {
            if (reference.numberBegin > kids.begin && reference.numberBegin < kids.end) {
                listed.push_back(reference.number);
            }
        }
        int64_t pages = -1;
        if (hasCount && !count.isReference) {
            Token token{count.kind, count.begin, count.end};
            tokenUnsigned(text.data(), token, pages);
        }
        bool onlyLeaves = pages == static_cast<int64_t>(listed.size());
        for (int32_t kid : listed) {
            if (mark(kid) && !onlyLeaves) {
                nodes.push_back(kid);
            }
        }
    }
}

void TargetObjects::indexRooms()
{
    roomsIndexed = true;
    excludePageTree();
    // An object's room ends at the next start: another object's, a
    // section's or an older copy's.
    std::vector<int64_t> others = target.otherStarts();
    std::sort(others.begin(), others.end());
    size_t nextOther = 0;
    int64_t position = -1;
    std::vector<int32_t> atPosition; // the objects that start there
    auto closeRooms = [&](int64_t end) {
        while (nextOther < others.size() && others[nextOther] <= position) {
            ++nextOther;
        }
        if (nextOther < others.size() && others[nextOther] < end) {
            end = others[nextOther];
        }
        for (int32_t n : atPosition) {
            int32_t generation = target.entry(n).generation;
            uint64_t header = plainHeaderLength(n, generation);
            if (!inPageTree[n] && uint64_t(end - position) > header) {
                rooms.push_back(Room{BodyLengths::key(uint64_t(end - position) - header, generation), n});
            }
        }
        atPosition.clear();
    };
    target.forEachObjectStart([&](int64_t start, int32_t n) {
        if (start != position) {
            closeRooms(start);
            position = start;
        }
        if (start > int64_t(target.headerOffset())) {
            atPosition.push_back(n);
        }
    });
    closeRooms(static_cast<int64_t>(target.fileSize()));
    std::sort(rooms.begin(), rooms.end(),
              [](const Room& a, const Room& b) { return a.key < b.key; });
    roomTaken.assign(rooms.size(), 0);
}

void TargetObjects::indexMembers()
{
    membersIndexed = true;
    for (int32_t n = 1; n < target.count(); ++n) {
        if (target.entry(n).kind != XrefEntryKind::Compressed || inPageTree[n]) {
            continue;
        }
        int32_t length = target.compressedLength(n);
        if (length >= 0) {
            members[BodyLengths::key(static_cast<uint64_t>(length) + MemberFrame, 0)].push_back(n);
        }
    }
}

std::pair<size_t, size_t> TargetObjects::roomRange(uint64_t length) const
{
    auto low = std::lower_bound(rooms.begin(), rooms.end(), BodyLengths::key(length, 0),
                                [](const Room& room, uint64_t key) { return room.key < key; });
    auto high = std::upper_bound(low, rooms.end(), BodyLengths::key(length + Slack, 0xffff),
                                 [](uint64_t key, const Room& room) { return key < room.key; });
    return {static_cast<size_t>(low - rooms.begin()), static_cast<size_t>(high - rooms.begin())};
}

bool TargetObjects::mayHold(uint64_t length, int32_t generation)
{
    if (!roomsIndexed) {
        indexRooms();
    }
    std::pair<size_t, size_t> range = roomRange(length);
    uint64_t wanted = static_cast<uint32_t>(generation) & 0xffff;
    for (size_t i = range.first; i < range.second; ++i) {
        if (generationOf(rooms[i].key) == wanted) {
            return true;
        }
    }
    return false;
}

void TargetObjects::takeCandidates(uint64_t length, int32_t generation, bool stream,
                                   std::vector<int32_t>& numbers)
{
    if (!roomsIndexed) {
        indexRooms();
    }
    std::pair<size_t, size_t> range = roomRange(length);
    uint64_t wanted = static_cast<uint32_t>(generation) & 0xffff;
    for (size_t i = range.first; i < range.second; ++i) {
        if (generationOf(rooms[i].key) == wanted && !roomTaken[i]) {
            roomTaken[i] = 1;
            numbers.push_back(rooms[i].number);
        }
    }
    if (stream || generation != 0) {
        return;
    }
    if (!membersIndexed) {
        indexMembers();
    }
    auto found = members.find(BodyLengths::key(length, 0));
    if (found != members.end()) {
        numbers.insert(numbers.end(), found->second.begin(), found->second.end());
        members.erase(found);
    }
}
