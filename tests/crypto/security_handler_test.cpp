// The standard security handler over the encrypted fixtures (made by qpdf,
// see tests/fixtures/encryption), and over their encryption dictionaries
// edited one defect or one choice of crypt filter at a time.
#include "CryptoPrimitives.h"
#include "EncryptionFixtures.h"
#include "PdfObject.h"
#include "StandardSecurityHandler.h"

#include <gtest/gtest.h>

#include <regex>

// Statuses by name in gtest's messages.
void PrintTo(EncryptionStatus status, std::ostream* out)
{
    *out << cryptotest::statusName(status);
}

namespace {

using cryptotest::EncryptionFixture;
using cryptotest::fixtureNamed;

// The fixture's encryption dictionary with the first match of pattern
// replaced (an empty pattern changes nothing).
StandardSecurityHandler* editedHandler(const EncryptionFixture& fixture, const char* pattern,
                                       const char* replacement)
{
    std::string text = fixture.encryptDictionary;
    if (*pattern) {
        std::string edited = std::regex_replace(text, std::regex(pattern), replacement,
                                                std::regex_constants::format_first_only);
        EXPECT_NE(edited, text) << "the pattern " << pattern << " does not occur";
        text = edited;
    }
    return new StandardSecurityHandler(cryptotest::parametersOf(text, fixture.firstIdHex));
}

std::string bytesFromHex(const char* hex)
{
    std::vector<uint8_t> bytes = cryptotest::fromHex(hex);
    return std::string(bytes.begin(), bytes.end());
}

TEST(StandardSecurityHandler, OpensEachFixtureAsQpdfDoes)
{
    for (const EncryptionFixture* fixture = cryptotest::kFixturesBegin;
         fixture != cryptotest::kFixturesEnd; ++fixture) {
        for (const std::string& failure : cryptotest::fixtureFailures(*fixture)) {
            ADD_FAILURE() << failure;
        }
    }
}

TEST(StandardSecurityHandler, RefusesValuesItCannotUse)
{
    // Each case: one edit of a fixture's dictionary, and the status after
    // trying the empty password (which opens every fixture unedited).
    struct Case
    {
        const char* fixture;
        const char* pattern;
        const char* replacement;
        EncryptionStatus expected;
    };
    using S = EncryptionStatus;
    const Case cases[] = {
        // Other handlers.
        {"aes-128", "/Filter /Standard", "/Filter /Adobe.PubSec /SubFilter /adbe.pkcs7.s5",
         S::Unsupported},
        {"aes-128", "/Filter /Standard", "", S::Unsupported},
        // Algorithms and revisions not in use, or not together.
        {"rc4-128", "/V 2", "/V 3", S::Unsupported},
        {"rc4-128", "/V 2", "", S::Unsupported},
        {"aes-256", "/V 5", "/V 6", S::Unsupported},
        {"rc4-128", "/R 3", "/R 1", S::Unsupported},
        {"aes-256", "/R 6", "/R 7", S::Unsupported},
        {"aes-128", "/R 4", "", S::Unsupported},
        {"aes-128", "/R 4", "/R 6", S::Unsupported},
        {"aes-128", "/CFM /AESV2", "/CFM /None", S::Unsupported},
        {"aes-128", "/CFM /AESV2", "/CFM /AESV3", S::Unsupported},
        // RC4 key lengths, which the Lengths give: not whole bytes, out of
        // range, two different ones for revision 4.
        {"rc4-128", "/Length 128", "/Length 41", S::Malformed},
        {"rc4-128", "/Length 128", "/Length 32", S::Malformed},
        {"rc4-128", "/Length 128", "/Length 136", S::Malformed},
        {"rc4-128-v4", "/Filter /Standard /Length 128", "/Filter /Standard /Length 40",
         S::Malformed},
        {"rc4-128-v4", "/V2 /Length 16", "/V2 /Length 5", S::Malformed},
        {"rc4-128-v4", "/V2 /Length 16", "/V2 /Length 15", S::Malformed},
        // A Length that does not fit where the method or the revision fixes
        // the key is passed over, and so is an unusable one where another
        // Length gives the RC4 key.
        {"rc4-40", "/Length 40", "/Length 128", S::Opened},
        {"aes-128", "/Filter /Standard /Length 128", "/Filter /Standard /Length 40", S::Opened},
        {"aes-128", "/Filter /Standard /Length 128", "/Filter /Standard /Length 256", S::Opened},
        {"aes-128", "/AESV2 /Length 16", "/AESV2 /Length 32", S::Opened},
        {"aes-256", "/Filter /Standard /Length 256", "/Filter /Standard /Length 128", S::Opened},
        {"aes-256", "/AESV3 /Length 32", "/AESV3 /Length 16", S::Opened},
        {"aes-256-r5", "/Filter /Standard /Length 256", "/Filter /Standard", S::Opened},
        {"rc4-128-v4", "/Filter /Standard /Length 128", "/Filter /Standard /Length 256",
         S::Opened},
        {"rc4-128-v4", "/Filter /Standard /Length 128", "/Filter /Standard", S::Opened},
        // Password entries of the wrong length or type, a P that is missing.
        {"rc4-128", "/O <", "/O <00", S::Malformed},
        {"rc4-40", "/U <[0-9a-f]{2}", "/U <", S::Malformed},
        {"aes-128", "/O <", "/O 5 /Moved <", S::Malformed},
        {"aes-256", "/U <[0-9a-f]{2}", "/U <", S::Malformed},
        {"aes-256", "/OE <", "/OE <00", S::Malformed},
        {"aes-256", "/UE <[0-9a-f]{2}", "/UE <", S::Malformed},
        {"aes-256", "/Perms <", "/Perms <00", S::Malformed},
        {"aes-256-r5", "/Perms <[0-9a-f]{2}", "/Perms <", S::Malformed},
        {"aes-128", "/P -4", "", S::Malformed},
        {"aes-128", "/P -4", "/P (-4)", S::Malformed},
        // Crypt filters that are not there or not dictionaries.
        {"aes-128", "/StmF /StdCF", "/StmF /Elsewhere", S::Malformed},
        {"aes-128", "/CF <<", "/CF 5 /Moved <<", S::Malformed},
        {"aes-128", "/V 4", "/V 4 /EncryptMetadata 1", S::Malformed},
        // Perms of the right length that do not decrypt to their marker:
        // someone changed them, so P cannot be trusted either.
        {"aes-256", "/Perms <[0-9a-f]{2}", "/Perms <5a", S::Malformed},
        // Writers that pad O and U of revision 6 beyond their 48 bytes are read.
        {"aes-256", "(/O <[0-9a-f]{96})", "$0100000000000000000000000000000000", S::Opened},
        {"aes-256", "(/U <[0-9a-f]{96})", "$0100000000000000000000000000000000", S::Opened},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fixture) + ": " + c.pattern + " -> " + c.replacement);
        std::unique_ptr<StandardSecurityHandler> handler(
            editedHandler(fixtureNamed(c.fixture), c.pattern, c.replacement));
        EXPECT_EQ(handler->authenticate(""), c.expected);
        EXPECT_EQ(handler->status(), c.expected);
        if (c.expected != EncryptionStatus::Opened) {
            std::string clear;
            EXPECT_FALSE(handler->decryptString(1, 0, "data", clear));
            EXPECT_FALSE(handler->permitsAssembly());
        }
    }

    // An encryption dictionary that is no dictionary at all names no handler.
    StandardSecurityHandler notDictionary(EncryptionParameters::fromPdf(
        cryptotest::parseObject("5"), cryptotest::parseObject("[<00>]")));
    EXPECT_EQ(notDictionary.authenticate(""), EncryptionStatus::Unsupported);
}

