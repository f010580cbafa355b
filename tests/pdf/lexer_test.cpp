// The lexer: byte strings to token sequences, as a table.
#include "PdfParser.h"
#include "PdfTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {
using pdftest::describe;

// Every token of input up to and including the first EOF; a second call at
// the end must give EOF again.
std::vector<std::string> tokens(const std::string& input)
{
    pdftest::TempFile file(input);
    PdfStream* source = file.openWhole();
    std::vector<std::string> result;
    for (int guard = 0; guard < 1000; ++guard) {
        PdfObject token;
        PdfParser::readToken(*source, token);
        result.push_back(describe(token));
        if (token.kind == PdfObjectKind::EndOfFile) {
            break;
        }
    }
    PdfObject again;
    PdfParser::readToken(*source, again);
    EXPECT_EQ(again.kind, PdfObjectKind::EndOfFile) << input;
    source->release();
    return result;
}

struct LexerCase
{
    std::string input;
    std::vector<std::string> expected;
};

TEST(LexerTest, Table)
{
    const std::string backslash = "\\";
    const LexerCase cases[] = {
        // white space and comments
        {"", {"EOF"}},
        {" \t\r\n\f", {"EOF"}},
        {std::string("\0 7", 3), {"I:7", "EOF"}},
        {"%x\r\n42", {"I:42", "EOF"}},
        {"%x\r42 %y\n43", {"I:42", "I:43", "EOF"}},
        {"%comment to the end", {"EOF"}},
        // The bytes of strings and names are in the token syntax table of the merge's tests.
        {"<< <<", {"K:<<", "K:<<", "EOF"}},
        // stray delimiters
        {">x", {"Err", "K:x", "EOF"}},
        {">>", {"K:>>", "EOF"}},
        {") { }", {"Err", "Err", "Err", "EOF"}},
        // numbers
        {"-", {"I:0", "EOF"}},
        {"-.5", {"R:-0.5", "EOF"}},
        {"+5", {"K:+5", "EOF"}},
        {"12.0", {"R:12", "EOF"}},
        {"1.2.3", {"R:1.2", "EOF"}},
        {". -.", {"R:0", "R:0", "EOF"}},
        {"0.000125 -3.25", {"R:0.000125", "R:-3.25", "EOF"}},
        {"12abc", {"I:12", "K:abc", "EOF"}},
        {"1.5e3", {"R:1.5", "K:e3", "EOF"}},
        {"5-3", {"I:5", "I:-3", "EOF"}},
        {"007", {"I:7", "EOF"}},
        {"2147483647 -2147483648", {"I:2147483647", "I:-2147483648", "EOF"}},
        // Integers are 64-bit (offsets past 4 GiB, unsigned flags); beyond that they saturate.
        {"2147483648 99999999999999999999", {"I:2147483648", "I:9223372036854775807", "EOF"}},
        {"-2147483649 -99999999999999999999",
         {"I:-2147483649", "I:-9223372036854775808", "EOF"}},
        {"12345678901234567890123.5", {"R:1.23457e+22", "EOF"}},
        // names
        {"/ 1", {"N:", "I:1", "EOF"}},
        {"/Type/Page", {"N:Type", "N:Page", "EOF"}},
        // bare words
        {"true false null True", {"B:1", "B:0", "null", "K:True", "EOF"}},
        {"obj endobj R", {"K:obj", "K:endobj", "K:R", "EOF"}},
        {"[/A]", {"K:[", "N:A", "K:]", "EOF"}},
        {"trailer<<", {"K:trailer", "K:<<", "EOF"}},
    };
    for (const LexerCase& c : cases) {
        EXPECT_EQ(tokens(c.input), c.expected) << "input: " << c.input;
    }
}

// Reals are the nearest double to their digits, sign of zero included.
TEST(LexerTest, RealValues)
{
    const struct
    {
        std::string input;
        double expected;
    } cases[] = {
        {"1.7976931348623157", 1.7976931348623157},
        {"779781796.9337923056", 779781796.9337923056},
        {"123456789012345678901234.5", 123456789012345678901234.5},
        {".0000000000000000000000000123456789", .0000000000000000000000000123456789},
        {"-.0", -0.0},
        {"1" + std::string(400, '0') + ".5", HUGE_VAL},
        {"-." + std::string(400, '0') + "1", -0.0},
    };
    for (const auto& c : cases) {
        pdftest::TempFile file(c.input);
        PdfStream* source = file.openWhole();
        PdfObject token;
        PdfParser::readToken(*source, token);
        source->release();
        ASSERT_EQ(token.kind, PdfObjectKind::Real) << c.input;
        EXPECT_EQ(token.value.real, c.expected) << c.input;
        EXPECT_EQ(std::signbit(token.value.real), std::signbit(c.expected)) << c.input;
    }
}

TEST(LexerTest, LeavesTheSourceAfterTheToken)
{
    // The byte that ends a word is only peeked; the parser relies on it to
    // find the data after "stream".
    pdftest::TempFile file("stream\r\nxyz");
    FileWindowStream* source = file.openWhole();
    PdfObject token;
    PdfParser::readToken(*source, token);
    EXPECT_TRUE(PdfObject::isKeyword(token, "stream"));
    EXPECT_EQ(source->position(), 6u);
    EXPECT_EQ(source->nextByte(), '\r');
    source->release();
}

TEST(LexerTest, LongTokensHaveNoLimit)
{
    std::string word(100000, 'w');
    std::vector<std::string> expected = {"K:" + word, "EOF"};
    EXPECT_EQ(tokens(word), expected);
}
} // namespace
