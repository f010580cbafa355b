// The bytes that string and name tokens stand for, in one table that the
// reader's lexer and the joins' string tokens must both read alike; and the
// writers, whose tokens read back as the bytes they were given.
#include "ByteSliceStream.h"
#include "PdfObject.h"
#include "PdfParser.h"
#include "TokenSyntax.h"
#include "text/ObjectTextScanner.h"
#include "text/StringTokens.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const uint8_t* bytesOf(const std::string& text)
{
    return reinterpret_cast<const uint8_t*>(text.data());
}

std::string bytes(const char* text, size_t size)
{
    return std::string(text, size);
}

struct TokenCase
{
    std::string input; // one name or string token, then optionally " " and a word
    std::string expected;
    std::string next; // the word after the token, or "" when the input ends with it
};

const TokenCase kCases[] = {
    // literal strings: nesting and escapes
    {"(a(b)c)", "a(b)c", ""},
    {"(a\\)b)", "a)b", ""},
    {"(a\\(b) x", "a(b", "x"},
    {"(\\n\\r\\t\\b\\f\\q\\\\)", "\n\r\t\b\fq\\", ""},
    {"(\\101\\60B)", "A0B", ""},
    {"(\\1234)", "S4", ""}, // three octal digits at most
    {"(\\501)", "A", ""},   // only the low eight bits of 0o501
    {"(\\8)", "8", ""},     // an unknown escape is the byte after the backslash
    {"(\\0a)", bytes("\0a", 2), ""},
    {bytes("(a\0b)", 5), bytes("a\0b", 3), ""},
    // literal strings: an unescaped end of line is one LF, however written
    {"(a\rb)", "a\nb", ""},
    {"(a\nb)", "a\nb", ""},
    {"(a\r\nb)", "a\nb", ""},
    {"(a\n\rb)", "a\n\nb", ""},
    {"(a\r\r\nb)", "a\n\nb", ""},
    {"(\r)", "\n", ""},
    // literal strings: a backslash before an end of line continues the line
    {"(x\\\ny)", "xy", ""},
    {"(x\\\r\ny)", "xy", ""},
    {"(x\\\ry)", "xy", ""},
    {"(x\\\n\ry)", "x\ny", ""},
    // literal strings that the input ends inside
    {"(abc", "abc", ""},
    {"(abc\\", "abc", ""},
    {"(a(b)", "a(b)", ""},
    // hexadecimal strings: white space and malformed bytes stand for nothing;
    // zero bytes are kept (binary IDs and UTF-16 text hold them)
    {"<41 42 5>", "ABP", ""},
    {"<>", "", ""},
    {"<4a4B>", "JK", ""},
    {"<\r\n4\t1\f42 >", "AB", ""},
    {"<00 41> x", bytes("\0A", 2), "x"},
    {"<4100>", bytes("A\0", 2), ""},
    {"<5G>", "P", ""},
    {"<4G1>", "A", ""},
    {"<4(1)>", "A", ""},
    {"<4a4B", "JK", ""},
    {"< <", "", ""},
    // names: "#" and two hex digits are one byte; otherwise "#" is itself
    {"/A#42C", "ABC", ""},
    {"/a#2F#2fb", "a//b", ""},
    {"/A#20B x", "A B", "x"},
    {"/A#G", "A#G", ""},
    {"/A#", "A#", ""},
    {"/A#4", "A#4", ""},
    {"/A#4 x", "A#4", "x"},
    {"/A#4G", "A#4G", ""},
    {"/A##41", "A#A", ""},
    {"/A#00B x", "A#00B", "x"}, // a name holds no zero byte
    {"/ x", "", "x"},
    {"/\x80\xff", "\x80\xff", ""},
};

// What the reader's lexer reads from input: the first token's bytes, and the
// word after it ("" at the end).
void lex(const std::string& input, std::string& decoded, std::string& next)
{
    ByteSliceStream source(bytesOf(input), bytesOf(input) + input.size());
    PdfObject token;
    PdfParser::readToken(source, token);
    PdfObjectKind kind = input[0] == '/' ? PdfObjectKind::Name : PdfObjectKind::String;
    EXPECT_EQ(token.kind, kind);
    decoded = token.kind == kind ? token.text() : "?";
    PdfParser::readToken(source, token);
    next = token.kind == PdfObjectKind::Keyword ? token.text() : "";
}

