// Joins of encrypted inputs: each fixture of every revision and key length
// (tests/fixtures/encryption) and the encrypted files of the corpus join in
// both orders with a plain file and with themselves; the output is not
// encrypted, qpdf finds nothing wrong, the pages look as those of the
// unencrypted original and the outlines read the same. The text written
// keeps what is never encrypted, drops a Crypt filter, and lets duplicates
// be found on the clear text. The refusals name their reason.
#include "EncryptedFixtures.h"
#include "MergeTestSupport.h"
#include "PdfBuilder.h"
#include "PdfObject.h"
#include "PdfReader.h"
#include "PdfStream.h"
#include "PeerTools.h"
#include "XrefTable.h"
#include "job/JobRunner.h"

#include <gtest/gtest.h>

#include <cstring>
#include <regex>

using namespace MergeTest;
using pdfbuilder::FixtureFile;

namespace {

std::string merge(const std::string& first, const std::string& second, const std::string& output,
                  const std::string& password = std::string())
{
    JobRunner runner;
    runner.setQuiet(true);
    runner.setPassword(password);
    return runner.getCorvexFile(first, second, output);
}

size_t occurrences(const std::string& text, const std::string& word)
{
    size_t count = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        ++count;
    }
    return count;
}

// What every joined output must show, whatever its inputs: not encrypted,
// nothing for qpdf to find, and each page drawn as its original page.
// The originals are the unencrypted files whose pages the inputs hold.
void expectJoined(const std::string& out, const std::string& firstOriginal, int firstPages,
                  const std::string& secondOriginal, int secondPages, const TempDir& dir)
{
    EXPECT_EQ(occurrences(readFile(out), "/Encrypt"), 0u);
    EXPECT_EQ(runCommand("qpdf --show-encryption " + quote(out)).output, "File is not encrypted\n");
    EXPECT_EQ(qpdfProblems(out), "");
    ASSERT_EQ(pageCount(out), firstPages + secondPages);
    // Every page of small inputs, the first and last of larger ones.
    auto pagesOf = [](int count) {
        return count <= 3 ? std::vector<int>{1, 2, 3} : std::vector<int>{1, count};
    };
    for (int page : pagesOf(firstPages)) {
        if (page <= firstPages) {
            EXPECT_TRUE(renderPage(out, page, dir) == renderPage(firstOriginal, page, dir))
                << "page " << page;
        }
    }
    for (int page : pagesOf(secondPages)) {
        if (page <= secondPages) {
            EXPECT_TRUE(renderPage(out, firstPages + page, dir) ==
                        renderPage(secondOriginal, page, dir))
                << "page " << firstPages + page;
        }
    }
}

class EncryptedJoins : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(peerToolInstalled("qpdf"));
        ASSERT_TRUE(peerToolInstalled("mutool"));
    }
    TempDir dir;
};

// Each fixture with the password it takes: the user's, or for one that
// forbids assembly the owner's.
TEST_F(EncryptedJoins, EveryFixtureInBothOrdersAndWithItself)
{
    struct Case
    {
        const char* name;
        const char* password;
    };
    const Case cases[] = {
        {"rc4-40", ""},
        {"rc4-40-no-modify", "owner"},
        {"rc4-128", ""},
        {"rc4-128-v4", ""},
        {"rc4-128-object-streams", ""},
        {"aes-128", ""},
        {"aes-128-clear-metadata", ""},
        {"aes-128-no-assembly", "owner"},
        {"aes-128-user", "user"},
        {"aes-256-r5", ""},
        {"aes-256", ""},
        {"aes-256-clear-metadata", ""},
        {"aes-256-no-assembly", "owner"},
        {"aes-256-object-streams", ""},
        {"aes-256-user", "user"},
    };
    const std::string plain = encryptedfixtures::path("plain");
    const std::string out = dir.file("out.pdf");
    for (const Case& c : cases) {
        const std::string encrypted = encryptedfixtures::path(c.name);
        const std::pair<std::string, std::string> orders[] = {
            {encrypted, plain}, {plain, encrypted}, {encrypted, encrypted}};
        for (const auto& order : orders) {
            SCOPED_TRACE(std::string(c.name) + ": " + order.first + " + " + order.second);
            ASSERT_EQ(merge(order.first, order.second, out, c.password), "");
            expectJoined(out, plain, 1, plain, 1, dir);
            // The first input's Info and metadata, read back in the clear.
            PdfReader reader;
            reader.open(out.c_str());
            PdfObject info, catalog, metadata;
            reader.xref->fetch(reader.xref->infoNum, reader.xref->infoGen, info);
            reader.xref->fetch(reader.xref->rootNum, reader.xref->rootGen, catalog);
            PdfObject title;
            info.value.dictionary->lookup("Title", title);
            EXPECT_EQ(title.text(), encryptedfixtures::kTitle);
            catalog.value.dictionary->lookup("Metadata", metadata);
            ASSERT_EQ(metadata.kind, PdfObjectKind::Stream);
            uint8_t start[16];
            size_t got = metadata.value.stream->readBytes(start, sizeof start);
            EXPECT_EQ(std::string(reinterpret_cast<char*>(start), got),
                      encryptedfixtures::kMetadataStart.substr(0, got));
        }
        // Joined with itself, the second copy's font and content repeat the
        // first's once decrypted: they are left out.
        std::string joined = readFile(out);
        EXPECT_EQ(occurrences(joined, "/Helvetica"), 1u) << c.name;
        EXPECT_EQ(occurrences(joined, "Encrypted hello"), 1u) << c.name;
    }
}