TEST(StandardSecurityHandler, DecryptsEachKindOfDataWithItsCryptFilter)
{
    // The fixture, an edit of its dictionary, what is decrypted (the title
    // string, or the content stream under the given dictionary), and what
    // comes out: the clear text, the data unchanged, or a refusal.
    enum class Outcome
    {
        Clear,
        Unchanged,
        Refused,
    };
    struct Case
    {
        const char* fixture;
        const char* pattern;
        const char* replacement;
        const char* streamDictionary; // null: the title string
        Outcome expected;
    };
    const char* plain = "<< /Length 64 >>";
    const Case cases[] = {
        // Strings and streams with filters of their own.
        {"aes-128", "/StrF /StdCF", "/StrF /Identity", nullptr, Outcome::Unchanged},
        {"aes-128", "/StrF /StdCF", "/StrF /Identity", plain, Outcome::Clear},
        {"aes-128", "/StmF /StdCF", "/StmF /Identity", plain, Outcome::Unchanged},
        {"aes-128", "/StmF /StdCF", "/StmF /Identity", nullptr, Outcome::Clear},
        {"aes-256", "/StrF /StdCF", "/StrF /Identity", nullptr, Outcome::Unchanged},
        {"aes-256", "/StrF /StdCF", "/StrF /Identity", plain, Outcome::Clear},
        {"rc4-128-v4", "/StmF /StdCF", "/StmF /Identity", nullptr, Outcome::Clear},
        {"rc4-128-v4", "/StmF /StdCF", "/StmF /Identity", plain, Outcome::Unchanged},
        // A stream's own Crypt filter wins over StmF; without a name it is Identity.
        {"aes-128", "/StmF /StdCF", "/StmF /Identity",
         "<< /Filter /Crypt /DecodeParms << /Name /StdCF >> >>", Outcome::Clear},
        {"aes-128", "/StmF /StdCF", "/StmF /Identity",
         "<< /Filter [/Crypt /FlateDecode] /DecodeParms [<< /Name /StdCF >> null] >>",
         Outcome::Clear},
        {"aes-128", "", "", "<< /Filter /Crypt >>", Outcome::Unchanged},
        {"aes-128", "", "", "<< /Filter [/Crypt] /DecodeParms [<< /Name /Identity >>] >>",
         Outcome::Unchanged},
        {"aes-128", "", "", "<< /Filter /Crypt /DecodeParms << /Name /Elsewhere >> >>",
         Outcome::Refused},
        // Embedded files follow EFF, else StmF; cross-reference streams are clear.
        {"aes-128", "/StmF /StdCF", "/StmF /Identity /EFF /StdCF", "<< /Type /EmbeddedFile >>",
         Outcome::Clear},
        {"aes-128", "/StmF /StdCF", "/StmF /StdCF /EFF /Identity", "<< /Type /EmbeddedFile >>",
         Outcome::Unchanged},
        {"aes-128", "/StmF /StdCF", "/StmF /Identity", "<< /Type /EmbeddedFile >>",
         Outcome::Unchanged},
        {"aes-128", "", "", "<< /Type /XRef >>", Outcome::Unchanged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fixture) + ": " + c.pattern + " -> " + c.replacement + ", " +
                     (c.streamDictionary ? c.streamDictionary : "title"));
        const EncryptionFixture& fixture = fixtureNamed(c.fixture);
        std::unique_ptr<StandardSecurityHandler> handler(
            editedHandler(fixture, c.pattern, c.replacement));
        ASSERT_EQ(handler->authenticate(""), EncryptionStatus::Opened);

        std::string encrypted, clear, expected;
        bool worked = false;
        if (c.streamDictionary) {
            encrypted = bytesFromHex(fixture.content.dataHex);
            PdfObject dictionary = cryptotest::parseObject(c.streamDictionary);
            std::vector<uint8_t> out;
            worked = handler->decryptStream(
                fixture.content.num, 0, *dictionary.value.dictionary,
                std::vector<uint8_t>(encrypted.begin(), encrypted.end()), out);
            clear.assign(out.begin(), out.end());
            expected = cryptotest::kContent;
        } else {
            encrypted = bytesFromHex(fixture.titleHex);
            worked = handler->decryptString(fixture.titleNum, 0, encrypted, clear);
            expected = cryptotest::kTitle;
        }
        switch (c.expected) {
        case Outcome::Clear:
            EXPECT_TRUE(worked);
            EXPECT_EQ(clear, expected);
            break;
        case Outcome::Unchanged:
            EXPECT_TRUE(worked);
            EXPECT_EQ(clear, encrypted);
            break;
        case Outcome::Refused:
            EXPECT_FALSE(worked);
            EXPECT_EQ(clear, "");
            break;
        }
    }
}

