// Streams long enough that their data stays in the input while it is copied
// and fingerprinted in blocks: the data comes out whole, a repeated stream is
// still left out, one that differs in its last byte is not, and a text that
// keeps a stream from being replaced counts across the blocks' seams.
#include "MergeTestSupport.h"
#include "PdfBuilder.h"
#include "PeerTools.h"
#include "job/JobRunner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace MergeTest;
using pdfbuilder::PdfBuilder;

namespace {

// Longer than the merge keeps in memory (1 MiB), a few blocks of 256 KiB.
constexpr size_t DataLength = 3 * 1024 * 1024 + 123;
// Where the second block of a stream's data begins.
constexpr size_t SecondBlock = 256 * 1024;

// Data with every kind of byte, "endobj" and "endstream" among them, and a
// run of zeros long enough to become a hole in the output.
std::string streamData(char last)
{
    std::string data(DataLength, '\0');
    uint32_t state = 12345;
    for (size_t i = 0; i < data.size(); ++i) {
        state = state * 1103515245u + 12345u;
        data[i] = static_cast<char>(state >> 24);
    }
    data.replace(1000, 20, "endstream\nendobj\n   ");
    std::fill(data.begin() + 600000, data.begin() + 1200000, '\0');
    data.back() = last;
    return data;
}

// The data with mark written across the seam of its first two blocks.
std::string markedData(char last, const std::string& mark)
{
    std::string data = streamData(last);
    if (!mark.empty()) {
        data.replace(SecondBlock - mark.size() / 2, mark.size(), mark);
    }
    return data;
}

// One page and two long streams: object 4 with its /Length in object 5,
// object 6 with a direct one and mark (when given) in its data.
std::string document(char last, const std::string& mark = "")
{
    std::string data = streamData(last);
    std::string marked = markedData(last, mark);
    PdfBuilder pdf;
    pdf.object(1, "<< /Type /Catalog /Pages 2 0 R /Data [4 0 R 6 0 R] >>")
        .object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
        .object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] >>")
        .stream(4, "/Length 5 0 R", data)
        .object(5, std::to_string(data.size()))
        .stream(6, "", marked);
    return pdf.classicXref("/Root 1 0 R").bytes();
}

size_t occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

struct Joined
{
    std::string message;
    std::string bytes;
};

Joined join(const TempDir& dir, const std::string& first, const std::string& second)
{
    writeFile(dir.file("first.pdf"), first);
    writeFile(dir.file("second.pdf"), second);
    JobRunner core;
    core.setQuiet(true);
    Joined joined;
    joined.message =
        core.getCorvexFile(dir.file("first.pdf"), dir.file("second.pdf"), dir.file("out.pdf"));
    joined.bytes = readFile(dir.file("out.pdf"));
    EXPECT_EQ(qpdfProblems(dir.file("out.pdf")), "");
    return joined;
}

} // namespace

TEST(LongStreams, DataIsCopiedWholeFromEitherInput)
{
    ASSERT_TRUE(peerToolInstalled("qpdf"));
    TempDir dir;
    std::string data = streamData('A');
    std::string small = readFile(fixture("plain-b.pdf"));
    for (bool longFirst : {true, false}) {
        SCOPED_TRACE(longFirst ? "long first" : "long second");
        std::string longOne = document('A');
        Joined joined = longFirst ? join(dir, longOne, small) : join(dir, small, longOne);
        EXPECT_EQ(joined.message, "");
        EXPECT_EQ(occurrences(joined.bytes, data), 2u);
        EXPECT_EQ(pageCount(dir.file("out.pdf")), 2);
    }
}

TEST(LongStreams, RepeatsAreFoundOverTheWholeData)
{
    ASSERT_TRUE(peerToolInstalled("qpdf"));
    TempDir dir;
    struct Case
    {
        const char* what;
        char secondLast;
        const char* mark;
        size_t plainCopies;  // of the data without the mark, either last byte
        size_t markedCopies; // of the data with the mark
    };
    const Case cases[] = {
        {"the same data: left out", 'A', "", 2, 0},
        {"the last byte differs: copied", 'B', "", 4, 0},
        {"a parent link across a seam: copied", 'A', "/Parent", 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Joined joined = join(dir, document('A', c.mark), document(c.secondLast, c.mark));
        EXPECT_EQ(joined.message, "");
        EXPECT_EQ(occurrences(joined.bytes, streamData('A')) +
                      occurrences(joined.bytes, streamData('B')),
                  c.plainCopies);
        if (*c.mark != 0) {
            EXPECT_EQ(occurrences(joined.bytes, markedData('A', c.mark)), c.markedCopies);
        }
    }
}

// A long stream whose /Length is wrong, direct or in an object of its own,
// is written with the length its data has up to "endstream" (data without
// the word, which no search could tell from the stream's end), its data
// still copied from the file.
TEST(LongStreams, WrongLengthsBecomeTheDataLength)
{
    ASSERT_TRUE(peerToolInstalled("qpdf"));
    TempDir dir;
    std::string data = streamData('A');
    data.replace(1000, 20, std::string(20, 'x'));
    PdfBuilder pdf;
    pdf.object(1, "<< /Type /Catalog /Pages 2 0 R /Data [4 0 R 6 0 R] >>")
        .object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
        .object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] >>")
        .stream(4, "/Length 5 0 R", data)
        .object(5, std::to_string(data.size() - 4096))
        .stream(6, "/Length 99", data + "more");
    std::string wrong = pdf.classicXref("/Root 1 0 R").bytes();
    std::string small = readFile(fixture("plain-b.pdf"));
    for (bool longFirst : {true, false}) {
        SCOPED_TRACE(longFirst ? "long first" : "long second");
        Joined joined = longFirst ? join(dir, wrong, small) : join(dir, small, wrong);
        EXPECT_EQ(joined.message, "");
        const std::string length = "/Length " + std::to_string(data.size()) + " >>\nstream\n";
        EXPECT_EQ(occurrences(joined.bytes, length + data + "\nendstream"), 1u);
        EXPECT_EQ(occurrences(joined.bytes, "/Length " + std::to_string(data.size() + 4) +
                                                " >>\nstream\n" + data + "more\nendstream"),
                  1u);
    }
}