// Encryption dictionaries whose Length does not fit the key that their method
// or revision fixes (edited in place, so that every offset still holds) are
// read with that key, as other readers read them.
TEST_F(EncryptedJoins, LengthsThatDoNotFitTheKeyArePassedOver)
{
    struct Case
    {
        const char* name;
        const char* from;
        const char* to; // as long as from
    };
    const Case cases[] = {
        {"aes-256", "/Filter /Standard /Length 256", "/Filter /Standard /Length 128"},
        {"aes-128", "/Filter /Standard /Length 128", "/Filter /Standard /Length 256"},
        {"aes-128", "/AESV2 /Length 16", "/AESV2 /Length 32"},
        {"rc4-128-v4", "/Filter /Standard /Length 128", "/Filter /Standard /Length 256"},
    };
    const std::string plain = encryptedfixtures::path("plain");
    const std::string edited = dir.file("edited.pdf");
    const std::string out = dir.file("out.pdf");
    for (const Case& c : cases) {
        std::string bytes = encryptedfixtures::bytesOf(c.name);
        size_t at = bytes.find(c.from);
        ASSERT_NE(at, std::string::npos) << c.name << ": " << c.from;
        writeFile(edited, bytes.replace(at, std::strlen(c.from), c.to));
        for (bool second : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + ": " + c.to + (second ? ", second" : ", first"));
            ASSERT_EQ(second ? merge(plain, edited, out) : merge(edited, plain, out), "");
            expectJoined(out, plain, 1, plain, 1, dir);
        }
    }
}

// The encrypted files of the corpus, with the unencrypted original where the
// corpus has it (else the encrypted file itself, which mutool draws
// decrypted, or for one with a user password the file qpdf decrypts), and
// the password the file needs.
TEST_F(EncryptedJoins, CorpusFilesInBothOrdersAndWithThemselves)
{
    struct Case
    {
        const char* name;
        const char* original;
        const char* password;
    };
    const Case cases[] = {
        {"gen-enc-rc4-40.pdf", "lo-writer-trivial.pdf", ""},
        {"gen-enc-rc4-128-userpw.pdf", "gdocs-document.pdf", "user"},
        {"gen-enc-aes256.pdf", "nested-outline.pdf", ""},
        {"enc-aes128-v4.pdf", "enc-aes128-v4.pdf", ""},
        {"enc-aes256-objstm.pdf", "enc-aes256-objstm.pdf", ""},
        {"enc-leading-junk-lin.pdf", "enc-leading-junk-lin.pdf", ""},
        // Its user password ("openpassword") does not permit assembly.
        {"enc-lo-userpw.pdf", nullptr, "permissionpassword"},
    };
    const std::string plain = corpus("pdftex-outline.pdf");
    const std::string out = dir.file("out.pdf");
    for (const Case& c : cases) {
        const std::string encrypted = corpus(c.name);
        std::string original =
            c.original != nullptr ? corpus(c.original) : dir.file("original.pdf");
        if (c.original == nullptr) {
            ASSERT_EQ(runCommand("qpdf --decrypt --password=" + std::string(c.password) + " " +
                                 quote(encrypted) + " " + quote(original))
                          .status,
                      0);
        }
        const int pages = pageCount(original), plainPages = pageCount(plain);
        struct Order
        {
            std::string first, second, firstOriginal, secondOriginal;
            int firstPages, secondPages;
        };
        const Order orders[] = {
            {encrypted, plain, original, plain, pages, plainPages},
            {plain, encrypted, plain, original, plainPages, pages},
            {encrypted, encrypted, original, original, pages, pages},
        };
        for (const Order& order : orders) {
            SCOPED_TRACE(order.first + " + " + order.second);
            ASSERT_EQ(merge(order.first, order.second, out, c.password), "");
            expectJoined(out, order.firstOriginal, order.firstPages, order.secondOriginal,
                         order.secondPages, dir);
            // Outline titles are strings: they read as the originals' do.
            std::vector<std::string> joined = outlineItems(order.firstOriginal);
            std::vector<std::string> second = outlineItems(order.secondOriginal);
            joined.insert(joined.end(), second.begin(), second.end());
            EXPECT_EQ(outlineItems(out), joined);
        }
    }
}

