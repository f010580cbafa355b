// HeadCache: the heads scanned of object texts that are read twice, kept by
// object number in a compact form, so that the second read of a text takes
// its head from here instead of scanning it again. Only the common heads
// are kept: a value without stream, ended by "endobj", whose positions fit
// 32 bits and whose references' parts lie close together; another is
// scanned again. The texts must be the same at both reads.
#ifndef CORVEX_MERGE_TEXT_HEADCACHE_H
#define CORVEX_MERGE_TEXT_HEADCACHE_H

#include "text/ObjectTextScanner.h"

#include <cstdint>
#include <deque>
#include <vector>

class HeadCache
{
public:
    // Room for objects numbered below count, of which about expected are
    // kept; forgets what was kept before.
    void start(size_t count, size_t expected);
    // Forgets everything, giving the memory back.
    void clear();
    bool isStarted() const { return !slots.empty(); }

    void keep(int32_t n, const ObjectTextScanner::Head& head);
    // The head kept for object n into head; false when none is.
    bool find(int32_t n, ObjectTextScanner::Head& head) const;

private:
    struct Kept
    {
        uint32_t endobjBegin;
        uint32_t firstDictOpen; // UINT32_MAX: none
        uint32_t firstReference;
        uint32_t referenceCount;
    };
    // A reference "n g R": its number's position and length, and its
    // generation's distance from the number and length.
    struct KeptReference
    {
        int32_t number;
        uint32_t numberBegin;
        uint8_t generation;
        uint8_t numberLength;
        uint8_t generationGap;
        uint8_t generationLength;
    };

    std::vector<uint32_t> slots; // per object: 0 none, else index in kept + 1
    std::vector<Kept> kept;
    // In blocks: grown one at a time, never copied whole to grow, since
    // fresh memory costs more than the scans it saves.
    std::deque<KeptReference> references;
};

#endif
