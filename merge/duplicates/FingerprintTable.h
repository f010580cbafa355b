// FingerprintTable: the fingerprints of the objects already written, looked
// up by hash. A key is the significant-character count, the CRC, the body
// length and the generation of an object; the value is the lowest output number with that
// key, since the lowest number wins when several objects are alike.
#ifndef CORVEX_MERGE_DUPLICATES_FINGERPRINTTABLE_H
#define CORVEX_MERGE_DUPLICATES_FINGERPRINTTABLE_H

#include <cstddef>
#include <cstdint>
#include <vector>

class FingerprintTable
{
public:
    void clear();
    void add(int32_t count, uint32_t crc, int32_t generation, uint64_t length, int32_t number);
    // The lowest number added under this key, or 0 when there is none.
    int32_t find(int32_t count, uint32_t crc, int32_t generation, uint64_t length) const;

private:
    struct Slot
    {
        int32_t count;
        uint32_t crc;
        int32_t generation;
        int32_t number; // 0: empty slot
        uint64_t length;
    };
    size_t slotOf(int32_t count, uint32_t crc, int32_t generation, uint64_t length) const;
    void grow();

    std::vector<Slot> slots;
    size_t used = 0;
};

#endif
