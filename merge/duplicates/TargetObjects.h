// TargetObjects: the objects of an update's target that a second-input
// object may repeat, found without reading the target. An update writes none
// of the target's objects again, so nothing of them passes through the join
// as the first input's objects do in a whole rewrite; yet a duplicate must
// have the body length of the object it repeats, and an object's text can
// only be as long as the room its entry gives it in the file: from its
// offset to the next object's (or section's) start. So the room of each
// object, less its header, is known from the cross-reference table alone,
// and only the objects whose room fits a candidate's length are read, once
// each, when a candidate of that length is first compared.
//
// The target's page tree is left out: no second-input object that can
// stand replaced repeats a page or a node (each holds "/Page"), and a large
// document's thousands of pages of about one length would all be read for a
// candidate of that length. Finding them reads the tree's nodes, not its
// pages: a node that counts as many pages as it has kids has nothing but
// leaves below it.
//
// Format notes: the room is an upper bound, since white space and comments
// may follow "endobj"; an object is taken for a length L when its room less
// a plain header ("n g obj" and one byte) lies between L and L + Slack.
// Writers leave a line end or two there; an object followed by more is not
// found, and its duplicate is then written again (never a wrong match:
// every candidate read is compared by its fingerprint). The members of
// object streams have no room in the file: their lengths are taken once,
// from the object streams decoded, when the first candidate that could be
// one (an object that is no stream, of generation 0) is compared.
#ifndef CORVEX_MERGE_DUPLICATES_TARGETOBJECTS_H
#define CORVEX_MERGE_DUPLICATES_TARGETOBJECTS_H

#include "text/ObjectTextScanner.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class MergeInput;

class TargetObjects
{
public:
    // Longest run of bytes after an object's "endobj" line end that still
    // lets it be found by its room.
    static constexpr uint64_t Slack = 32;

    explicit TargetObjects(MergeInput& target) : target(target) {}

    // Whether some target object may have a body of this length and
    // generation (a yes may be wrong, a no is not).
    bool mayHold(uint64_t length, int32_t generation);
    // Appends to numbers the target objects whose body may have this length
    // and generation, each object only the first time it is asked for;
    // stream: the candidate is a stream, which no object-stream member is.
    void takeCandidates(uint64_t length, int32_t generation, bool stream,
                        std::vector<int32_t>& numbers);

private:
    struct Room
    {
        uint64_t key; // BodyLengths::key of the room less the plain header
        int32_t number;
    };
    // Most nodes read to find the page tree: a tree of many small nodes
    // keeps the rest of its pages among the candidates.
    static constexpr size_t MostNodesRead = 4096;

    void excludePageTree();
    bool readNode(int32_t n, std::vector<int32_t>& kids, int64_t& count);
    static bool readKids(const uint8_t* text, size_t size, size_t dictOpen,
                         std::vector<int32_t>& kids, int64_t& count);
    static bool readPlainKids(const uint8_t* text, size_t size, size_t& pos,
                              std::vector<int32_t>& kids);
    static bool readKidsArray(const uint8_t* text, const ObjectTextScanner::Value& array,
                              std::vector<int32_t>& kids);
    const uint8_t* bytesOf(int32_t n, uint64_t length, size_t& size);
    void indexRooms();
    void indexMembers();
    // The rooms whose key lies within a query's bounds.
    std::pair<size_t, size_t> roomRange(uint64_t length) const;

    MergeInput& target;
    bool roomsIndexed = false;
    bool membersIndexed = false;
    std::vector<uint8_t> inPageTree; // by number
    std::vector<int32_t> roomOf;     // by number, while indexing; -1: none
    std::string block;               // bytes read ahead, from blockStart on
    uint64_t blockStart = 0;
    std::vector<Room> rooms; // sorted by key
    std::vector<uint8_t> roomTaken;
    // Members of object streams by BodyLengths::key of their exact body.
    std::unordered_map<uint64_t, std::vector<int32_t>> members;
};

#endif
