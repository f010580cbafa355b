// The faults a naive merge makes, each shown by a small fixture: the merged
// output must be sound where the naive one loses, corrupts or misdirects.
#include "Deflate.h"
#include "MergeTestSupport.h"
#include "PdfBuilder.h"
#include "PdfObject.h"
#include "PdfReader.h"
#include "PeerTools.h"
#include "XrefTable.h"
#include "job/JobRunner.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace MergeTest;

namespace {

// The job's result for two fixtures: "" when it is done.
std::string joinResult(const std::string& first, const std::string& second, const std::string& out)
{
    JobRunner core;
    core.setQuiet(true);
    return core.getCorvexFile(fixture(first), fixture(second), out);
}

std::string mergeFixtures(const std::string& first, const std::string& second, const TempDir& dir)
{
    std::string out = dir.file("out.pdf");
    EXPECT_EQ(joinResult(first, second, out), "") << first << " + " << second;
    return out;
}

// Reads a merged output through the reader, as any PDF reader would.
class Output
{
public:
    explicit Output(const std::string& path) : bytes(readFile(path)) { reader.open(path.c_str()); }

    XrefTable& xref() { return *reader.xref; }

    void object(int32_t n, PdfObject& out)
    {
        const XrefEntry& entry = xref().entries()[n];
        xref().fetch(n, entry.generation, out);
    }

    // Object numbers of the pages, in order.
    std::vector<int32_t> pages()
    {
        std::vector<int32_t> numbers;
        PdfObject catalog;
        object(xref().rootNum, catalog);
        PdfObject root;
        catalog.value.dictionary->lookupRaw("Pages", root);
        collect(root, numbers, 0);
        return numbers;
    }

    // The /F1 font of a page's resources: its object number and /BaseFont.
    std::pair<int32_t, std::string> pageFont(int32_t page)
    {
        PdfObject dictionary, resources, fonts, reference, font, name;
        object(page, dictionary);
        dictionary.value.dictionary->lookup("Resources", resources);
        resources.value.dictionary->lookup("Font", fonts);
        fonts.value.dictionary->lookupRaw("F1", reference);
        if (reference.kind != PdfObjectKind::Reference) {
            return {0, ""};
        }
        object(reference.value.reference.num, font);
        font.value.dictionary->lookupRaw("BaseFont", name);
        return {reference.value.reference.num, name.text()};
    }

    // The text of object n as written.
    std::string text(int32_t n)
    {
        size_t at = size_t(xref().entries()[n].offset);
        return bytes.substr(at, bytes.find("endobj", at) - at);
    }

    std::string bytes;

private:
    void collect(const PdfObject& node, std::vector<int32_t>& numbers, int depth)
    {
        if (node.kind != PdfObjectKind::Reference || depth > 32) {
            return;
        }
        PdfObject value, type, kids;
        object(node.value.reference.num, value);
        if (value.kind != PdfObjectKind::Dictionary) {
            return;
        }
        value.value.dictionary->lookupRaw("Type", type);
        if (type.text() == "Page") {
            numbers.push_back(node.value.reference.num);
            return;
        }
        value.value.dictionary->lookup("Kids", kids);
        for (int32_t i = 0; kids.kind == PdfObjectKind::Array && i < kids.value.array->size();
             ++i) {
            collect(kids.value.array->at(i), numbers, depth + 1);
        }
    }

    PdfReader reader;
};

class MendedFaults : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(peerToolInstalled("qpdf")); }
    TempDir dir;
};

// A second-input dictionary whose text equals a first-input one, but whose
// font is another object of the first input: it must keep its own font.
TEST_F(MendedFaults, DuplicatesCompareMappedReferences)
{
    std::string out = mergeFixtures("font-mapped-a.pdf", "font-mapped-b.pdf", dir);
    EXPECT_EQ(qpdfProblems(out), "");
    Output output(out);
    std::vector<int32_t> pages = output.pages();
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(output.pageFont(pages[0]).second, "Helvetica");
    // The Courier font itself is a duplicate: first input's object 7 stands for it.
    EXPECT_EQ(output.pageFont(pages[1]), std::make_pair(7, std::string("Courier")));
}

