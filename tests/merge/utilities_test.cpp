// The engine's small parts: the object text scanner, the searches and their
// progress dots, the new file that replaces a target, and the candidates an
// update's target offers for duplicates.
#include "FileReplacement.h"
#include "InputSource.h"
#include "MergeTestSupport.h"
#include "PdfBuilder.h"
#include "duplicates/FingerprintTable.h"
#include "duplicates/TargetObjects.h"
#include "io/MergeInput.h"
#include "messages/JobConsole.h"
#include "text/ObjectTextScanner.h"
#include "text/TextSearch.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

using namespace MergeTest;
using namespace ObjectTextScanner;

namespace {

const uint8_t* bytesOf(const std::string& text)
{
    return reinterpret_cast<const uint8_t*>(text.data());
}

// The references found before the stream data, as "number generation" pairs.
std::vector<std::string> referencesIn(const std::string& text)
{
    Header header;
    EXPECT_TRUE(readHeader(bytesOf(text), text.size(), header, true)) << text;
    Head head;
    scanHead(bytesOf(text), text.size(), header.objEnd, head, true);
    std::vector<std::string> found;
    for (const Reference& reference : head.references) {
        found.push_back(std::to_string(reference.number) + " " +
                        std::to_string(reference.generation));
    }
    return found;
}

TEST(ObjectTextScanner, FindsEveryReferenceBeforeTheStreamData)
{
    struct Case
    {
        const char* text;
        std::vector<std::string> references;
    } cases[] = {
        {"5 0 obj\r[3 0 R 4 0 R]\rendobj\r", {"3 0", "4 0"}},
        {"5 0 obj\n<< /A 7 5 R /B 9 100 R /C 12  0 R >>\nendobj\n", {"7 5", "9 100", "12 0"}},
        // Strings, names and comments hold no references and no keywords.
        {"5 0 obj\n<< /N (a stream 3 0 R) /stream 4 0 R % 8 0 R\n/P 6 0 R >>\nendobj\n",
         {"4 0", "6 0"}},
        // Stream data is not scanned.
        {"5 0 obj\n<< /Length 8 >>\nstream\n1 0 R 2 0 R\nendstream\nendobj\n", {}},
        {"5 0 obj\n<< /Length 9 0 R >>stream\r\n3 0 R\nendstream\nendobj\n", {"9 0"}},
        // Not references: a signed number, a real, a lone pair.
        {"5 0 obj\n[-3 0 R 3.0 0 R 1 2]\nendobj\n", {}},
        // Nor a number beyond 32 bits; an escaped parenthesis does not end a
        // string, a hexadecimal string and braces end the tokens before them.
        {"5 0 obj\n[2147483648 0 R 7 2147483647 R]\nendobj\n", {"7 2147483647"}},
        {"5 0 obj\n[(a\\) 3 0 R) 4 0 R <41 52>6 0 R{7 0 R}]\nendobj\n", {"4 0", "6 0", "7 0"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(referencesIn(c.text), c.references) << c.text;
    }
}

TEST(ObjectTextScanner, ReadsHeaderStreamAndLength)
{
    std::string text =
        "  12 3 obj\r\n<< /Filter /X /Length 4 0 R /DecodeParms << /Length 9 >> >>\r\n"
        "stream\r\nDATA\r\nendstream\r\nendobj\r\n";
    Header header;
    ASSERT_TRUE(readHeader(bytesOf(text), text.size(), header, true));
    EXPECT_EQ(header.number, 12);
    EXPECT_EQ(header.generation, 3);
    Head head;
    scanHead(bytesOf(text), text.size(), header.objEnd, head, true);
    ASSERT_TRUE(head.complete);
    ASSERT_NE(head.streamEnd, NotFound);
    EXPECT_EQ(text.substr(streamDataStart(bytesOf(text), text.size(), head.streamEnd), 4), "DATA");
    EXPECT_EQ(head.lengthKind, LengthKind::Indirect);
    EXPECT_EQ(head.lengthNumber, 4);

    for (const char* bad : {"%PDF-1.4\n1 0 obj", "1 0 R", "x 0 obj", "7 0 ob"}) {
        std::string badText = bad;
        EXPECT_FALSE(readHeader(bytesOf(badText), badText.size(), header, true)) << bad;
    }
    // More bytes may follow: a token at the end of the text is not complete.
    std::string partial = "1 0 obj\n<< /A 2 0 R >>\nendob";
    ASSERT_TRUE(readHeader(bytesOf(partial), partial.size(), header, false));
    scanHead(bytesOf(partial), partial.size(), header.objEnd, head, false);
    EXPECT_FALSE(head.complete);
}

TEST(ObjectTextScanner, FindsDictionaryEntries)
{
    std::string text =
        "<< /Type /Pages /MediaBox [0 0 1 1] /Count 12 /Kids [3 0 R 7 0 R] /Parent 9 1 R >>";
    DictionaryEntry entry;
    ASSERT_TRUE(findEntry(bytesOf(text), text.size(), 0, "/Kids", entry));
    EXPECT_EQ(entry.valueKind, TokenKind::ArrayOpen);
    EXPECT_EQ(text.substr(entry.valueBegin, entry.valueEnd - entry.valueBegin), "[3 0 R 7 0 R]");
    ASSERT_TRUE(findEntry(bytesOf(text), text.size(), 0, "/Count", entry));
    EXPECT_EQ(text.substr(entry.valueBegin, entry.valueEnd - entry.valueBegin), "12");
    ASSERT_TRUE(findEntry(bytesOf(text), text.size(), 0, "/Parent", entry));
    EXPECT_TRUE(entry.isReference);
    EXPECT_EQ(entry.reference.generation, 1);
    // /Pages is a value here, never a key.
    EXPECT_FALSE(findEntry(bytesOf(text), text.size(), 0, "/Pages", entry));
}

// Arrays of references only are read from their bytes; every other form is
// left to the token reader.
TEST(ObjectTextScanner, ReadsPlainReferenceArrays)
{
    struct Case
    {
        const char* text;
        bool plain;
        std::vector<int32_t> numbers;
    } cases[] = {
        {"[3 0 R 4 0 R]", true, {3, 4}},
        {"[ 12 0 R\r\n7 1 R\t]", true, {12, 7}},
        {"[]", true, {}},
        {"[2147483647 0 R]", true, {2147483647}},
        {"[2147483648 0 R]", false, {}},
        {"[3 0 R % 4 0 R\n5 0 R]", false, {}},
        {"[3 0 R 4]", false, {}},
        {"[3 0R]", false, {}},
        {"[3 0 RR]", false, {}},
        {"[-3 0 R]", false, {}},
        {"[3.0 0 R]", false, {}},
        {"[3 0 R /Name]", false, {}},
        {"[3 0 R", false, {}},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        size_t end = 0;
        std::vector<int32_t> numbers;
        EXPECT_EQ(readPlainReferences(bytesOf(text), text.size(), 0, end, numbers), c.plain)
            << c.text;
        if (c.plain) {
            EXPECT_EQ(numbers, c.numbers) << c.text;
            EXPECT_EQ(end, text.size()) << c.text;
        }
    }
}

// A target's pages are never among the candidates of a length, although
// their rooms have it: the tree is read from its nodes, those whose kids
// stand plain and those that need the token reader alike.
TEST(TargetObjects, LeavesThePageTreeOutOfTheCandidates)
{
    const std::string page = "<< /Type /Page /Parent 3 0 R /MediaBox [0 0 10 10] >>";
    const std::string other = "<< /Type /Pagx /Parent 3 0 R /MediaBox [0 0 10 10] >>";
    pdfbuilder::PdfBuilder pdf;
    pdf.object(1, "<< /Type /Catalog /Pages 2 0 R >>")
        .object(2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 6 >>")
        .object(3, "<< /Type /Pages /Parent 2 0 R /Kids [5 0 R 6 0 R 7 0 R] /Count 3 >>")
        .object(4, "<< /Type /Pages /Parent 2 0 R /Kids [8 0 R % a comment\n9 0 R 10 0 R] "
                   "/Count 3 >>");
    for (int32_t n = 5; n <= 10; ++n) {
        pdf.object(n, n < 8 ? page : pdfbuilder::replaceOnce(page, "3 0 R", "4 0 R"));
    }
    pdf.object(11, other).classicXref("/Root 1 0 R");
    TempDir dir;
    writeFile(dir.file("target.pdf"), pdf.bytes());
    MergeInput target;
    target.open(dir.file("target.pdf"), std::string());
    target.findPagesRoot();
    TargetObjects objects(target);
    // A body: the text after "obj" and its line end, through "endobj" and its own.
    uint64_t length = page.size() + std::string("\nendobj\n").size();
    EXPECT_TRUE(objects.mayHold(length, 0));
    std::vector<int32_t> numbers;
    objects.takeCandidates(length, 0, false, numbers);
    EXPECT_EQ(numbers, std::vector<int32_t>{11});
    // Each object is a candidate once.
    numbers.clear();
    objects.takeCandidates(length, 0, false, numbers);
    EXPECT_TRUE(numbers.empty());
}

TEST(Utilities, Searches)
{
    TempDir dir;
    std::string path = dir.file("object.txt");
    writeFile(path, "1 0 obj\r<<>>\rendobj\r");
    InputSource file;
    ASSERT_EQ(file.open(path.c_str()), 0);
    EXPECT_EQ(file.find(0, "endobj"), 18u);
    EXPECT_EQ(file.find(20, "endobj"), InputSource::NotFound);
    // A search with an end finds only what lies wholly before it.
    EXPECT_EQ(file.find(0, "endobj", 19), 18u);
    EXPECT_EQ(file.find(0, "endobj", 18), InputSource::NotFound);
    EXPECT_EQ(file.find(0, "obj", 1000), 6u);

    std::string text = "endobj and more";
    EXPECT_EQ(findInText(bytesOf(text), 0, text.size(), "endobj"), 5u);
    EXPECT_EQ(findInText(bytesOf(text), 0, 12, "more"), 0u);
    EXPECT_EQ(findInText(bytesOf(text), 0, text.size(), "more"), 14u);
}

TEST(Utilities, OneProgressDotPer5001Searches)
{
    for (bool quiet : {false, true}) {
        JobConsole console(quiet);
        ::testing::internal::CaptureStdout();
        for (int i = 0; i < 5001; ++i) {
            console.countSearch();
        }
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), quiet ? "" : ".");
    }
}

// A replacement whose rename fails leaves the target as it was, and the new
// file goes with the object.
TEST(FileReplacement, FailedRenameKeepsTheTarget)
{
    TempDir dir;
    std::string target = dir.file("target");
    ASSERT_EQ(::mkdir(target.c_str(), 0700), 0);
    writeFile(target + "/inside", "kept");
    std::string made;
    {
        FileReplacement replacement;
        ASSERT_EQ(replacement.create(target), 0);
        made = replacement.path();
        EXPECT_EQ(made.rfind(dir.path + "/temp_", 0), 0u) << made;
        FILE* stream = replacement.openStream();
        ASSERT_NE(stream, nullptr);
        std::fputs("merged", stream);
        std::fclose(stream);
        EXPECT_EQ(replacement.sync(), 0);
        EXPECT_EQ(replacement.replace(nullptr), EISDIR);
        EXPECT_EQ(readFile(made), "merged");
    }
    EXPECT_EQ(readFile(target + "/inside"), "kept");
    EXPECT_FALSE(exists(made));
}

// A job's temporary file is removed by a later job only when the process
// that made it has ended and nothing holds it; names that merely look like
// one are a user's files.
TEST(FileReplacement, RemovesOnlyWhatEndedJobsLeft)
{
    TempDir dir;
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    std::string dead = std::to_string(child), alive = std::to_string(::getpid());
    std::string folder = dir.path + "/";
    struct Case
    {
        std::string name;
        bool removed;
    } cases[] = {
        {"temp_" + dead + "_1a2b3c_0.tmp", true},
        {"temp_" + dead + "_1a2b3c_1.tmp", false}, // held open and locked below
        {"temp_" + alive + "_1a2b3c_0.tmp", false},
        {"temp_" + dead + "_xyz_0.tmp", false},
        {"temp_" + dead + "_1a2b3c_0.tmp.pdf", false},
        {"temp_notes.tmp", false},
        {"temp__1a2b3c_0.tmp", false},
    };
    for (const Case& c : cases) {
        writeFile(folder + c.name, "x");
    }
    // A job of that number elsewhere (another machine sharing the folder)
    // that still holds its file.
    int held = ::open((folder + cases[1].name).c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    FileReplacement::removeAbandoned(folder);
    for (const Case& c : cases) {
        EXPECT_EQ(exists(folder + c.name), !c.removed) << c.name;
    }
    ::close(held);
}

} // namespace

// Fingerprints of long objects are added late and in any order, so a lookup
// must depend only on the whole key: count, CRC, generation and body length.
TEST(FingerprintTable, FindsTheLowestNumberOfTheWholeKeyInAnyOrder)
{
    const int32_t numbers[] = {9, 4, 7};
    for (int rotation = 0; rotation < 3; ++rotation) {
        FingerprintTable table;
        for (int i = 0; i < 3; ++i) {
            table.add(12, 0xabcdef01u, 0, 300, numbers[(i + rotation) % 3]);
        }
        // Same count, CRC and generation under other lengths: other keys.
        table.add(12, 0xabcdef01u, 0, 301, 2);
        table.add(12, 0xabcdef01u, 0, 299, 3);
        for (int32_t filler = 100; filler < 3000; ++filler) {
            table.add(filler, static_cast<uint32_t>(filler) * 2654435761u, 0, 300, filler);
        }
        EXPECT_EQ(table.find(12, 0xabcdef01u, 0, 300), 4);
        EXPECT_EQ(table.find(12, 0xabcdef01u, 0, 301), 2);
        EXPECT_EQ(table.find(12, 0xabcdef01u, 0, 302), 0);
        EXPECT_EQ(table.find(12, 0xabcdef01u, 1, 300), 0);
    }
}