// The same through the joins: the scanner's token and StringTokens' bytes.
// Where the input ends inside the token the scanner gives none; its bytes
// are then read as the whole input.
void scan(const std::string& input, std::string& decoded, std::string& next)
{
    using namespace ObjectTextScanner;
    size_t pos = 0;
    Token token;
    if (!nextToken(bytesOf(input), input.size(), pos, token, true)) {
        token.begin = 0;
        token.end = pos = input.size();
    }
    decoded = StringTokens::decode(bytesOf(input), token.begin, token.end);
    Token after;
    next = nextToken(bytesOf(input), input.size(), pos, after, true)
               ? input.substr(after.begin, after.end - after.begin)
               : "";
}

TEST(TokenSyntax, LexerAndStringTokensReadEveryTokenAlike)
{
    for (const TokenCase& c : kCases) {
        std::string lexed, lexedNext, scanned, scannedNext;
        lex(c.input, lexed, lexedNext);
        scan(c.input, scanned, scannedNext);
        EXPECT_EQ(lexed, c.expected) << "lexer, input: " << c.input;
        EXPECT_EQ(scanned, c.expected) << "string tokens, input: " << c.input;
        EXPECT_EQ(lexedNext, c.next) << "lexer, input: " << c.input;
        EXPECT_EQ(scannedNext, c.next) << "string tokens, input: " << c.input;
    }
}

// Each writer's token reads back as its bytes, whichever bytes they are (a
// name's but the zero byte, which no name holds).
TEST(TokenSyntax, WrittenTokensReadBackAsTheirBytes)
{
    std::string every;
    for (int c = 1; c < 256; ++c) {
        every += static_cast<char>(c);
    }
    const std::vector<std::string> samples = {
        "",    "plain",         "(unbalanced", "a\\b)",
        "#23", "line\r\nend\r", every,         bytes("\0\0\xFE\xFF", 4),
    };
    using Writer = void (*)(std::string&, std::string_view);
    const Writer writers[] = {TokenSyntax::appendName, TokenSyntax::appendLiteralString,
                              TokenSyntax::appendHexString, TokenSyntax::appendString};
    for (Writer write : writers) {
        for (const std::string& sample : samples) {
            if (write == TokenSyntax::appendName && sample.find('\0') != std::string::npos) {
                continue;
            }
            std::string token;
            write(token, sample);
            std::string lexed, scanned, next;
            lex(token, lexed, next);
            scan(token, scanned, next);
            EXPECT_EQ(lexed, sample) << token;
            EXPECT_EQ(scanned, sample) << token;
        }
    }
}

TEST(TokenSyntax, WritersForms)
{
    std::string out;
    TokenSyntax::appendName(out, bytes("a b#/\xE9\0", 7));
    EXPECT_EQ(out, "/a#20b#23#2f#e9#00");
    out.clear();
    TokenSyntax::appendLiteralString(out, "(x)\\\r\n\x80");
    EXPECT_EQ(out, "(\\(x\\)\\\\\\015\\012\\200)");
    out.clear();
    TokenSyntax::appendHexString(out, bytes("\0\xAB", 2));
    EXPECT_EQ(out, "<00ab>");
    out.clear();
    TokenSyntax::appendString(out, "a(b)");
    TokenSyntax::appendString(out, "a\n");
    TokenSyntax::appendReference(out, 4294967296, 65535);
    EXPECT_EQ(out, "(a\\(b\\))<610a>4294967296 65535 R");
}

// A value put in place of bytes of a text is kept apart from regular bytes
// next to it, and only from those.
TEST(TokenSyntax, ReplacementsAreKeptApartFromRegularNeighbours)
{
    const struct
    {
        std::string text;
        size_t begin, end;
        std::string expected;
    } cases[] = {
        {"/Key<<>>/Next", 4, 8, " 12 0 R"}, {"/Key 1 0 R/Next", 5, 10, "12 0 R"},
        {"[<<>>]", 1, 5, "12 0 R"},         {"[<<>>1]", 1, 5, "12 0 R "},
        {"<<>>", 0, 4, "12 0 R"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TokenSyntax::keptApart(bytesOf(c.text), c.text.size(), c.begin, c.end, "12 0 R"),
                  c.expected)
            << c.text;
    }
}

} // namespace
