// Damaged inputs that are repaired and joined: corpus files cut, shifted and
// corrupted, and small hand-made files with one defect each. Every join must
// succeed, say once that it repaired its input, pass qpdf --check and hold
// the pages of the undamaged file; a file that cannot be repaired keeps its
// message.
#include "MergeTestSupport.h"
#include "PdfBuilder.h"
#include "PeerTools.h"
#include "job/JobRunner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace MergeTest;
using namespace pdfbuilder;

namespace {

std::string lastStartxrefValue(const std::string& bytes)
{
    size_t at = bytes.rfind("startxref");
    size_t digits = bytes.find_first_of("0123456789", at);
    size_t end = bytes.find_first_not_of("0123456789", digits);
    return bytes.substr(digits, end - digits);
}

// The bytes with the last startxref value replaced.
std::string withStartxref(const std::string& bytes, const std::string& value)
{
    std::string damaged = bytes;
    size_t at = damaged.rfind("startxref");
    size_t digits = damaged.find_first_of("0123456789", at);
    size_t end = damaged.find_first_not_of("0123456789", digits);
    return damaged.replace(digits, end - digits, value);
}

// Bytes inserted after the header line: every offset is then a few bytes off.
std::string shifted(const std::string& bytes)
{
    std::string damaged = bytes;
    return damaged.insert(damaged.find('\n') + 1, "%shift\n");
}

// Cut before the last cross-reference section: no table, no trailer.
std::string cutBeforeLastSection(const std::string& bytes)
{
    size_t section = std::stoul(lastStartxrefValue(bytes));
    return bytes.substr(0, section);
}

// A small document of two pages whose table is written by the builder.
std::string twoPages(const std::string& trailer, int64_t misplacedPagesOffset = -1)
{
    PdfBuilder document;
    document.object(1, "<< /Type /Catalog /Pages 2 0 R >>")
        .object(2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>")
        .object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>")
        .object(4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>");
    if (misplacedPagesOffset >= 0) {
        document.inUseEntry(2, misplacedPagesOffset);
    }
    return document.classicXref(trailer).bytes();
}

// Two sections whose Prev values point at each other.
std::string prevLoop()
{
    std::string first = twoPages("/Root 1 0 R /Prev 0000000000");
    size_t firstSection = first.rfind("xref\n");
    std::string update = first + "xref\n0 1\n0000000000 65535 f \ntrailer\n<< /Size 5 /Root 1 0 R /Prev " +
                         std::to_string(firstSection) + " >>\n";
    size_t updateSection = first.size();
    update += "startxref\n" + std::to_string(updateSection) + "\n%%EOF\n";
    std::string ten = std::to_string(updateSection);
    ten = std::string(10 - ten.size(), '0') + ten;
    return replaceOnce(update, "/Prev 0000000000", "/Prev " + ten);
}

struct RepairCase
{
    const char* name;
    std::string bytes;
    int pages; // the pages of the undamaged file
};

class Repair : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(dir.path.empty());
        ASSERT_TRUE(peerToolInstalled("qpdf"));
    }

    std::string join(const std::string& first, const std::string& second, const std::string& output,
                     std::string& console)
    {
        JobRunner core;
        ::testing::internal::CaptureStdout();
        std::string result = core.getCorvexFile(first, second, output);
        console = ::testing::internal::GetCapturedStdout();
        return result;
    }

    TempDir dir;
};

TEST_F(Repair, DamagedFilesJoinAndPassTheCheck)
{
    const std::string trivial = readFile(corpus("lo-writer-trivial.pdf"));
    const std::string objectStreams = readFile(corpus("gen-objstm-tcpdf.pdf"));
    const std::string incremental = readFile(corpus("incr-acrobat-formfill.pdf"));
    const std::string hybrid = readFile(corpus("hybrid-word.pdf"));
    const std::string encrypted = readFile(corpus("gen-enc-aes256.pdf"));
    const std::string pages = readFile(corpus("gen-308pages.pdf"));
    const std::string twoPageDocument = twoPages("/Root 1 0 R");
    const std::vector<RepairCase> cases = {
        {"startxref a few bytes off", withStartxref(trivial, std::to_string(std::stoul(lastStartxrefValue(trivial)) + 7)), 1},
        {"startxref 0", withStartxref(trivial, "0"), 1},
        {"offsets shifted by an inserted line", shifted(trivial), 1},
        {"cut before its cross-reference section", cutBeforeLastSection(trivial), 1},
        {"entries corrupted",
         replaceOnce(trivial, trivial.substr(trivial.rfind("xref\n") + 5, 10), "xx xx xx x"), 1},
        {"object streams, startxref 0", withStartxref(objectStreams, "0"), pageCount(corpus("gen-objstm-tcpdf.pdf"))},
        {"object streams, Size not a number", replaceOnce(objectStreams, "/Size ", "/Size/"),
         pageCount(corpus("gen-objstm-tcpdf.pdf"))},
        {"object streams, offsets shifted", shifted(objectStreams), pageCount(corpus("gen-objstm-tcpdf.pdf"))},
        {"incremental updates, startxref 0", withStartxref(incremental, "0"),
         pageCount(corpus("incr-acrobat-formfill.pdf"))},
        {"hybrid file, offsets shifted", shifted(hybrid), pageCount(corpus("hybrid-word.pdf"))},
        {"encrypted, startxref 0", withStartxref(encrypted, "0"), pageCount(corpus("gen-enc-aes256.pdf"))},
        {"308 pages, offsets shifted", shifted(pages), 308},
        {"Prev loop", prevLoop(), 2},
        {"page tree root at a wrong offset", twoPages("/Root 1 0 R", 3), 2},
        {"trailer without Root", twoPages("/Size 5"), 2},
        {"trailer without Root, offsets shifted", shifted(twoPages("/Size 5")), 2},
    };
    ASSERT_EQ(twoPageDocument.empty(), false);
    const std::string plain = fixture("plain-b.pdf");
    const int plainPages = pageCount(plain);
    for (const RepairCase& c : cases) {
        std::string damaged = dir.file("damaged.pdf");
        writeFile(damaged, c.bytes);
        for (bool damagedFirst : {true, false}) {
            std::string output = dir.file("out.pdf");
            std::string console;
            std::string what = std::string(c.name) + (damagedFirst ? ", as first" : ", as second");
            EXPECT_EQ(damagedFirst ? join(damaged, plain, output, console)
                                   : join(plain, damaged, output, console),
                      "")
                << what;
            std::string line = "Repaired the cross-reference data of file: '" + damaged + "'\r\n";
            EXPECT_NE(console.find(line), std::string::npos) << what << ": " << console;
            EXPECT_EQ(console.find(line), console.rfind(line)) << what;
            EXPECT_EQ(qpdfProblems(output), "") << what;
            EXPECT_EQ(pageCount(output), c.pages + plainPages) << what;
        }
    }
}

// A quiet job says nothing of the repair; a file that opens as it stands
// says nothing either.
TEST_F(Repair, RepairLineOnlyWhenRepairedAndNotQuiet)
{
    std::string damaged = dir.file("damaged.pdf");
    writeFile(damaged, withStartxref(readFile(corpus("lo-writer-trivial.pdf")), "0"));
    std::string output = dir.file("out.pdf");
    std::string console;
    ::testing::internal::CaptureStdout();
    JobRunner quiet;
    quiet.setQuiet(true);
    EXPECT_EQ(quiet.getCorvexFile(damaged, fixture("plain-b.pdf"), output), "");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(join(fixture("plain-a.pdf"), fixture("plain-b.pdf"), output, console), "");
    EXPECT_EQ(console.find("Repaired"), std::string::npos) << console;
}

// What cannot be repaired keeps its message, which names the file: nothing
// in it to take a table or a catalog from.
TEST_F(Repair, UnrepairableFilesKeepTheirMessage)
{
    const std::string trivial = readFile(corpus("lo-writer-trivial.pdf"));
    struct Case
    {
        const char* name;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"no catalog anywhere", readFile(unrepairable())},
        {"only a header", "%PDF-1.4\n"},
        {"catalog renamed, startxref 0",
         withStartxref(replaceOnce(replaceOnce(trivial, "/Type/Catalog", "/Type/Catalox"), "/Root", "/Roox"), "0")},
    };
    for (const Case& c : cases) {
        std::string damaged = dir.file("damaged.pdf");
        writeFile(damaged, c.bytes);
        std::string console;
        EXPECT_EQ(join(fixture("plain-a.pdf"), damaged, dir.file("out.pdf"), console),
                  "PDF file was damaged: '" + damaged + "'")
            << c.name;
    }
}

} // namespace