// References of generation 5 and 100, after a string holding "stream".
TEST_F(MendedFaults, EveryReferenceIsRenumbered)
{
    std::string out = mergeFixtures("plain-a.pdf", "references-b.pdf", dir);
    EXPECT_EQ(qpdfProblems(out), "");
    Output output(out);
    std::vector<int32_t> pages = output.pages();
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(output.pageFont(pages[1]).second, "Times-Roman");
    // plain-a has 7 entries: the second input's objects 6 and 8 become 12 and 14.
    EXPECT_NE(output.bytes.find("/Resources 12 5 R"), std::string::npos);
    EXPECT_NE(output.bytes.find("/F1 14 100 R"), std::string::npos);
    EXPECT_NE(output.bytes.find("/Contents 10 0 R"), std::string::npos);
}

// Stream data holding "endobj": the object is cut after its stream, by Length.
TEST_F(MendedFaults, StreamDataIsSkippedByLength)
{
    std::string out = mergeFixtures("plain-a.pdf", "endobj-in-stream.pdf", dir);
    EXPECT_EQ(qpdfProblems(out), "");
    EXPECT_NE(readFile(out).find("/Length 13 0 R >>\nstream\nBT /F1 24 Tf 20 40 Td (endobj) "
                                 "Tj ET\nendstream\nendobj"),
              std::string::npos);
}

// An in-use entry at offset 0 holds no object: it is left out, entry free.
TEST_F(MendedFaults, EntryWithoutItsObjectIsLeftOut)
{
    std::string out = mergeFixtures("offset-zero.pdf", "plain-b.pdf", dir);
    EXPECT_EQ(qpdfProblems(out), "");
    Output output(out);
    EXPECT_EQ(output.xref().entries()[7].kind, XrefEntryKind::Free);
    EXPECT_EQ(output.bytes.find("%PDF-", 1), std::string::npos);
}

// Objects of generation 1: their entries, and every reference the merge
// writes itself, carry generation 1.
TEST_F(MendedFaults, GenerationsAreKept)
{
    std::string out = mergeFixtures("generation1-a.pdf", "generation1-b.pdf", dir);
    EXPECT_EQ(qpdfProblems(out), "");
    EXPECT_EQ(outlineItems(out), (std::vector<std::string>{"|\t\"One\"", "|\t\"Two\"",
                                                           "|\t\"Three\"", "|\t\"Four\""}));
    Output output(out);
    EXPECT_EQ(output.xref().rootGen, 1);
    for (int32_t n : {1, 2, 3, 4, 5, 6, 10, 11, 12}) {
        EXPECT_EQ(output.xref().entries()[n].generation, 1) << n;
    }
    // Kids, Parent, Next and Last written by the merge (shift 12).
    EXPECT_NE(output.text(2).find(" 14 1 R ]"), std::string::npos);
    EXPECT_NE(output.text(14).find("/Parent 2 1 R"), std::string::npos);
    EXPECT_NE(output.text(12).find("/Next 23 1 R"), std::string::npos);
    EXPECT_NE(output.text(10).find("/Last 24 1 R"), std::string::npos);

    out = mergeFixtures("generation1-nooutlines.pdf", "generation1-b.pdf", dir);
    EXPECT_EQ(qpdfProblems(out), "");
    EXPECT_NE(Output(out).text(1).find("/Outlines 16 1 R"), std::string::npos);
}

// An object of generation 1 whose text equals one of generation 0 written
// already must not stand replaced by it: its references say generation 1.
TEST_F(MendedFaults, DuplicatesKeepTheirGeneration)
{
    std::string out = mergeFixtures("plain-a.pdf", "generation1-nooutlines.pdf", dir);
    EXPECT_EQ(qpdfProblems(out), "");
    Output output(out);
    EXPECT_EQ(output.pageFont(output.pages()[1]).first, 11);
}

// "/PageMode /UseOutlines" before "/Outlines" does not hide the outlines.
TEST_F(MendedFaults, OutlinesComeFromTheCatalogValue)
{
    ASSERT_TRUE(peerToolInstalled("mutool"));
    std::string out = mergeFixtures("usemode-a.pdf", "usemode-b.pdf", dir);
    EXPECT_EQ(qpdfProblems(out), "");
    EXPECT_EQ(outlineItems(out),
              (std::vector<std::string>{"|\t\"Alpha\"", "|\t\"Beta\"", "|\t\"Gamma\"",
                                        "|\t\"Delta\"", "|\t\"Epsilon\""}));
}

