/*
 * Checks StandardSecurityHandler against a table of encrypted fixtures that all share the same
 * clear title, content and metadata. For each fixture, parametersOf turns the dictionary text into
 * parameters, fixtureFailures tries passwords on handlers built from them, and checkDecryption
 * compares what an opened handler decrypts with the clear text. A handler has to be authenticated
 * before it decrypts, so decryption is checked only after the status is Opened. Mismatches are
 * collected as lines of text, while an unknown fixture name or bad hex throws.
 */
#include "EncryptionFixtures.h"

#include "ByteSliceStream.h"
#include "PdfObject.h"
#include "PdfParser.h"
#include "StandardSecurityHandler.h"

#include <cstring>
#include <iterator>
#include <regex>
#include <stdexcept>
#include <utility>

namespace cryptotest {

namespace {
#include "EncryptionFixtureTable.inc"

// The string is built from a range and not from a C string, because encrypted bytes may include
// zeros that would cut it short.
std::string bytesFromHex(const char* hex)
{
    std::vector<uint8_t> bytes = fromHex(hex);
    return std::string(bytes.begin(), bytes.end());
}

// The clear text of the fixture's title and streams, or why not.
void checkDecryption(const EncryptionFixture& fixture, const StandardSecurityHandler& handler,
                     const std::string& context, Failures& failures)
{
    std::string title;
    if (!handler.decryptString(fixture.titleNum, 0, bytesFromHex(fixture.titleHex), title) ||
        title != kTitle) {
        failures.push_back(context + ": title decrypts to \"" + title + "\"");
    }
    for (const EncryptedStream* stream : {&fixture.content, &fixture.metadata}) {
        PdfObject dictionary = parseObject(stream->dictionary);
        std::vector<uint8_t> clear;
        // The object number goes in with generation 0, since PDF encryption can derive the key
        // from both. The fixture's text must parse as a dictionary, as its dictionary member is
        // dereferenced here.
        bool worked = handler.decryptStream(stream->num, 0, *dictionary.value.dictionary,
                                            fromHex(stream->dataHex), clear);
        // The loop visits just two streams, so comparing addresses is enough to pick the clear
        // text that belongs to each.
        std::string expected = stream == &fixture.content ? kContent : kMetadata;
        if (!worked || std::string(clear.begin(), clear.end()) != expected) {
            failures.push_back(context + ": stream " + std::to_string(stream->num) +
                               " decrypts to " + toHex(clear));
        }
    }
}

} // namespace

const char* statusName(EncryptionStatus status)
{
    switch (status) {
    case EncryptionStatus::Opened:
        return "Opened";
    case EncryptionStatus::PasswordRequired:
        return "PasswordRequired";
    case EncryptionStatus::Unsupported:
        return "Unsupported";
    case EncryptionStatus::Malformed:
        return "Malformed";
    case EncryptionStatus::CryptoFailed:
        return "CryptoFailed";
    }
    return "?";
}

const EncryptionFixture* const kFixturesBegin = std::begin(kEncryptionFixtures);
const EncryptionFixture* const kFixturesEnd = std::end(kEncryptionFixtures);

const char* const kTitle = "Corvex encryption fixture";
const char* const kContent = "BT /F1 18 Tf 20 40 Td (Encrypted hello) Tj ET\n";
const char* const kMetadata = "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"
                              "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/><?xpacket end=\"r\"?>\n";

const EncryptionFixture& fixtureNamed(const char* name)
{
    for (const EncryptionFixture* fixture = kFixturesBegin; fixture != kFixturesEnd; ++fixture) {
        if (std::strcmp(fixture->name, name) == 0) {
            return *fixture;
        }
    }
    throw std::invalid_argument(std::string("no encryption fixture ") + name);
}

// Parses a single object from text held in memory. The stream reads the caller's characters
// through raw pointers, so the text must stay alive while the parser works.
PdfObject parseObject(const std::string& text)
{
    auto begin = reinterpret_cast<const uint8_t*>(text.data());
    PdfParser parser(nullptr, new ByteSliceStream(begin, begin + text.size()));
    PdfObject object;
    parser.getObject(object);
    return object;
}

EncryptionParameters parametersOf(const std::string& encryptDictionary,
                                  const std::string& firstIdHex)
{
    // The file identifier is passed as an empty array here, and firstId is filled from its own hex
    // digits at the end.
    EncryptionParameters parameters =
        EncryptionParameters::fromPdf(parseObject(encryptDictionary), parseObject("[]"));
    // The reader's lexer ends a string at its first zero byte, which binary
    // strings often hold, so these are taken from their hex digits instead,
    // as the reader will hand them over once it keeps every byte.
    const std::pair<const char*, std::string*> binaryStrings[] = {
        {"O", &parameters.o},   {"U", &parameters.u},         {"OE", &parameters.oe},
        {"UE", &parameters.ue}, {"Perms", &parameters.perms},
    };
    for (const auto& entry : binaryStrings) {
        std::smatch match;
        // The space required after the name keeps "/O" from matching "/OE" and "/U" from matching
        // "/UE". The digits must stand without white space between them. An entry that does not
        // match keeps the value fromPdf gave it.
        std::regex pattern(std::string("/") + entry.first + " <([0-9a-fA-F]*)>");
        if (std::regex_search(encryptDictionary, match, pattern)) {
            std::vector<uint8_t> bytes = fromHex(match[1]);
            entry.second->assign(bytes.begin(), bytes.end());
        }
    }
    std::vector<uint8_t> firstId = fromHex(firstIdHex);
    parameters.firstId.assign(firstId.begin(), firstId.end());
    return parameters;
}

// Uses one handler to check the state before any password and then the empty password, and a fresh
// handler for each of the two real passwords, so that an earlier success cannot carry over.
Failures fixtureFailures(const EncryptionFixture& fixture)
{
    Failures failures;
    std::string name = fixture.name;
    auto expectStatus = [&](EncryptionStatus actual, EncryptionStatus expected,
                            const std::string& what) {
        if (actual != expected) {
            failures.push_back(name + ": " + what + " gives " + statusName(actual) + ", not " +
                               statusName(expected));
        }
    };
    EncryptionParameters parameters = parametersOf(fixture.encryptDictionary, fixture.firstIdHex);

    StandardSecurityHandler unopened(parameters);
    expectStatus(unopened.status(), EncryptionStatus::PasswordRequired, "no password yet");
    std::string nothing;
    if (unopened.decryptString(fixture.titleNum, 0, bytesFromHex(fixture.titleHex), nothing) ||
        unopened.permitsAssembly()) {
        failures.push_back(name + ": decrypts or permits before a password opened it");
    }
    // A fixture whose user password is empty must open with "", as PDF readers do without asking;
    // the others must go on requiring a password.
    bool emptyOpens = fixture.userPassword[0] == '\0';
    expectStatus(unopened.authenticate(""),
                 emptyOpens ? EncryptionStatus::Opened : EncryptionStatus::PasswordRequired,
                 "the empty password");

    struct Attempt
    {
        const char* password;
        bool owner;
    };
    for (const Attempt& attempt :
         {Attempt{fixture.userPassword, false}, Attempt{fixture.ownerPassword, true}}) {
        std::string context = name + (attempt.owner ? " (owner)" : " (user)");
        StandardSecurityHandler handler(parameters);
        // A wrong password first: it is refused and leaves the handler usable.
        expectStatus(handler.authenticate("wrong"), EncryptionStatus::PasswordRequired,
                     "a wrong password");
        expectStatus(handler.authenticate(attempt.password), EncryptionStatus::Opened,
                     context + " password");
        // The checks below need an opened handler. Without this step one failed password would add
        // several more failure lines with the same cause.
        if (handler.status() != EncryptionStatus::Opened) {
            continue;
        }
        if (handler.ownerAuthenticated() != attempt.owner) {
            failures.push_back(context + ": taken for the wrong password");
        }
        // The owner may assemble whatever the permissions say; for the user the fixture's own flag
        // decides. With userMayAssemble false, true is expected for the owner and false for the
        // user.
        if (handler.permitsAssembly() != (attempt.owner || fixture.userMayAssemble)) {
            failures.push_back(context + ": wrong permission to assemble");
        }
        checkDecryption(fixture, handler, context, failures);
    }
    return failures;
}

} // namespace cryptotest
