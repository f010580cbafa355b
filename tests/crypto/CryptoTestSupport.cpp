/*
 * Converts between bytes and hex text, strictly on the way in: a stray character or an odd digit
 * throws, so a mistyped test vector stops the test instead of changing its data.
 */
#include "CryptoTestSupport.h"

#include <cctype>
#include <stdexcept>

namespace cryptotest {

std::vector<uint8_t> fromHex(const std::string& hex)
{
    std::vector<uint8_t> bytes;
    // Holds the first digit of a pair, or -1 between pairs. White space leaves it alone, so "6 b"
    // still gives one byte: 6 << 4 | 11 = 107.
    int high = -1;
    for (char c : hex) {
        if (std::isspace(static_cast<unsigned char>(c))) {
            continue;
        }
        if (!std::isxdigit(static_cast<unsigned char>(c))) {
            throw std::invalid_argument("not a hex digit in a test vector: " + hex);
        }
        int digit =
            std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10;
        if (high < 0) {
            high = digit;
        } else {
            bytes.push_back(static_cast<uint8_t>(high << 4 | digit));
            high = -1;
        }
    }
    if (high >= 0) {
        throw std::invalid_argument("odd number of hex digits in a test vector: " + hex);
    }
    return bytes;
}

std::string toHex(const std::vector<uint8_t>& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (uint8_t byte : bytes) {
        hex.push_back(digits[byte >> 4]);
        hex.push_back(digits[byte & 15]);
    }
    return hex;
}

std::string toHex(const std::string& bytes)
{
    return toHex(std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

} // namespace cryptotest