// A catalog whose /Outlines names a deleted object gets the second input's
// outlines in that entry, not in a second /Outlines key.
TEST_F(MendedFaults, OutlinesValueIsReplacedNotDoubled)
{
    std::string out = mergeFixtures("deleted-outlines.pdf", "usemode-b.pdf", dir);
    EXPECT_EQ(qpdfProblems(out), "");
    std::string catalog = Output(out).text(1);
    EXPECT_EQ(catalog.find("/Outlines"), catalog.rfind("/Outlines"));
    EXPECT_NE(catalog.find("/Outlines 19 0 R"), std::string::npos);
    ASSERT_TRUE(peerToolInstalled("mutool"));
    EXPECT_EQ(outlineItems(out).size(), 3u);
}

// The same font in the object streams of both inputs is written once.
TEST_F(MendedFaults, CompressedObjectsFindTheirDuplicates)
{
    std::string out = mergeFixtures("objstm-a.pdf", "objstm-b.pdf", dir);
    EXPECT_EQ(qpdfProblems(out), "");
    Output output(out);
    std::vector<int32_t> pages = output.pages();
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(output.pageFont(pages[1]), std::make_pair(5, std::string("Courier")));
    EXPECT_NE(output.text(pages[1]).find("/Resources 6 0 R"), std::string::npos);
}

// An updated first input: the header is its "%PDF-" line and binary marker,
// not the old revision that stands before its first object in use.
TEST_F(MendedFaults, HeaderIsOnlyTheHeaderLines)
{
    std::string out = mergeFixtures("incremental-all-new.pdf", "plain-b.pdf", dir);
    EXPECT_EQ(qpdfProblems(out), "");
    std::string bytes = readFile(out);
    EXPECT_EQ(bytes.substr(0, 22), std::string("%PDF-1.6\n%\xe2\xe3\xcf\xd3\n1 0 obj\n", 22));
    EXPECT_EQ(bytes.find("(old)"), std::string::npos);
}

// The first page tree root's indirect /Count object is rewritten by the
// merge, so it must not stand for a second-input object of the same text
// (here the /Length of a one-byte stream).
TEST_F(MendedFaults, RewrittenCountObjectStandsForNothing)
{
    std::string out = mergeFixtures("count-indirect.pdf", "length-one.pdf", dir);
    EXPECT_EQ(qpdfProblems(out), "");
    Output output(out);
    EXPECT_NE(output.text(7).find("obj\n2\n"), std::string::npos);
    EXPECT_EQ(pageCount(out), 2);
}

// Faults found on real files.

// A page tree root that cannot be read, or whose /Count is no page count,
// fails the job on either side: the second input's pages were lost, or the
// joined count wrong, while the job reported success.
TEST_F(MendedFaults, UnusablePageTreeRootsFailTheJob)
{
    const std::string unusable = "Page tree root has no Kids array or Count to join to: '";
    struct Case
    {
        const char* first;
        const char* second;
        const char* blamed;
    };
    const std::vector<Case> cases = {
        {"plain-a.pdf", "pages-root-missing.pdf", "pages-root-missing.pdf"},
        {"pages-root-missing.pdf", "plain-b.pdf", "pages-root-missing.pdf"},
        {"plain-a.pdf", "count-beyond-32-bits.pdf", "count-beyond-32-bits.pdf"},
        {"count-beyond-32-bits.pdf", "plain-b.pdf", "count-beyond-32-bits.pdf"},
    };
    for (const Case& c : cases) {
        std::string out = dir.file("out.pdf");
        EXPECT_EQ(joinResult(c.first, c.second, out), unusable + fixture(c.blamed) + "'")
            << c.first << " + " << c.second;
        EXPECT_FALSE(exists(out)) << c.first << " + " << c.second;
    }
}

// Two counts of 32 bits add up beyond 32 bits without wrapping.
TEST_F(MendedFaults, PageCountsAreAddedIn64Bits)
{
    std::string out = mergeFixtures("count-largest.pdf", "count-largest.pdf", dir);
    EXPECT_NE(Output(out).text(2).find("/Count 4294967294 "), std::string::npos);
}

// The higher version of the two, compared as major and minor numbers.
TEST_F(MendedFaults, HeaderHasTheHigherWholeVersion)
{
    struct Case
    {
        const char* first;
        const char* second;
        const char* header;
    };
    const std::vector<Case> cases = {
        {"version-2.0.pdf", "plain-b.pdf", "%PDF-2.0\n%\xe2\xe3\xcf\xd3\n"},
        {"plain-a.pdf", "version-2.0.pdf", "%PDF-2.0\n%\xe2\xe3\xcf\xd3\n"},
        {"plain-a.pdf", "plain-b.pdf", "%PDF-1.6\n%\xe2\xe3\xcf\xd3\n"},
    };
    for (const Case& c : cases) {
        std::string out = mergeFixtures(c.first, c.second, dir);
        EXPECT_EQ(readFile(out).substr(0, std::strlen(c.header)), c.header)
            << c.first << " + " << c.second;
        EXPECT_EQ(qpdfProblems(out), "") << c.first << " + " << c.second;
    }
}