TEST_F(EncryptedJoins, RefusalsNameTheirReason)
{
    const std::string plain = encryptedfixtures::path("plain");
    const std::string user = encryptedfixtures::path("aes-256-user");
    const std::string locked = encryptedfixtures::path("rc4-40-no-modify");
    const std::string out = dir.file("out.pdf");
    const std::string forbidden = "PDF file does not permit assembly: '" + locked + "'";
    struct Case
    {
        std::string first, second, password, result;
    } cases[] = {
        {user, plain, "", "PDF file is encrypted"},
        {plain, user, "", "PDF file is encrypted"},
        {plain, user, "wrong", "PDF file is encrypted"},
        {locked, plain, "", forbidden},
        {plain, locked, "", forbidden},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(merge(c.first, c.second, out, c.password), c.result)
            << c.first << " + " << c.second << " with '" << c.password << "'";
        EXPECT_FALSE(exists(out));
    }
}

// The text written for an encrypted object: what is never encrypted stays as
// the file holds it, strings in any form come out in the clear, and a
// stream's own Crypt filter is taken out. AES-256 uses one key for every
// object, so the fixture's encrypted title can be put anywhere.
TEST_F(EncryptedJoins, TextWrittenForEncryptedObjects)
{
    const std::string title = encryptedfixtures::encryptedTitle("aes-256");
    // The same bytes as a literal string, every byte escaped in octal.
    std::string literal = "(";
    for (size_t i = 1; i + 1 < title.size(); i += 2) {
        int byte = std::stoi(title.substr(i, 2), nullptr, 16);
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\%03o", byte);
        literal += escaped;
    }
    literal += ")";
    const std::string content = encryptedfixtures::kContent;
    const std::string text =
        "20 0 obj\n<< /Type /Annot /Contents " + literal + " /Kids [" + title +
        " 5 0 R] >>\nendobj\n"
        "21 0 obj\n<< /Type /Sig /Contents " +
        title + " >>\nendobj\n" +
        pdfbuilder::streamObject(
            6, "/Filter [/Crypt] /DecodeParms [<< /Name /Identity >>] /Length 23 0 R", content) +
        pdfbuilder::streamObject(22, "/Filter /Crypt /DecodeParms << /Name /Identity >>", content) +
        "23 0 obj\n" + std::to_string(content.size()) + "\nendobj\n";
    FixtureFile input(encryptedfixtures::withUpdate("aes-256", text, {6, 20, 21, 22, 23}));
    const std::string out = dir.file("out.pdf");
    ASSERT_EQ(merge(input.path, encryptedfixtures::path("plain"), out), "");
    expectJoined(out, encryptedfixtures::path("plain"), 1, encryptedfixtures::path("plain"), 1,
                 dir);

    std::string bytes = readFile(out);
    std::string clearTitle;
    for (unsigned char c : encryptedfixtures::kTitle) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", c);
        clearTitle += hex;
    }
    EXPECT_NE(bytes.find("20 0 obj\n<< /Type /Annot /Contents <" + clearTitle + "> /Kids [<" +
                         clearTitle + "> 5 0 R] >>\nendobj"),
              std::string::npos);
    EXPECT_NE(bytes.find("21 0 obj\n<< /Type /Sig /Contents " + title + " >>\nendobj"),
              std::string::npos);
    EXPECT_EQ(occurrences(bytes, "/Crypt"), 0u);
    EXPECT_NE(bytes.find("6 0 obj\n<< /Filter [] /DecodeParms [] /Length " +
                         std::to_string(content.size()) + " >>\nstream\n" + content +
                         "\nendstream"),
              std::string::npos);
    EXPECT_NE(bytes.find("22 0 obj\n<<   /Length " + std::to_string(content.size()) +
                         " >>\nstream\n" + content),
              std::string::npos);
}

} // namespace
