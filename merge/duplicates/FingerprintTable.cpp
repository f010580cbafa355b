#include "duplicates/FingerprintTable.h"

void FingerprintTable::clear()
{
    slots.clear();
    used = 0;
}

size_t FingerprintTable::slotOf(int32_t count, uint32_t crc, int32_t generation,
                                uint64_t length) const
{
    // Open addressing with linear probing over a power-of-two table.
    uint64_t key = (static_cast<uint64_t>(static_cast<uint32_t>(count)) << 32) | crc;
    key ^= static_cast<uint64_t>(static_cast<uint32_t>(generation)) * 0x9e3779b97f4a7c15ULL;
    key ^= length * 0xc2b2ae3d27d4eb4fULL;
    key *= 0xff51afd7ed558ccdULL;
    key ^= key >> 33;
    size_t mask = slots.size() - 1;
    size_t index = static_cast<size_t>(key) & mask;
    // The length is part of the key: the slot found must not depend on which
    // other keys were added, or in which order (fingerprints are added lazily).
    while (slots[index].number != 0 &&
           !(slots[index].count == count && slots[index].crc == crc &&
             slots[index].generation == generation && slots[index].length == length)) {
        index = (index + 1) & mask;
    }
    return index;
}

void FingerprintTable::grow()
{
    std::vector<Slot> old;
    old.swap(slots);
    slots.assign(old.empty() ? 1024 : old.size() * 2, Slot{0, 0, 0, 0, 0});
    used = 0;
    for (const Slot& slot : old) {
        if (slot.number != 0) {
            slots[slotOf(slot.count, slot.crc, slot.generation, slot.length)] = slot;
            ++used;
        }
    }
}

void FingerprintTable::add(int32_t count, uint32_t crc, int32_t generation, uint64_t length,
                           int32_t number)
{
    if (number <= 0) {
        return;
    }
    if ((used + 1) * 2 > slots.size()) {
        grow();
    }
    Slot& slot = slots[slotOf(count, crc, generation, length)];
    if (slot.number == 0) {
        slot = Slot{count, crc, generation, number, length};
        ++used;
    } else if (number < slot.number) {
        slot.number = number;
    }
}

int32_t FingerprintTable::find(int32_t count, uint32_t crc, int32_t generation,
                               uint64_t length) const
{
    if (slots.empty()) {
        return 0;
    }
    return slots[slotOf(count, crc, generation, length)].number;
}