// A page used as the second root, with a stale /Parent: that entry names
// the first root, and no second /Parent key is added.
TEST_F(MendedFaults, ParentOfTheSecondRootIsReplacedNotDoubled)
{
    std::string out = mergeFixtures("plain-a.pdf", "page-as-root.pdf", dir);
    EXPECT_EQ(qpdfProblems(out), "");
    EXPECT_EQ(pageCount(out), 2);
    Output output(out);
    std::vector<int32_t> pages = output.pages();
    ASSERT_EQ(pages.size(), 2u);
    std::string page = output.text(pages[1]);
    EXPECT_EQ(page.find("/Parent"), page.rfind("/Parent"));
    EXPECT_NE(page.find("/Parent 2 0 R /MediaBox"), std::string::npos) << page;
    EXPECT_NE(output.text(2).find("/Count 2 "), std::string::npos);
}

// Valid files that the reader refused or read wrong join on either side,
// their page keeping its resources and font.
TEST_F(MendedFaults, ValidFilesJoinOnEitherSide)
{
    const char* const files[] = {
        // A hybrid file's /XRefStm stream defines the objects its classic
        // table shows as free.
        "hybrid-free-in-table.pdf",
        // Object streams that decode to hundreds of times the file's size.
        "objstm-large.pdf",
        "objstm-null-objects.pdf",
        // An object stream listed as its own member.
        "objstm-lists-itself.pdf",
        // Object numbers far beyond what the file could list densely.
        "xref-sparse-numbers.pdf",
        // Words after table entries.
        "xref-stray-text.pdf",
    };
    for (const char* name : files) {
        for (bool second : {false, true}) {
            std::string out = second ? mergeFixtures("plain-a.pdf", name, dir)
                                     : mergeFixtures(name, "plain-b.pdf", dir);
            EXPECT_EQ(qpdfProblems(out), "") << name << " " << second;
            Output output(out);
            std::vector<int32_t> pages = output.pages();
            ASSERT_EQ(pages.size(), 2u) << name << " " << second;
            EXPECT_EQ(output.pageFont(pages[second ? 1 : 0]).second, "Courier")
                << name << " " << second;
        }
    }
}

} // namespace

namespace {

// Joins a fixture to a plain file on either side: the outputs, first as the
// first input, then as the second.
std::vector<std::string> joinedBothWays(const std::string& name, const TempDir& dir)
{
    std::vector<std::string> outputs;
    for (bool second : {false, true}) {
        std::string out = dir.file(second ? "second.pdf" : "first.pdf");
        EXPECT_EQ(second ? joinResult("plain-a.pdf", name, out) : joinResult(name, "plain-b.pdf", out),
                  "")
            << name << (second ? " second" : " first");
        outputs.push_back(out);
    }
    return outputs;
}

} // namespace

// Streams whose /Length is too short, too long, indirect and wrong, or
// missing are written with the length of their data, as "endstream" ends it.
TEST_F(MendedFaults, StreamsAreWrittenWithTheLengthOfTheirData)
{
    for (const std::string& out : joinedBothWays("stream-lengths-wrong.pdf", dir)) {
        EXPECT_EQ(qpdfProblems(out), "") << out;
        std::string bytes = readFile(out);
        for (const char* stream :
             {"<< /Length 37 >>\nstream\nBT /F1 24 Tf 20 40 Td (lengths) Tj ET\nendstream",
              "<< /Length 17 >>\nstream\n0 0 m 100 100 l S\nendstream",
              "<< /Length 17 >>\nstream\n0 100 m 100 0 l S\nendstream",
              "<< /Length 17 >>\nstream\n0 50 m 200 50 l S\r\nendstream"}) {
            EXPECT_NE(bytes.find(stream), std::string::npos) << out << ": " << stream;
        }
    }
}

// An object whose generation is beyond the largest there can be is no object:
// the input is repaired without it, and no header of that generation is written.
TEST_F(MendedFaults, ObjectOfAGenerationBeyondTheLargestIsLeftOut)
{
    for (const std::string& out : joinedBothWays("generation-beyond-largest.pdf", dir)) {
        EXPECT_EQ(qpdfProblems(out), "") << out;
        EXPECT_EQ(readFile(out).find("233245 obj"), std::string::npos) << out;
        EXPECT_EQ(Output(out).pages().size(), 2u) << out;
    }
}

