#include "parts/NameEntries.h"

#include <algorithm>

void NameEntries::add(std::string_view key, std::string_view value)
{
    keys.append(key.data(), key.size());
    values.append(value.data(), value.size());
    ends.push_back(Ends{static_cast<uint32_t>(keys.size()), static_cast<uint32_t>(values.size())});
}

void NameEntries::clear()
{
    std::string().swap(keys);
    std::string().swap(values);
    std::vector<Ends>().swap(ends);
    std::vector<uint32_t>().swap(order);
}

std::string_view NameEntries::keyOf(uint32_t index) const
{
    uint32_t begin = index == 0 ? 0 : ends[index - 1].key;
    return std::string_view(keys).substr(begin, ends[index].key - begin);
}

std::string_view NameEntries::valueOf(uint32_t index) const
{
    uint32_t begin = index == 0 ? 0 : ends[index - 1].value;
    return std::string_view(values).substr(begin, ends[index].value - begin);
}

void NameEntries::sortByKey()
{
    order.resize(ends.size());
    for (uint32_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    std::stable_sort(order.begin(), order.end(),
                     [this](uint32_t a, uint32_t b) { return keyOf(a) < keyOf(b); });
    order.erase(std::unique(order.begin(), order.end(),
                            [this](uint32_t a, uint32_t b) { return keyOf(a) == keyOf(b); }),
                order.end());
}

size_t NameEntries::find(std::string_view name) const
{
    auto at = std::lower_bound(
        order.begin(), order.end(), name,
        [this](uint32_t index, std::string_view wanted) { return keyOf(index) < wanted; });
    if (at == order.end() || keyOf(*at) != name) {
        return NotFound;
    }
    return static_cast<size_t>(at - order.begin());
}
