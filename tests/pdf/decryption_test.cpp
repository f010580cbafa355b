// The reader over encrypted files: the fixtures of every revision and key
// length (tests/fixtures/encryption, made by qpdf) open with the passwords
// they take and hand out their strings and streams in the clear; what is
// never encrypted stays as the file holds it; the file is refused without
// the password it needs. Variants of a fixture are made by an update that
// appends objects, so the fixture's own bytes stay as qpdf wrote them.
#include "CPdfException.h"
#include "Deflate.h"
#include "DocumentDecryption.h"
#include "EncryptedFixtures.h"
#include "PdfBuilder.h"
#include "PdfObject.h"
#include "PdfReader.h"
#include "PdfStream.h"
#include "XrefTable.h"

#include <gtest/gtest.h>

#include <regex>

using namespace encryptedfixtures;
using pdfbuilder::FixtureFile;

namespace {

// The message of opening the file with the password, "" when it opens.
std::string openMessage(PdfReader& reader, const std::string& file, const std::string& password)
{
    try {
        reader.open(file.c_str(), password);
        return std::string();
    } catch (const CPdfException& error) {
        return error.message();
    }
}

PdfObject fetch(XrefTable& xref, int32_t num)
{
    const XrefEntry& entry = xref.entries().at(size_t(num));
    PdfObject object;
    xref.fetch(num, entry.kind == XrefEntryKind::InUse ? entry.generation : 0, object);
    return object;
}

PdfObject valueOf(const PdfObject& object, const char* key)
{
    PdfObject value;
    const PdfDictionary* dictionary =
        object.kind == PdfObjectKind::Stream       ? object.value.stream->dictionary()
        : object.kind == PdfObjectKind::Dictionary ? object.value.dictionary
                                                   : nullptr;
    if (dictionary != nullptr) {
        dictionary->lookup(key, value);
    } else {
        value.setNull();
    }
    return value;
}

std::string streamData(const PdfObject& object)
{
    if (object.kind != PdfObjectKind::Stream) {
        return "<no stream>";
    }
    std::string data;
    uint8_t chunk[4096];
    size_t n;
    while ((n = object.value.stream->readBytes(chunk, sizeof chunk)) > 0) {
        data.append(reinterpret_cast<const char*>(chunk), n);
    }
    return data;
}

TEST(Decryption, EveryFixtureReadsInTheClear)
{
    struct Case
    {
        const char* name;
        const char* password; // the user password it takes
    };
    const Case cases[] = {
        {"rc4-40", ""},
        {"rc4-40-no-modify", ""},
        {"rc4-128", ""},
        {"rc4-128-v4", ""},
        {"rc4-128-object-streams", ""},
        {"aes-128", ""},
        {"aes-128-clear-metadata", ""},
        {"aes-128-no-assembly", ""},
        {"aes-128-user", "user"},
        {"aes-256-r5", ""},
        {"aes-256", ""},
        {"aes-256-clear-metadata", ""},
        {"aes-256-no-assembly", ""},
        {"aes-256-object-streams", ""},
        {"aes-256-user", "user"},
    };
    for (const Case& c : cases) {
        for (const char* password : {c.password, "owner"}) {
            SCOPED_TRACE(std::string(c.name) + " with password '" + password + "'");
            PdfReader reader;
            ASSERT_EQ(openMessage(reader, path(c.name), password), "");
            XrefTable& xref = *reader.xref;
            ASSERT_NE(xref.decryption(), nullptr);
            PdfObject info = fetch(xref, xref.infoNum);
            EXPECT_EQ(valueOf(info, "Title").text(), kTitle);
            PdfObject catalog = fetch(xref, xref.rootNum);
            PdfObject pages = valueOf(catalog, "Pages");
            PdfObject page;
            valueOf(pages, "Kids").value.array->get(0, page);
            EXPECT_EQ(streamData(valueOf(page, "Contents")), kContent);
            EXPECT_EQ(streamData(valueOf(catalog, "Metadata"))
                          .compare(0, kMetadataStart.size(), kMetadataStart),
                      0);
            EXPECT_EQ(xref.decryption()->permitsAssembly(),
                      std::string(c.name).find("no-") == std::string::npos ||
                          std::string(password) == "owner");
        }
    }
}

TEST(Decryption, RefusedWithoutThePasswordItNeeds)
{
    struct Case
    {
        const char* name;
        const char* password;
    };
    const Case cases[] = {
        {"aes-128-user", ""}, {"aes-256-user", ""}, {"aes-256-user", "User"},
        {"aes-256", "wrong"}, {"rc4-40", "wrong"},
    };
    for (const Case& c : cases) {
        PdfReader reader;
        EXPECT_EQ(openMessage(reader, path(c.name), c.password), "PDF file is encrypted")
            << c.name << " with password '" << c.password << "'";
        EXPECT_FALSE(reader.isOpen);
    }
}

// Writers that give P unsigned (4294967292 for -4) must open as those that
// give it signed: revisions 2 to 4 hash P into the file key. Another value
// gives another key, which the empty password then does not open.
TEST(Decryption, PermissionsGivenUnsigned)
{
    std::string bytes = bytesOf("rc4-128");
    std::smatch found;
    ASSERT_TRUE(std::regex_search(bytes, found, std::regex("8 0 obj\n(<<.*/P )-4( .*>>)\nendobj")));
    struct Case
    {
        const char* p;
        const char* message;
    };
    const Case cases[] = {
        {"-4", ""},
        {"4294967292", ""},
        {"4294967288", "PDF file is encrypted"},
    };
    for (const Case& c : cases) {
        std::string dictionary = found.str(1) + c.p + found.str(2);
        FixtureFile file(withUpdate("rc4-128", "20 0 obj\n" + dictionary + "\nendobj\n", {20},
                                    "/Encrypt 20 0 R"));
        PdfReader reader;
        EXPECT_EQ(openMessage(reader, file.path, ""), c.message) << "/P " << c.p;
        if (reader.isOpen) {
            EXPECT_EQ(valueOf(fetch(*reader.xref, reader.xref->infoNum), "Title").text(), kTitle);
        }
    }
}

// What is never encrypted comes out as the file holds it: the encryption
// dictionary, a cross-reference stream's dictionary, a signature's
// /Contents. AES-256 uses one key for every object, so the fixture's
// encrypted title decrypts wherever it is put.
TEST(Decryption, LeavesWhatIsNeverEncrypted)
{
    std::string title = encryptedTitle("aes-256");
    std::string text = "20 0 obj\n<< /Type /Annot /Contents " + title +
                       " >>\nendobj\n"
                       "21 0 obj\n<< /Type /Sig /Contents " +
                       title +
                       " >>\nendobj\n"
                       "22 0 obj\n<< /ByteRange [0 1 2 3] /Contents " +
                       title +
                       " >>\nendobj\n"
                       "23 0 obj\n[ << /Type /DocTimeStamp /Contents " +
                       title + " >> " + title + " ]\nendobj\n";
    FixtureFile file(withUpdate("aes-256", text, {20, 21, 22, 23}));
    PdfReader reader;
    ASSERT_EQ(openMessage(reader, file.path, ""), "");
    XrefTable& xref = *reader.xref;
    std::string raw = valueOf(fetch(xref, 21), "Contents").text();
    EXPECT_NE(raw, kTitle);
    EXPECT_EQ(raw.size(), 48u); // IV and two blocks
    EXPECT_EQ(valueOf(fetch(xref, 20), "Contents").text(), kTitle);
    EXPECT_EQ(valueOf(fetch(xref, 22), "Contents").text(), raw);
    PdfObject array = fetch(xref, 23);
    ASSERT_EQ(array.kind, PdfObjectKind::Array);
    PdfObject stamp, second;
    array.value.array->get(0, stamp);
    array.value.array->get(1, second);
    EXPECT_EQ(valueOf(stamp, "Contents").text(), raw);
    EXPECT_EQ(second.text(), kTitle);

    // The encryption dictionary: its 48-byte O would not keep its length.
    EXPECT_EQ(valueOf(fetch(xref, 8), "O").text().size(), 48u);
}

TEST(Decryption, CrossReferenceStreamStaysInTheClear)
{
    PdfReader reader;
    ASSERT_EQ(openMessage(reader, path("aes-256-object-streams"), ""), "");
    XrefTable& xref = *reader.xref;
    // The trailer is the cross-reference stream's dictionary, read before
    // any decryption: fetched as an object it must read the same.
    int32_t xrefStream = 10;
    PdfObject fetched = fetch(xref, xrefStream);
    ASSERT_EQ(valueOf(fetched, "Type").text(), "XRef");
    PdfObject fetchedId = valueOf(fetched, "ID");
    PdfObject trailerId;
    xref.trailer.value.dictionary->lookup("ID", trailerId);
    PdfObject fetchedFirst, trailerFirst;
    fetchedId.value.array->get(0, fetchedFirst);
    trailerId.value.array->get(0, trailerFirst);
    EXPECT_EQ(fetchedFirst.text(), trailerFirst.text());
    EXPECT_EQ(fetchedFirst.text().size(), 16u);
}

// A stream's own Crypt filter: Identity keeps its data in the clear, in
// front of the other filters or alone.
TEST(Decryption, IdentityCryptFilterOfAStream)
{
    std::string packed = testsupport::deflate(kContent);
    std::string text =
        pdfbuilder::streamObject(20, "/Filter /Crypt /DecodeParms << /Name /Identity >>",
                                 kContent) +
        pdfbuilder::streamObject(
            21, "/Filter [/Crypt /FlateDecode] /DecodeParms [<< /Name /Identity >> null]", packed);
    FixtureFile file(withUpdate("aes-128", text, {20, 21}));
    PdfReader reader;
    ASSERT_EQ(openMessage(reader, file.path, ""), "");
    EXPECT_EQ(streamData(fetch(*reader.xref, 20)), kContent);
    EXPECT_EQ(streamData(fetch(*reader.xref, 21)), kContent);
}

} // namespace
