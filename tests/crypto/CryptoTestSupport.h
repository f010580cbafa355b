// What the crypto tests share between their two runners, gtest on Linux and
// a console program under Wine: hex conversion, and checks that return the
// failures they found as lines of text, so that each runner reports them
// its own way.
#ifndef CORVEX_TESTS_CRYPTO_CRYPTOTESTSUPPORT_H
#define CORVEX_TESTS_CRYPTO_CRYPTOTESTSUPPORT_H

#include <cstdint>
#include <string>
#include <vector>

namespace cryptotest {

using Failures = std::vector<std::string>;

// Hex digits to bytes (white space ignored), and bytes to lower-case hex.
std::vector<uint8_t> fromHex(const std::string& hex);
std::string toHex(const std::vector<uint8_t>& bytes);
std::string toHex(const std::string& bytes);

} // namespace cryptotest

#endif
