// The compact output: objects that are no streams in object streams, the
// table in a cross-reference stream. Its pages must draw as the default
// output's, qpdf must find nothing wrong, and it must join again; the
// stream writers are checked on a file made of them alone, with an update.
#include "CorpusPair.h"
#include "MergeTestSupport.h"
#include "PdfObject.h"
#include "PdfReader.h"
#include "PeerTools.h"
#include "XrefTable.h"
#include "io/ObjectStreamWriter.h"
#include "io/XrefStreamWriter.h"
#include "job/JobRunner.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

using namespace MergeTest;

namespace {

// Both kinds of table, object streams, updates, generation 1, hybrid and
// linearized files, indirect /Count and /Kids, outlines, and encrypted inputs.
const Pair kPairs[] = {
    {"gen-pair-tcpdf-a.pdf", "gen-pair-tcpdf-b.pdf"},
    {"gen-pair-word-a.pdf", "gen-pair-word-b.pdf"},
    {"gen-junk100-table.pdf", "gen-junk100-xrefstream.pdf"},
    {"hybrid-30p-outlines.pdf", "nested-outline.pdf"},
    {"gen-count-indirect.pdf", "gen-kids-indirect.pdf"},
    {"gen-kids-indirect.pdf", "gen-count-indirect.pdf"},
    {"incr-3sections-gen1.pdf", "reuse-generation1.pdf"},
    {"gen-incr-2rev-mixed-noinfo.pdf", "incr-mixed-linearized.pdf"},
    {"lin-pdfmaker9.pdf", "word-pdfmaker-17p.pdf"},
    {"antennahouse-objstm.pdf", "dmg-word2013-offset0.pdf"},
    {"enc-aes256-objstm.pdf", "gen-objstm-tcpdf.pdf"},
    {"pdfkit.pdf", "enc-aes128-v4.pdf"},
};

std::string join(const std::string& first, const std::string& second, const std::string& out,
                 bool compact)
{
    JobRunner core;
    core.setQuiet(true);
    core.setCompact(compact);
    return core.getCorvexFile(first, second, out);
}

// Every page drawn at 30 dpi, in order.
std::vector<std::string> renderAll(const std::string& path, const TempDir& scratch)
{
    runCommand("rm -f " + quote(scratch.path) + "/page-*.ppm");
    runCommand("mutool draw -q -r 30 -F ppm -o " + quote(scratch.file("page-%d.ppm")) + " " +
               quote(path));
    std::vector<std::string> pages;
    for (int page = 1; exists(scratch.file("page-" + std::to_string(page) + ".ppm")); ++page) {
        pages.push_back(readFile(scratch.file("page-" + std::to_string(page) + ".ppm")));
    }
    return pages;
}

// What makes an output compact: a version of 1.5 or later, a
// cross-reference stream at startxref, and object streams, the largest
// member count of which is returned (0: none).
size_t compactProblems(const std::string& path, std::string& problem)
{
    std::string bytes = readFile(path);
    if (bytes.compare(0, 5, "%PDF-") != 0 || bytes.compare(5, 3, "1.5") < 0) {
        problem = "version below 1.5: " + bytes.substr(0, 8);
        return 0;
    }
    size_t startxref = bytes.rfind("startxref\n");
    size_t xref = startxref == std::string::npos
                      ? std::string::npos
                      : std::strtoull(bytes.c_str() + startxref + 10, nullptr, 10);
    if (xref == std::string::npos || bytes.find("/Type /XRef", xref) > xref + 64) {
        problem = "no cross-reference stream at startxref";
        return 0;
    }
    PdfReader reader;
    reader.open(path.c_str());
    std::map<int64_t, size_t> members;
    for (const XrefEntry& entry : reader.xref->entries()) {
        if (entry.kind == XrefEntryKind::Compressed) {
            ++members[entry.offset];
        }
    }
    size_t most = 0;
    for (const auto& stream : members) {
        most = std::max(most, stream.second);
    }
    return most;
}

class CompactPairs : public ::testing::TestWithParam<Pair>
{
};

TEST_P(CompactPairs, DrawsAsTheDefaultOutputInObjectStreams)
{
    ASSERT_TRUE(peerToolInstalled("qpdf"));
    ASSERT_TRUE(peerToolInstalled("mutool"));
    TempDir dir;
    std::string first = corpus(GetParam().first), second = corpus(GetParam().second);
    std::string plain = dir.file("plain.pdf"), compact = dir.file("compact.pdf");
    ASSERT_EQ(join(first, second, plain, false), "");
    ASSERT_EQ(join(first, second, compact, true), "");
    EXPECT_EQ(qpdfProblems(compact), "");
    std::string problem;
    EXPECT_GT(compactProblems(compact, problem), 1u) << "no object stream of several members";
    EXPECT_EQ(problem, "");
    EXPECT_LT(readFile(compact).size(), readFile(plain).size());

    std::vector<std::string> expected = renderAll(plain, dir);
    ASSERT_EQ(int(expected.size()), pageCount(first) + pageCount(second));
    std::vector<std::string> drawn = renderAll(compact, dir);
    ASSERT_EQ(drawn.size(), expected.size());
    for (size_t page = 0; page < drawn.size(); ++page) {
        EXPECT_TRUE(drawn[page] == expected[page]) << "page " << page + 1 << " differs";
    }
}

INSTANTIATE_TEST_SUITE_P(Corpus, CompactPairs, ::testing::ValuesIn(kPairs), pairTestName);

// A compact output is an input like any other: as first and as second
// input, in both kinds of output.
TEST(Compact, OutputJoinsAgain)
{
    ASSERT_TRUE(peerToolInstalled("qpdf"));
    ASSERT_TRUE(peerToolInstalled("mutool"));
    TempDir dir;
    std::string a = corpus("gen-pair-word-a.pdf"), b = corpus("antennahouse-objstm.pdf");
    std::string other = corpus("gen-count-indirect.pdf");
    std::string compact = dir.file("compact.pdf"), plain = dir.file("plain.pdf");
    ASSERT_EQ(join(a, b, compact, true), "");
    ASSERT_EQ(join(a, b, plain, false), "");
    for (bool compactAgain : {false, true}) {
        for (bool compactFirst : {true, false}) {
            SCOPED_TRACE(std::string(compactAgain ? "compact" : "default") + " join, compact " +
                         (compactFirst ? "first" : "second"));
            std::string again = dir.file("again.pdf"), reference = dir.file("reference.pdf");
            ASSERT_EQ(compactFirst ? join(compact, other, again, compactAgain)
                                   : join(other, compact, again, compactAgain),
                      "");
            ASSERT_EQ(compactFirst ? join(plain, other, reference, false)
                                   : join(other, plain, reference, false),
                      "");
            EXPECT_EQ(qpdfProblems(again), "");
            std::vector<std::string> expected = renderAll(reference, dir);
            ASSERT_EQ(int(expected.size()), pageCount(a) + pageCount(b) + pageCount(other));
            EXPECT_TRUE(renderAll(again, dir) == expected);
        }
    }
}

// A list joined in one pass and an append in place, compact: each later
// file's join reads the members written before back from object streams.
TEST(Compact, ListAndInPlaceAppends)
{
    ASSERT_TRUE(peerToolInstalled("qpdf"));
    ASSERT_TRUE(peerToolInstalled("mutool"));
    TempDir dir;
    std::string list = dir.file("list.txt");
    writeFile(list, corpus("gen-pair-word-a.pdf") + "\n" + corpus("antennahouse-objstm.pdf") +
                        "\n" + corpus("pdfkit.pdf") + "\n" + corpus("gen-pair-word-a.pdf") + "\n");
    struct Form
    {
        const char* name;
        std::string input;
    } forms[] = {{"list", list}, {"pair in place", corpus("enc-aes256-objstm.pdf")}};
    for (const Form& form : forms) {
        SCOPED_TRACE(form.name);
        std::string compact = dir.file("compact.pdf"), plain = dir.file("plain.pdf");
        writeFile(compact, readFile(corpus("gen-pair-tcpdf-a.pdf")));
        writeFile(plain, readFile(corpus("gen-pair-tcpdf-a.pdf")));
        JobRunner core;
        core.setQuiet(true);
        ASSERT_EQ(core.getCorvexToFile(form.input, plain), "");
        core.setCompact(true);
        ASSERT_EQ(core.getCorvexToFile(form.input, compact), "");
        EXPECT_EQ(qpdfProblems(compact), "");
        std::string problem;
        EXPECT_GT(compactProblems(compact, problem), 1u);
        EXPECT_EQ(problem, "");
        std::vector<std::string> expected = renderAll(plain, dir);
        ASSERT_FALSE(expected.empty());
        EXPECT_TRUE(renderAll(compact, dir) == expected);
    }
}

// A file made of the writers alone: three objects in an object stream and
// a cross-reference stream, then an update whose section lists only the
// object it changes and its own entry (a sparse /Index with /Prev).
TEST(Compact, StreamWritersMakeAFileAndAnUpdate)
{
    ASSERT_TRUE(peerToolInstalled("qpdf"));
    TempDir dir;
    std::string file = "%PDF-1.5\n";
    ObjectStreamWriter members(9);
    const char* values[] = {"<< /Type /Catalog /Pages 2 0 R >>",
                            " << /Type /Pages /Kids [3 0 R] /Count 1 >>\n",
                            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>"};
    uint32_t indexes[3];
    for (int i = 0; i < 3; ++i) {
        indexes[i] = members.add(i + 1, values[i], std::strlen(values[i]));
    }
    uint64_t streamOffset = file.size();
    file += members.finish(4);
    ASSERT_TRUE(members.empty());
    uint64_t xrefOffset = file.size();
    XrefStreamWriter xref(xrefOffset, 65535, 9);
    xref.add(0, XrefStreamEntry::free(65535));
    for (int i = 0; i < 3; ++i) {
        xref.add(i + 1, XrefStreamEntry::compressed(4, indexes[i]));
    }
    xref.add(4, XrefStreamEntry::inUse(streamOffset, 0));
    xref.add(5, XrefStreamEntry::inUse(xrefOffset, 0));
    XrefStreamTrailer trailer;
    trailer.size = 6;
    trailer.root = 1;
    file += xref.finish(5, trailer);
    file += XrefStreamWriter::startXref(xrefOffset);
    std::string whole = dir.file("whole.pdf");
    writeFile(whole, file);
    EXPECT_EQ(qpdfProblems(whole), "");
    EXPECT_EQ(pageCount(whole), 1);

    // The update: the page gets another media box, as object 3 written anew.
    uint64_t pageOffset = file.size();
    file += "3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 100] >>\nendobj\n";
    uint64_t updateOffset = file.size();
    XrefStreamWriter update(updateOffset, 0, 9);
    update.add(3, XrefStreamEntry::inUse(pageOffset, 0));
    update.add(6, XrefStreamEntry::inUse(updateOffset, 0));
    trailer.size = 7;
    trailer.prev = static_cast<int64_t>(xrefOffset);
    trailer.id = "[<00112233445566778899aabbccddeeff> <00112233445566778899aabbccddeeff>]";
    std::string section = update.finish(6, trailer);
    EXPECT_NE(section.find("/Index [3 1 6 1]"), std::string::npos) << section;
    EXPECT_NE(section.find("/W [1 2 1]"), std::string::npos) << section;
    file += section + XrefStreamWriter::startXref(updateOffset);
    std::string updated = dir.file("updated.pdf");
    writeFile(updated, file);
    EXPECT_EQ(qpdfProblems(updated), "");

    PdfReader reader;
    reader.open(updated.c_str());
    XrefTable& table = *reader.xref;
    ASSERT_EQ(table.entries().size(), 7u);
    EXPECT_EQ(table.entries()[1].kind, XrefEntryKind::Compressed);
    EXPECT_EQ(table.entries()[3].kind, XrefEntryKind::InUse);
    PdfObject page, box, width;
    table.fetch(3, 0, page);
    ASSERT_EQ(page.kind, PdfObjectKind::Dictionary);
    page.value.dictionary->lookup("MediaBox", box);
    ASSERT_EQ(box.kind, PdfObjectKind::Array);
    box.value.array->get(2, width);
    EXPECT_EQ(width.value.integer, 300);
}

} // namespace
