// An object's text ends at the latest where the next object begins: an object
// that finds no "endobj" before it is left out instead of taking in the
// objects after it, and a damaged file costs no more to merge than its size.
// Only a real object start counts: a wrong offset cuts nothing short.
#include "MergeTestSupport.h"
#include "PdfBuilder.h"
#include "PdfObject.h"
#include "PdfReader.h"
#include "PeerTools.h"
#include "XrefTable.h"
#include "job/JobRunner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

using namespace MergeTest;
using pdfbuilder::PdfBuilder;

namespace {

// A one-page document: objects 1 to 3 are the catalog, page tree and page,
// then the given object texts from number 4 on, written as they stand (a
// case leaves out what it needs to). misplaced moves an entry's offset by
// the given amount.
std::string document(const std::vector<std::string>& texts,
                     const std::map<int32_t, int64_t>& misplaced = {})
{
    PdfBuilder pdf;
    pdf.object(1, "<< /Type /Catalog /Pages 2 0 R >>")
        .object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
        .object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] >>");
    for (const std::string& text : texts) {
        pdf.text(text);
    }
    for (const auto& moved : misplaced) {
        pdf.inUseEntry(moved.first, pdf.offsetOf(moved.first) + moved.second);
    }
    return pdf.classicXref("/Root 1 0 R").bytes();
}

// Merges the document with a small second input; "" and the output's path
// when the job succeeded.
std::string merge(const std::string& pdf, const TempDir& dir, std::string& out)
{
    std::string first = dir.file("first.pdf");
    writeFile(first, pdf);
    out = dir.file("out.pdf");
    JobRunner core;
    core.setQuiet(true);
    return core.getCorvexFile(first, fixture("plain-b.pdf"), out);
}

// Object n of the output as the reader sees it, "free" when it was left out.
std::string outputObject(const std::string& path, int32_t n)
{
    PdfReader reader;
    reader.open(path.c_str());
    const XrefEntry& entry = reader.xref->entries().at(size_t(n));
    if (entry.kind == XrefEntryKind::Free) {
        return "free";
    }
    PdfObject object;
    reader.xref->fetch(n, entry.generation, object);
    if (object.kind == PdfObjectKind::String) {
        return "(" + object.text() + ")";
    }
    if (object.kind == PdfObjectKind::Dictionary) {
        PdfObject value;
        object.value.dictionary->lookup("A", value);
        return "<< /A (" + value.text() + ") >>";
    }
    return "kind " + std::to_string(int(object.kind));
}

TEST(ObjectEnds, TextsEndWhereTheNextObjectBegins)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> texts;
        std::map<int32_t, int64_t> misplaced;
        std::string four;
        std::string five;
    };
    const std::string four = "4 0 obj\n<< /A (x y z) >>\nendobj\n";
    const std::string five = "5 0 obj\n(five)\nendobj\n";
    const std::vector<Case> cases = {
        {"whole objects", {four, five}, {}, "<< /A (x y z) >>", "(five)"},
        {"no endobj: left out, the next object kept",
         {"4 0 obj\n<< /A (x y z) >>\n", five},
         {},
         "free",
         "(five)"},
        {"stream Length past the next object and no endobj",
         {"4 0 obj\n<< /Length 999 >>\nstream\nabc\nendstream\n", five},
         {},
         "free",
         "(five)"},
        // The entry holds no header of its object: the table is rebuilt
        // from the file, which finds object 5 where it stands.
        {"an offset into another object: repaired",
         {four, five},
         {{5, -int64_t(four.size()) + 12}},
         "<< /A (x y z) >>",
         "(five)"},
    };
    ASSERT_TRUE(peerToolInstalled("qpdf"));
    for (const Case& c : cases) {
        TempDir dir;
        std::string out;
        ASSERT_EQ(merge(document(c.texts, c.misplaced), dir, out), "") << c.name;
        EXPECT_EQ(qpdfProblems(out), "") << c.name;
        EXPECT_EQ(outputObject(out, 4), c.four) << c.name;
        EXPECT_EQ(outputObject(out, 5), c.five) << c.name;
    }
}

// Thousands of objects without "endobj": each was read on to the end of the
// file, which took minutes for a file of less than a MiB.
TEST(ObjectEnds, DamagedObjectsCostNoMoreThanTheFile)
{
    std::vector<std::string> texts;
    for (int32_t n = 4; n < 20000; ++n) {
        texts.push_back(std::to_string(n) + " 0 obj [\n");
    }
    TempDir dir;
    std::string out;
    auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(merge(document(texts), dir, out), "");
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 5.0);
    EXPECT_EQ(outputObject(out, 4), "free");
    EXPECT_EQ(outputObject(out, 19999), "free");
}

} // namespace
