// A pair of corpus files that a test joins, named in test reports by its files.
#ifndef CORVEX_TESTS_MERGE_CORPUSPAIR_H
#define CORVEX_TESTS_MERGE_CORPUSPAIR_H

#include <cctype>
#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace MergeTest {

struct Pair
{
    const char* first;
    const char* second;
};

// Lets test reports name the files rather than dump the pointers' bytes.
inline void PrintTo(const Pair& pair, std::ostream* stream)
{
    *stream << pair.first << " + " << pair.second;
}

inline std::string pairName(const Pair& pair)
{
    return std::string(pair.first) + " + " + pair.second;
}

// The name of a parameterised test of a pair: its index and its files.
inline std::string pairTestName(const ::testing::TestParamInfo<Pair>& info)
{
    std::string name = std::to_string(info.index) + "_" + pairName(info.param);
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) {
            c = '_';
        }
    }
    return name;
}

} // namespace MergeTest

#endif
