// Output checks over pairs of real files of the corpus: the merge completes,
// qpdf finds nothing wrong, the pages are those of both inputs and look the
// same, the outlines are joined, the frame is exact, and the first input's
// objects are copied byte for byte. A set of outputs is recorded piece by
// piece, so that later speed work can show the output unchanged.
#include "CorpusPair.h"
#include "GoldenOutput.h"
#include "MergeTestSupport.h"
#include "PdfObject.h"
#include "PdfReader.h"
#include "PeerTools.h"
#include "XrefTable.h"
#include "job/JobRunner.h"

#include <cstring>
#include <gtest/gtest.h>
#include <ostream>
#include <regex>
#include <set>

using namespace MergeTest;

namespace {

// The generated pairs in both orders, and a spread of the other open files
// (updates, object streams, hybrid tables, bytes before the header,
// linearized files, generation 1, indirect /Count and /Kids, outlines on
// either side, an entry at offset 0).
const Pair kPairs[] = {
    {"gen-pair-tcpdf-a.pdf", "gen-pair-tcpdf-b.pdf"},
    {"gen-pair-tcpdf-b.pdf", "gen-pair-tcpdf-a.pdf"},
    {"gen-pair-word-a.pdf", "gen-pair-word-b.pdf"},
    {"gen-pair-word-b.pdf", "gen-pair-word-a.pdf"},
    {"gen-junk100-table.pdf", "gen-junk100-xrefstream.pdf"},
    {"gen-junk100-xrefstream.pdf", "pdftex-outline.pdf"},
    {"hybrid-30p-outlines.pdf", "nested-outline.pdf"},
    {"nested-outline.pdf", "hybrid-word.pdf"},
    {"lo-writer-trivial.pdf", "masterpdf-bookmarks.pdf"},
    {"masterpdf-bookmarks.pdf", "lo-writer-trivial.pdf"},
    {"gen-count-indirect.pdf", "gen-kids-indirect.pdf"},
    {"gen-kids-indirect.pdf", "gen-count-indirect.pdf"},
    {"incr-3sections-gen1.pdf", "reuse-generation1.pdf"},
    {"reuse-generation1.pdf", "incr-acrobat-4sections.pdf"},
    {"gen-incr-2rev-mixed-noinfo.pdf", "incr-mixed-linearized.pdf"},
    {"lin-pdfmaker9.pdf", "word-pdfmaker-17p.pdf"},
    {"word-pdfmaker-17p.pdf", "gen-lin-pdfcreator.pdf"},
    {"dmg-word2013-offset0.pdf", "firefox-3pages.pdf"},
    {"antennahouse-objstm.pdf", "dmg-word2013-offset0.pdf"},
    {"outlines-mistitled.pdf", "gen-qdf-pdfcreator.pdf"},
    {"pdfkit.pdf", "tcpdf-standard-fonts.pdf"},
    {"xref-tiff-predictor.pdf", "imagemagick-lzw.pdf"},
};

std::string merge(const std::string& first, const std::string& second, const std::string& output)
{
    JobRunner core;
    core.setQuiet(true);
    return core.getCorvexFile(first, second, output);
}

int32_t referenceIn(const PdfObject& dictionary, const char* key)
{
    if (dictionary.kind != PdfObjectKind::Dictionary) {
        return 0;
    }
    PdfObject value;
    dictionary.value.dictionary->lookupRaw(key, value);
    return value.kind == PdfObjectKind::Reference ? value.value.reference.num : 0;
}

void fetchByEntry(XrefTable& xref, int32_t n, PdfObject& out)
{
    const XrefEntry& entry = xref.entries()[n];
    xref.fetch(n, entry.kind == XrefEntryKind::Compressed ? 0 : entry.generation, out);
}

// Objects of the first input that the merge writes changed: the page tree
// root with its indirect /Count and /Kids, the catalog, the outline root and
// the outline's last item, the structure tree root and its one top element.
std::set<int32_t> rewrittenObjects(XrefTable& xref)
{
    std::set<int32_t> numbers;
    PdfObject catalog, pages, outlines;
    numbers.insert(xref.rootNum);
    fetchByEntry(xref, xref.rootNum, catalog);
    int32_t pagesRoot = referenceIn(catalog, "Pages");
    numbers.insert(pagesRoot);
    if (pagesRoot > 0 && size_t(pagesRoot) < xref.entries().size()) {
        fetchByEntry(xref, pagesRoot, pages);
        numbers.insert(referenceIn(pages, "Count"));
        numbers.insert(referenceIn(pages, "Kids"));
    }
    int32_t outlineRoot = referenceIn(catalog, "Outlines");
    numbers.insert(outlineRoot);
    if (outlineRoot > 0 && size_t(outlineRoot) < xref.entries().size()) {
        fetchByEntry(xref, outlineRoot, outlines);
        numbers.insert(referenceIn(outlines, "Last"));
    }
    // A structure tree joins the second's in its root, or in its one top
    // element (its Document).
    int32_t structureRoot = referenceIn(catalog, "StructTreeRoot");
    numbers.insert(structureRoot);
    if (structureRoot > 0 && size_t(structureRoot) < xref.entries().size()) {
        PdfObject root;
        fetchByEntry(xref, structureRoot, root);
        numbers.insert(referenceIn(root, "K"));
    }
    return numbers;
}

// The frame: header from the first input with the higher version, a classic
// table of 20-byte entries, at least count1 + count2 - 1 of them, the
// trailer with their number as /Size, startxref at "xref" and "%%EOF" at the
// end; and every in-use entry at the header of its own object with its own
// generation.
std::string frameProblems(const std::string& out, const std::string& first,
                          const std::string& second, size_t count1, size_t count2)
{
    size_t firstMarker = first.find("%PDF-");
    size_t secondMarker = second.find("%PDF-");
    if (out.compare(0, 7, first, firstMarker, 7) != 0) {
        return "header is not the first input's";
    }
    char version = std::max(first[firstMarker + 7], second[secondMarker + 7]);
    if (out[7] != version) {
        return "version digit is not the higher one";
    }
    size_t startxref = out.rfind("startxref\n");
    if (startxref == std::string::npos || out.size() < 5 ||
        out.compare(out.size() - 5, 5, "%%EOF") != 0) {
        return "no startxref or no %%EOF at the end";
    }
    size_t xref = std::strtoull(out.c_str() + startxref + 10, nullptr, 10);
    // Both inputs' entries, then those of the joined document parts (trees,
    // the joined form), which are new objects.
    size_t count = std::strtoull(out.c_str() + xref + 7, nullptr, 10);
    if (count < count1 + count2 - 1) {
        return "table shorter than both inputs' tables";
    }
    std::string head = "xref\n0 " + std::to_string(count) + "\r0000000000 65535 f \r";
    if (out.compare(xref, head.size(), head) != 0) {
        return "no table header at startxref";
    }
    static const std::regex entry("[0-9]{10} [0-9]{5} [nf] \r");
    size_t position = xref + head.size();
    for (size_t i = 1; i < count; ++i, position += 20) {
        std::string line = out.substr(position, 20);
        if (!std::regex_match(line, entry)) {
            return "malformed entry " + std::to_string(i);
        }
        if (line[17] == 'n') {
            size_t offset = std::strtoull(line.c_str(), nullptr, 10);
            std::string header =
                std::to_string(i) + " " + std::to_string(std::atoi(line.c_str() + 11)) + " obj";
            if (out.compare(offset, header.size(), header) != 0) {
                return "entry " + std::to_string(i) + " does not point at its object";
            }
        }
    }
    std::string trailer = "trailer\n<<\n/Size " + std::to_string(count) + "\n/Root ";
    if (out.compare(position, trailer.size(), trailer) != 0) {
        return "trailer does not follow the table";
    }
    return std::string();
}

// Every first-input object the merge does not change stands in the output
// byte for byte under its own number.
std::string copyProblems(const std::string& firstPath, const std::string& first,
                         const std::string& out, const std::string& outPath, int& compared)
{
    PdfReader input, output;
    input.open(firstPath.c_str());
    output.open(outPath.c_str());
    XrefTable& in = *input.xref;
    const std::vector<XrefEntry>& outEntries = output.xref->entries();
    std::set<int32_t> skip = rewrittenObjects(in);
    for (size_t n = 1; n < in.entries().size(); ++n) {
        const XrefEntry& entry = in.entries()[n];
        if (skip.count(int32_t(n)) != 0 || entry.kind == XrefEntryKind::Free) {
            continue;
        }
        const XrefEntry& placed = outEntries[n];
        if (placed.kind != XrefEntryKind::InUse) {
            continue; // object streams and unreadable entries are left out
        }
        size_t at = size_t(placed.offset);
        if (entry.kind == XrefEntryKind::Compressed) {
            int32_t length = 0;
            const uint8_t* bytes = in.compressedObjectBytes(int32_t(n), 0, length);
            std::string expected = std::to_string(n) + " 0 obj\r" +
                                   std::string(reinterpret_cast<const char*>(bytes), length) +
                                   " endobj\r";
            if (out.compare(at, expected.size(), expected) != 0) {
                return "compressed object " + std::to_string(n) + " differs";
            }
        } else {
            size_t source = size_t(in.headerOffset) + size_t(entry.offset);
            size_t end = out.find("endobj", at);
            if (end == std::string::npos) {
                return "object " + std::to_string(n) + " has no endobj";
            }
            size_t length = std::min(end + 7, out.size()) - at;
            if (out.compare(at, length, first, source, length) != 0) {
                return "object " + std::to_string(n) + " differs";
            }
        }
        ++compared;
    }
    return std::string();
}

class CorpusPairs : public ::testing::TestWithParam<Pair>
{
};

TEST_P(CorpusPairs, MergedOutputPassesEveryCheck)
{
    ASSERT_TRUE(peerToolInstalled("qpdf"));
    ASSERT_TRUE(peerToolInstalled("mutool"));
    const Pair& pair = GetParam();
    std::string firstPath = corpus(pair.first), secondPath = corpus(pair.second);
    TempDir dir;
    std::string outPath = dir.file("out.pdf");
    ASSERT_EQ(merge(firstPath, secondPath, outPath), "");
    EXPECT_EQ(qpdfProblems(outPath), "");

    int pages1 = pageCount(firstPath), pages2 = pageCount(secondPath);
    ASSERT_EQ(pageCount(outPath), pages1 + pages2);

    // A few pages per pair: the first and last of each input.
    struct Page
    {
        const std::string* source;
        int sourcePage;
        int outputPage;
    };
    Page pages[] = {{&firstPath, 1, 1},
                    {&firstPath, pages1, pages1},
                    {&secondPath, 1, pages1 + 1},
                    {&secondPath, pages2, pages1 + pages2}};
    for (const Page& page : pages) {
        std::string expected = renderPage(*page.source, page.sourcePage, dir);
        ASSERT_FALSE(expected.empty());
        EXPECT_TRUE(renderPage(outPath, page.outputPage, dir) == expected)
            << "output page " << page.outputPage << " differs from its source";
    }

    std::vector<std::string> outline1 = outlineItems(firstPath);
    std::vector<std::string> outline2 = outlineItems(secondPath);
    std::vector<std::string> joined = outline1;
    joined.insert(joined.end(), outline2.begin(), outline2.end());
    EXPECT_EQ(outlineItems(outPath), joined);

    std::string first = readFile(firstPath), second = readFile(secondPath), out = readFile(outPath);
    PdfReader reader1, reader2;
    reader1.open(firstPath.c_str());
    reader2.open(secondPath.c_str());
    EXPECT_EQ(frameProblems(out, first, second, reader1.xref->entries().size(),
                            reader2.xref->entries().size()),
              "");
    int compared = 0;
    EXPECT_EQ(copyProblems(firstPath, first, out, outPath, compared), "");
    EXPECT_GT(compared, 0);
}

INSTANTIATE_TEST_SUITE_P(Open, CorpusPairs, ::testing::ValuesIn(kPairs), pairTestName);

// Outputs of these merges must stay byte-identical through any later speed
// work, and so must the in-place appends that rewrite the target whole
// (--rewrite), which write the same file. Each has a golden listing in
// tests/merge/golden (see GoldenOutput.h); a changed output names the first
// object, or the header, table or trailer, that changed. To write the
// listings anew from today's outputs, run bash
// tests/merge/golden/regenerate.sh (its header says when).
const Pair kGolden[] = {
    {"gen-pair-tcpdf-a.pdf", "gen-pair-tcpdf-b.pdf"},
    {"gen-pair-tcpdf-b.pdf", "gen-pair-tcpdf-a.pdf"},
    {"gen-pair-word-a.pdf", "gen-pair-word-b.pdf"},
    {"gen-pair-word-b.pdf", "gen-pair-word-a.pdf"},
    {"gen-junk100-table.pdf", "gen-junk100-xrefstream.pdf"},
    {"hybrid-30p-outlines.pdf", "nested-outline.pdf"},
    {"gen-count-indirect.pdf", "gen-kids-indirect.pdf"},
    {"incr-3sections-gen1.pdf", "reuse-generation1.pdf"},
    {"lin-geotopo-117p.pdf", "pdfcreator-gs905.pdf"},
    {"dmg-word2013-offset0.pdf", "firefox-3pages.pdf"},
    {"word-pdfmaker-17p.pdf", "gen-lin-pdfcreator.pdf"},
    {"incr-acrobat-formfill.pdf", "gen-objstm-tcpdf.pdf"},
};

// tests/merge/golden/FIRST+SECOND.txt, without the inputs' ".pdf".
std::string goldenPath(const Pair& pair)
{
    auto stem = [](const std::string& name) { return name.substr(0, name.rfind(".pdf")); };
    return std::string(CORVEX_GOLDEN_DIR) + "/" + stem(pair.first) + "+" + stem(pair.second) +
           ".txt";
}

TEST(CorpusGolden, OutputsKeepTheirListings)
{
    ASSERT_TRUE(peerToolInstalled("sha256sum"));
    const bool update = std::getenv("CORVEX_UPDATE_GOLDEN") != nullptr;
    TempDir dir;
    for (const Pair& pair : kGolden) {
        std::string out = dir.file("out.pdf");
        ASSERT_EQ(merge(corpus(pair.first), corpus(pair.second), out), "");
        std::string bytes = readFile(out);
        std::string path = goldenPath(pair);
        if (update) {
            writeFile(path, golden::listing(bytes, sha256(out)));
            continue;
        }
        ASSERT_TRUE(exists(path)) << path << " is missing; CORVEX_UPDATE_GOLDEN=1 writes it";
        std::string difference = golden::firstDifference(readFile(path), bytes, sha256(out));
        EXPECT_TRUE(difference.empty())
            << pairName(pair) << " differs from " << path << ": " << difference;

        std::string target = dir.file("target.pdf");
        writeFile(target, readFile(corpus(pair.first)));
        JobRunner core;
        core.setQuiet(true);
        core.setRewrite(true);
        ASSERT_EQ(core.getCorvexToFile(corpus(pair.second), target), "");
        difference = golden::firstDifference(readFile(path), readFile(target), sha256(target));
        EXPECT_TRUE(difference.empty())
            << pairName(pair) << " rewritten in place differs from " << path << ": " << difference;
    }
}

} // namespace
