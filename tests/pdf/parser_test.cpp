// The object parser: token groups to objects, stream objects and their
// windows, and the parser's errors.
#include "BoundedStream.h"
#include "CPdfException.h"
#include "PdfParser.h"
#include "PdfTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
using pdftest::describe;

// Every object of input up to and including the first EOF.
std::vector<std::string> objects(const std::string& input)
{
    pdftest::TempFile file(input);
    PdfParser parser(nullptr, file.openWhole());
    std::vector<std::string> result;
    for (int guard = 0; guard < 100; ++guard) {
        PdfObject object;
        parser.getObject(object);
        result.push_back(describe(object));
        if (object.kind == PdfObjectKind::EndOfFile) {
            break;
        }
    }
    return result;
}

std::string thrownMessage(const std::string& input)
{
    try {
        objects(input);
    } catch (const CPdfException& e) {
        return e.message();
    }
    return "(nothing thrown)";
}

struct ParserCase
{
    std::string input;
    std::vector<std::string> expected;
};

TEST(ParserTest, Table)
{
    const ParserCase cases[] = {
        {"", {"EOF"}},
        {"[1 2 R]", {"[Ref:1 2]", "EOF"}},
        {"[1 2]", {"[I:1 I:2]", "EOF"}},
        {"[]", {"[]", "EOF"}},
        {"[[1] [/A (s)] <</K [true null]>>]", {"[[I:1] [N:A S:s] <<K=[B:1 null]>>]", "EOF"}},
        {"<</Type/Page/Count 3>>", {"<<Count=I:3 Type=N:Page>>", "EOF"}},
        {"<</A 1 /A 2>>", {"<<A=I:1>>", "EOF"}},
        {"<<1 2 /A 3>>", {"<<A=I:3>>", "EOF"}},
        {"<</A ) /B 2>>", {"<<B=I:2>>", "EOF"}},
        {"<</A>> /B 1 >>", {"<<A=K:>> B=I:1>>", "EOF"}},
        {"<</P 4 0 R /Q [4 0 R 5]>>", {"<<P=Ref:4 0 Q=[Ref:4 0 I:5]>>", "EOF"}},
        {"1 0 obj", {"I:1", "I:0", "K:obj", "EOF"}},
        {"1 0 R", {"Ref:1 0", "EOF"}},
        {"1.0 0 R", {"R:1", "I:0", "K:R", "EOF"}},
        {"1 R", {"I:1", "K:R", "EOF"}},
        {"] >> R endobj )", {"K:]", "K:>>", "K:R", "K:endobj", "Err", "EOF"}},
        // the end of the input ends open containers
        {"[1 2", {"[I:1 I:2]", "EOF"}},
        {"<</A 1 /B", {"<<A=I:1>>", "EOF"}},
        {"<</A [1 <</B", {"<<A=[I:1 <<>>]>>", "EOF"}},
        // "stream" without a usable Length: an Error, the tokens stay
        {"<</L 1>>stream\nab\nendstream",
         {"Err", "K:>>", "K:stream", "K:ab", "K:endstream", "EOF"}},
        {"<</Length 2 0 R>>stream\nab\nendstream",
         {"Err", "K:>>", "K:stream", "K:ab", "K:endstream", "EOF"}},
        {"<</Length (2)>>stream\nab\nendstream",
         {"Err", "K:>>", "K:stream", "K:ab", "K:endstream", "EOF"}},
        // a filter form that cannot be handled: Error after the data
        {"<</Length 2/Filter[/FlateDecode/ASCIIHexDecode]>>stream\nab\nendstream 7",
         {"Err", "I:7", "EOF"}},
        {"<</Length 2/Filter[]>>stream\nab\nendstream 7", {"Err", "I:7", "EOF"}},
        {"<</Length 2/Filter[3]>>stream\nab\nendstream 7", {"Err", "I:7", "EOF"}},
        {"<</Length 2/Filter 3>>stream\nab\nendstream 7", {"Err", "I:7", "EOF"}},
        {"<</Length 2>>stream\nab\nendstream 7", {"Stream", "I:7", "EOF"}},
    };
    for (const ParserCase& c : cases) {
        EXPECT_EQ(objects(c.input), c.expected) << "input: " << c.input;
    }
}

struct StreamCase
{
    std::string input;
    uint32_t dataStart;
    std::string data;
};

