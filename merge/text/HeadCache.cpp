#include "text/HeadCache.h"

#include <limits>

using namespace ObjectTextScanner;

namespace {
constexpr uint32_t NoPosition = UINT32_MAX;
constexpr size_t LargestPart = std::numeric_limits<uint8_t>::max();
} // namespace

void HeadCache::start(size_t count, size_t expected)
{
    slots.assign(count, 0);
    kept.clear();
    kept.reserve(expected);
    references.clear();
}

void HeadCache::clear()
{
    std::vector<uint32_t>().swap(slots);
    std::vector<Kept>().swap(kept);
    std::deque<KeptReference>().swap(references);
}

void HeadCache::keep(int32_t n, const Head& head)
{
    if (n < 0 || static_cast<size_t>(n) >= slots.size() || slots[n] != 0 || !head.complete ||
        head.streamBegin != NotFound || head.endobjBegin >= NoPosition ||
        head.lengthKind != LengthKind::None) {
        return;
    }
    for (const Reference& reference : head.references) {
        if (reference.generationEnd >= NoPosition || reference.generation < 0 ||
            reference.generation > static_cast<int32_t>(LargestPart) ||
            reference.numberEnd - reference.numberBegin > LargestPart ||
            reference.generationBegin - reference.numberEnd > LargestPart ||
            reference.generationEnd - reference.generationBegin > LargestPart) {
            return;
        }
    }
    Kept entry;
    entry.endobjBegin = static_cast<uint32_t>(head.endobjBegin);
    entry.firstDictOpen =
        head.firstDictOpen == NotFound ? NoPosition : static_cast<uint32_t>(head.firstDictOpen);
    entry.firstReference = static_cast<uint32_t>(references.size());
    entry.referenceCount = static_cast<uint32_t>(head.references.size());
    for (const Reference& reference : head.references) {
        references.push_back(KeptReference{
            reference.number, static_cast<uint32_t>(reference.numberBegin),
            static_cast<uint8_t>(reference.generation),
            static_cast<uint8_t>(reference.numberEnd - reference.numberBegin),
            static_cast<uint8_t>(reference.generationBegin - reference.numberEnd),
            static_cast<uint8_t>(reference.generationEnd - reference.generationBegin)});
    }
    kept.push_back(entry);
    slots[n] = static_cast<uint32_t>(kept.size());
}

bool HeadCache::find(int32_t n, Head& head) const
{
    if (n < 0 || static_cast<size_t>(n) >= slots.size() || slots[n] == 0) {
        return false;
    }
    const Kept& entry = kept[slots[n] - 1];
    head.clear();
    head.complete = true;
    head.endobjBegin = entry.endobjBegin;
    head.firstDictOpen = entry.firstDictOpen == NoPosition ? NotFound : entry.firstDictOpen;
    for (uint32_t i = 0; i < entry.referenceCount; ++i) {
        const KeptReference& kept = references[entry.firstReference + i];
        Reference reference;
        reference.number = kept.number;
        reference.generation = kept.generation;
        reference.numberBegin = kept.numberBegin;
        reference.numberEnd = reference.numberBegin + kept.numberLength;
        reference.generationBegin = reference.numberEnd + kept.generationGap;
        reference.generationEnd = reference.generationBegin + kept.generationLength;
        head.references.push_back(reference);
    }
    return true;
}