namespace {

// A file of 1.5 MB whose one object stream holds 65,542 objects (1,000
// pages and their 64,540 link annotations) and decodes to 14 MB: nine
// times the file's size, as a real file's does.
std::string largeObjectStreamFile(int32_t& annotations)
{
    const int32_t pages = 1000;
    const int32_t firstPage = 10;
    const int32_t firstAnnotation = firstPage + pages;
    annotations = 65542 - 2 - pages;
    uint32_t state = 2024;
    auto random = [&state](uint32_t below) {
        state = state * 1103515245u + 12345u;
        return (state >> 8) % below;
    };
    std::string header;
    std::string texts;
    pdfbuilder::CompressedEntries entries;
    auto add = [&](int32_t number, const std::string& text) {
        header += std::to_string(number) + " " + std::to_string(texts.size()) + " ";
        entries[number] = {5, int32_t(entries.size())};
        texts += text + "\n";
    };
    add(1, "<< /Type /Catalog /Pages 2 0 R >>");
    std::string kids;
    for (int32_t p = 0; p < pages; ++p) {
        kids += std::to_string(firstPage + p) + " 0 R ";
    }
    add(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
    for (int32_t p = 0; p < pages; ++p) {
        std::string annots;
        for (int32_t a = p; a < annotations; a += pages) {
            annots += std::to_string(firstAnnotation + a) + " 0 R ";
        }
        add(firstPage + p, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 3 0 R "
                           "/Annots [" + annots + "] >>");
    }
    for (int32_t a = 0; a < annotations; ++a) {
        const uint32_t x = 36 + 72 * random(7);
        const uint32_t y = 36 + 12 * random(60);
        // Four letters of its own, scattered over the alphabet's range: no
        // annotation repeats another (the join would write it once).
        std::string word;
        for (uint32_t v = (uint32_t(a) * 7919u) % (26 * 26 * 26 * 26), i = 0; i < 4; ++i, v /= 26) {
            word += char('a' + v % 26);
        }
        add(firstAnnotation + a,
            "<< /Type /Annot /Subtype /Link /Rect [" + std::to_string(x) + " " + std::to_string(y) +
                " " + std::to_string(x + 80) + " " + std::to_string(y + 12) +
                "] /Border [0 0 0] /H /I /Contents (See also) /A << /Type /Action /S /URI "
                "/URI (https://www.example.org/reference/section/" + word + ".html) >> >>");
    }
    pdfbuilder::PdfBuilder pdf("%PDF-1.5\n%\xe2\xe3\xcf\xd3\n");
    pdf.stream(3, "", "0 0 m 612 792 l S");
    pdf.stream(5,
               "/Type /ObjStm /N " + std::to_string(entries.size()) + " /First " +
                   std::to_string(header.size()) + " /Filter /FlateDecode",
               testsupport::deflate(header + texts));
    pdf.compressedEntries(entries);
    // Member indexes beyond 65535 take three bytes.
    return pdf.xrefStream(6, "/Root 1 0 R", {1, 4, 3}).bytes();
}

} // namespace

// A valid file whose one object stream of 65,542 objects decodes to 14 MB:
// every object is read and joined, on either side.
TEST_F(MendedFaults, ObjectStreamOf65542ObjectsJoins)
{
    int32_t annotations = 0;
    const std::string large = dir.file("large.pdf");
    writeFile(large, largeObjectStreamFile(annotations));
    for (bool second : {false, true}) {
        const std::string out = dir.file("out.pdf");
        JobRunner core;
        core.setQuiet(true);
        ASSERT_EQ(second ? core.getCorvexFile(fixture("plain-a.pdf"), large, out)
                         : core.getCorvexFile(large, fixture("plain-b.pdf"), out),
                  "")
            << second;
        EXPECT_EQ(qpdfProblems(out), "") << second;
        EXPECT_EQ(pageCount(out), 1001) << second;
        std::string bytes = readFile(out);
        size_t links = 0;
        for (size_t at = bytes.find("/Subtype /Link"); at != std::string::npos;
             at = bytes.find("/Subtype /Link", at + 1)) {
            ++links;
        }
        EXPECT_EQ(links, size_t(annotations)) << second;
    }
}