// The data window starts after the end of the "stream" line, holds Length
// bytes, and parsing goes on after "endstream".
TEST(ParserTest, StreamWindows)
{
    const StreamCase cases[] = {
        {"<</Length 5>>stream\r\nabcde\nendstream 42", 21, "abcde"},
        {"<</Length 5>>stream\nabcde\nendstream 42", 20, "abcde"},
        {"<</Length 5>>stream\rabcde\nendstream 42", 20, "abcde"},
        {"<</Length 5>>stream  \nabcde\nendstream 42", 22, "abcde"},
        // a lone CR ends the line, so the second CR is data
        {"<</Length 5>>stream\r\rabcd\nendstream 42", 20, "\rabcd"},
    };
    for (const StreamCase& c : cases) {
        SCOPED_TRACE(c.input);
        pdftest::TempFile file(c.input);
        PdfParser parser(nullptr, file.openWhole());
        PdfObject stream;
        try {
            parser.getObject(stream);
        } catch (const CPdfException& e) {
            ADD_FAILURE() << e.message();
            continue;
        }
        ASSERT_EQ(stream.kind, PdfObjectKind::Stream);
        // Unfiltered data is the window itself.
        auto* window = dynamic_cast<FileWindowStream*>(stream.value.stream);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->windowStart(), c.dataStart);
        EXPECT_EQ(window->windowLength(), 5u);
        ASSERT_NE(stream.value.stream->dictionary(), nullptr);
        PdfObject length;
        stream.value.stream->dictionary()->lookup("Length", length);
        EXPECT_EQ(describe(length), "I:5");
        // The window reads its own bytes, whatever the parser read since.
        PdfObject next;
        parser.getObject(next);
        EXPECT_EQ(describe(next), "I:42");
        EXPECT_EQ(pdftest::drain(*stream.value.stream), c.data);
    }
}

TEST(ParserTest, MissingEndstream)
{
    // One byte too short: the byte left before "endstream" is a token.
    EXPECT_EQ(thrownMessage("<</Length 4>>stream\nabcde\nendstream"), "Missing 'endstream'");
    EXPECT_EQ(thrownMessage("<</Length 9>>stream\nabcde\nendstream"), "Missing 'endstream'");
    EXPECT_EQ(thrownMessage("<</Length 50>>stream\nabcde\nendstream"), "Missing 'endstream'");
    EXPECT_EQ(thrownMessage("<</Length -50>>stream\nabcde\nendstream"), "Missing 'endstream'");
    EXPECT_EQ(thrownMessage("<</Length 2147483647>>stream\nabcde\nendstream"),
              "Missing 'endstream'");
    // The byte left over is white space: no token of its own, accepted.
    std::vector<std::string> accepted = {"Stream", "EOF"};
    EXPECT_EQ(objects("<</Length 4>>stream\nabc \nendstream"), accepted);
}

TEST(ParserTest, UnsupportedFilterThrows)
{
    EXPECT_EQ(thrownMessage("<</Length 2/Filter/DCTDecode>>stream\nab\nendstream"),
              "Stream filter not supported");
    EXPECT_EQ(thrownMessage("<</Length 2/Filter[/flatedecode]>>stream\nab\nendstream"),
              "Stream filter not supported");
}

TEST(ParserTest, NestingDepthIsBounded)
{
    EXPECT_EQ(objects(std::string(200, '[')).size(), 2u);
    EXPECT_EQ(thrownMessage(std::string(100000, '[')), "PDF file was damaged");
    std::string deepDictionary;
    for (int i = 0; i < 300; ++i) {
        deepDictionary += "<</A ";
    }
    EXPECT_EQ(thrownMessage(deepDictionary), "PDF file was damaged");
    // 256 levels are still read.
    std::string deepest = std::string(256, '[') + std::string(256, ']');
    EXPECT_EQ(objects(deepest).size(), 2u);
}

TEST(ParserTest, StreamInDecodedDataIsAnError)
{
    // A source that opens no file window, as the decoded data of an object stream.
    pdftest::TempFile file("<</Length 2>>stream\nab\nendstream");
    PdfStream* whole = file.openWhole();
    PdfStream* view = new BoundedStream(whole, PdfObject(), false, 0);
    {
        PdfParser parser(nullptr, view);
        PdfObject object;
        parser.getObject(object);
        EXPECT_EQ(object.kind, PdfObjectKind::Error);
    }
    whole->release();
}

TEST(ParserTest, ObjectHeaderTokensAndShift)
{
    pdftest::TempFile file("12 0 obj <</A 1>> endobj");
    PdfParser parser(nullptr, file.openWhole());
    EXPECT_EQ(describe(parser.current), "I:12");
    EXPECT_EQ(describe(parser.lookahead), "I:0");
    parser.shift();
    EXPECT_EQ(describe(parser.current), "I:0");
    EXPECT_EQ(describe(parser.lookahead), "K:obj");
}
} // namespace
