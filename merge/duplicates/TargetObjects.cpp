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

const uint8_t* TargetObjects::bytesOf(int32_t n, uint64_t length, size_t& size)
{
    // Nodes are asked for mostly in file order: a block read ahead serves
    // the nodes that stand one after another.
    constexpr uint64_t BlockSize = 64 * 1024;
    uint64_t start = target.headerOffset() + static_cast<uint64_t>(target.entry(n).offset);
    if (start < blockStart || start + length > blockStart + block.size()) {
        block = target.readBytes(start, static_cast<size_t>(std::max(length, BlockSize)));
        blockStart = start;
    }
    size = static_cast<size_t>(std::min<uint64_t>(length, blockStart + block.size() - start));
    return reinterpret_cast<const uint8_t*>(block.data()) + (start - blockStart);
}

// A node's kids and /Count, from its text as it stands in its room where
// that is a plain object of its number, else from its text read as an
// object (a /Kids or /Count of its own object then leaves its kids among
// the candidates, as does a node that cannot be read).
bool TargetObjects::readNode(int32_t n, std::vector<int32_t>& kids, int64_t& count)
{
    using namespace ObjectTextScanner;
    // While the rooms are in file order, each is the whole length from its start.
    int32_t room = roomOf[static_cast<size_t>(n)];
    constexpr uint64_t LongestNodeInRoom = 1024 * 1024;
    if (room >= 0 && rooms[room].key <= LongestNodeInRoom && !target.isEncrypted()) {
        size_t size = 0;
        const uint8_t* bytes = bytesOf(n, rooms[room].key, size);
        Header header;
        size_t pos = 0;
        Token open;
        if (readHeader(bytes, size, header, true) && header.number == n &&
            nextToken(bytes, size, pos = header.objEnd, open, true) &&
            open.kind == TokenKind::DictOpen && readKids(bytes, size, open.begin, kids, count)) {
            return true;
        }
    }
    ObjectText text;
    return target.readObjectText(n, text) && text.head.firstDictOpen != NotFound &&
           readKids(text.data(), text.size(), text.head.firstDictOpen, kids, count);
}

// One walk over the entries of the node whose dictionary opens at dictOpen;
// its /Kids read straight from the bytes where they are plain references,
// as nodes write them, else element by element. False unless the dictionary is whole and its /Kids
// an array (the last /Kids counts).
bool TargetObjects::readKids(const uint8_t* text, size_t size, size_t dictOpen,
                             std::vector<int32_t>& kids, int64_t& count)
{
    using namespace ObjectTextScanner;
    kids.clear();
    count = -1;
    bool hasKids = false;
    size_t pos = dictOpen + 2;
    Token key;
    Value value;
    for (;;) {
        if (!nextToken(text, size, pos, key, true)) {
            return false;
        }
        if (key.kind == TokenKind::DictClose) {
            return hasKids;
        }
        if (key.kind != TokenKind::Name) {
            return false;
        }
        bool isKids = tokenIs(text, key, "/Kids");
        if (isKids) {
            kids.clear();
            if (readPlainKids(text, size, pos, kids)) {
                hasKids = true;
                continue;
            }
        }
        if (!nextValue(text, size, pos, value)) {
            return false;
        }
        if (isKids) {
            kids.clear();
            hasKids = !value.isReference && value.kind == TokenKind::ArrayOpen &&
                      readKidsArray(text, value, kids);
        } else if (tokenIs(text, key, "/Count") && !value.isReference) {
            Token token{value.kind, value.begin, value.end};
            tokenUnsigned(text, token, count);
        }
    }
}

// A /Kids value that is an array of plain references; pos moves past it.
bool TargetObjects::readPlainKids(const uint8_t* text, size_t size, size_t& pos,
                                  std::vector<int32_t>& kids)
{
    using namespace ObjectTextScanner;
    size_t at = pos;
    size_t end = 0;
    Token open;
    if (nextToken(text, size, at, open, true) && open.kind == TokenKind::ArrayOpen &&
        readPlainReferences(text, size, open.begin, end, kids)) {
        pos = end;
        return true;
    }
    return false;
}

// The references among the elements of an array of any form.
bool TargetObjects::readKidsArray(const uint8_t* text, const ObjectTextScanner::Value& array,
                                  std::vector<int32_t>& kids)
{
    using namespace ObjectTextScanner;
    size_t pos = array.begin + 1;
    Value element;
    while (nextValue(text, array.end, pos, element)) {
        if (element.isReference) {
            kids.push_back(element.reference.number);
        }
    }
    return true;
}

void TargetObjects::excludePageTree()
{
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
    std::vector<int32_t> kids;
    while (!nodes.empty() && read < MostNodesRead) {
        int32_t n = nodes.back();
        nodes.pop_back();
        ++read;
        int64_t pages = -1;
        if (!readNode(n, kids, pages)) {
            continue;
        }
        bool onlyLeaves = pages == static_cast<int64_t>(kids.size());
        // Pushed last first, so that the nodes are read in their order.
        for (auto kid = kids.rbegin(); kid != kids.rend(); ++kid) {
            if (mark(*kid) && !onlyLeaves) {
                nodes.push_back(*kid);
            }
        }
    }
}

void TargetObjects::indexRooms()
{
    roomsIndexed = true;
    // An object's room ends at the next start: another object's, a
    // section's or an older copy's.
    std::vector<int64_t> others = target.otherStarts();
    std::sort(others.begin(), others.end());
    size_t nextOther = 0;
    int64_t position = -1;
    size_t firstAtPosition = 0;
    roomOf.assign(static_cast<size_t>(target.count()), -1);
    // The rooms in file order first, each as its whole length until the
    // next start is known.
    auto closeRooms = [&](int64_t end) {
        while (nextOther < others.size() && others[nextOther] <= position) {
            ++nextOther;
        }
        if (nextOther < others.size() && others[nextOther] < end) {
            end = others[nextOther];
        }
        for (size_t i = firstAtPosition; i < rooms.size(); ++i) {
            rooms[i].key = static_cast<uint64_t>(end - position);
        }
        firstAtPosition = rooms.size();
    };
    target.forEachObjectStart([&](int64_t start, int32_t n) {
        if (start != position) {
            closeRooms(start);
            position = start;
        }
        if (start > int64_t(target.headerOffset()) && n < target.count()) {
            roomOf[static_cast<size_t>(n)] = static_cast<int32_t>(rooms.size());
            rooms.push_back(Room{0, n});
        }
    });
    closeRooms(static_cast<int64_t>(target.fileSize()));
    excludePageTree();
    block = std::string();
    roomOf = std::vector<int32_t>();
    // Then each as its body's length, the page tree's left out, by key.
    size_t kept = 0;
    for (const Room& room : rooms) {
        int32_t generation = target.entry(room.number).generation;
        uint64_t header = plainHeaderLength(room.number, generation);
        if (!inPageTree[room.number] && room.key > header) {
            rooms[kept++] = Room{BodyLengths::key(room.key - header, generation), room.number};
        }
    }
    rooms.resize(kept);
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
