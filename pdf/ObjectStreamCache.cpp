#include "ObjectStreamCache.h"

#include "ObjectStreamBytes.h"

#include <algorithm>

namespace {
// Bytes counted per member for its number and offset.
constexpr size_t kMemberTableBytes = 8;
} // namespace

size_t ObjectStreamCache::bytesOf(const ObjectStreamBytes& decoded)
{
    return decoded.data.size() + decoded.objectNumbers.size() * kMemberTableBytes;
}

std::shared_ptr<const ObjectStreamBytes> ObjectStreamCache::find(int32_t streamNumber)
{
    if (lastUsed < entries.size() && entries[lastUsed].decoded->streamNumber == streamNumber) {
        entries[lastUsed].lastUse = ++uses;
        return entries[lastUsed].decoded;
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].decoded->streamNumber == streamNumber) {
            entries[i].lastUse = ++uses;
            lastUsed = i;
            return entries[i].decoded;
        }
    }
    return nullptr;
}

bool ObjectStreamCache::holds(int32_t streamNumber) const
{
    for (const Entry& entry : entries) {
        if (entry.decoded->streamNumber == streamNumber) {
            return true;
        }
    }
    return false;
}

void ObjectStreamCache::keep(std::shared_ptr<const ObjectStreamBytes> decoded)
{
    // Make room: the streams used longest ago go first.
    keptBytes += bytesOf(*decoded);
    while (keptBytes > kByteBudget && dropOldest()) {
    }
    entries.push_back({std::move(decoded), ++uses});
    lastUsed = entries.size() - 1;
}

bool ObjectStreamCache::dropOldest()
{
    if (entries.empty()) {
        return false;
    }
    auto oldest =
        std::min_element(entries.begin(), entries.end(),
                         [](const Entry& a, const Entry& b) { return a.lastUse < b.lastUse; });
    keptBytes -= bytesOf(*oldest->decoded);
    *oldest = std::move(entries.back());
    entries.pop_back();
    return true;
}
