#include "NaturalOrder.h"

namespace {
bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

char folded(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Compares the digit runs starting at a[i] and b[j] as numbers, moving
// both past them: <0, 0 or >0.
int compareNumbers(const std::string& a, size_t& i, const std::string& b, size_t& j)
{
    while (i < a.size() && a[i] == '0' && i + 1 < a.size() && isDigit(a[i + 1])) {
        ++i;
    }
    while (j < b.size() && b[j] == '0' && j + 1 < b.size() && isDigit(b[j + 1])) {
        ++j;
    }
    size_t aEnd = i, bEnd = j;
    while (aEnd < a.size() && isDigit(a[aEnd])) {
        ++aEnd;
    }
    while (bEnd < b.size() && isDigit(b[bEnd])) {
        ++bEnd;
    }
    int order = 0;
    if (aEnd - i != bEnd - j) {
        order = aEnd - i < bEnd - j ? -1 : 1;
    } else {
        order = a.compare(i, aEnd - i, b, j, bEnd - j);
    }
    i = aEnd;
    j = bEnd;
    return order;
}
} // namespace

bool naturalLess(const std::string& a, const std::string& b)
{
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            int order = compareNumbers(a, i, b, j);
            if (order != 0) {
                return order < 0;
            }
            continue;
        }
        char x = folded(a[i]), y = folded(b[j]);
        if (x != y) {
            return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
        }
        ++i;
        ++j;
    }
    if (i < a.size() || j < b.size()) {
        return j < b.size();
    }
    return a < b;
}