TEST(StandardSecurityHandler, ReadsDamagedAesDataAsReadersDo)
{
    // AES-256 encrypts with the file key itself, so data can be made here
    // with the key qpdf reports: an IV, the given blocks encrypted, then
    // stray bytes; or the data cut to a few bytes.
    struct Case
    {
        const char* name;
        const char* blocksHex;
        size_t strayBytes;
        size_t cutTo; // 0: not cut
        const char* expectedHex;
    };
    const char* kept = "68656c6c6f0b0b0b0b0b0b0b0b0b0b0c";
    const Case cases[] = {
        {"an empty string", "10101010101010101010101010101010", 0, 0, ""},
        {"five bytes padded", "68656c6c6f0b0b0b0b0b0b0b0b0b0b0b", 0, 0, "68656c6c6f"},
        {"padding bytes that differ", kept, 0, 0, kept},
        {"a last byte of 0", "68656c6c6f0b0b0b0b0b0b0b0b0b0b00", 0, 0,
         "68656c6c6f0b0b0b0b0b0b0b0b0b0b00"},
        {"a last byte above 16", "68656c6c6f0b0b0b0b0b0b0b0b0b0b11", 0, 0,
         "68656c6c6f0b0b0b0b0b0b0b0b0b0b11"},
        {"a part block after the last", "68656c6c6f0b0b0b0b0b0b0b0b0b0b0b", 7, 0, "68656c6c6f"},
        {"the IV alone", "", 0, 0, ""},
        {"less than an IV", "68656c6c6f0b0b0b0b0b0b0b0b0b0b0b", 0, 5, ""},
    };
    const EncryptionFixture& fixture = fixtureNamed("aes-256");
    StandardSecurityHandler handler(
        cryptotest::parametersOf(fixture.encryptDictionary, fixture.firstIdHex));
    ASSERT_EQ(handler.authenticate(""), EncryptionStatus::Opened);
    CryptoPrimitives crypto;
    std::vector<uint8_t> key = cryptotest::fromHex(fixture.fileKeyHex);
    std::vector<uint8_t> iv = cryptotest::fromHex("000102030405060708090a0b0c0d0e0f");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> blocks = cryptotest::fromHex(c.blocksHex);
        std::vector<uint8_t> encrypted;
        ASSERT_TRUE(crypto.aesCbcEncrypt(key.data(), key.size(), iv.data(), blocks.data(),
                                         blocks.size(), encrypted));
        std::string data(iv.begin(), iv.end());
        data.append(encrypted.begin(), encrypted.end());
        data.append(c.strayBytes, 'x');
        if (c.cutTo) {
            data.resize(c.cutTo);
        }
        std::string clear = "sentinel";
        EXPECT_TRUE(handler.decryptString(4, 0, data, clear));
        EXPECT_EQ(cryptotest::toHex(clear), c.expectedHex);
    }
}

} // namespace
