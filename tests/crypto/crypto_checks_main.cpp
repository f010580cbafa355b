// The crypto checks as a Windows console program, for the Windows build's
// backend (CNG), run under Wine by tests/component. It prints each failure
// and a closing count, and exits 1 when anything failed.
//
// Known differences are marked, not dropped: Wine's bcrypt has no RC4, so
// under Wine, and only there, the RC4 checks are reported as skipped, and
// so are the fixtures of revisions 2 to 4, whose passwords are checked with
// RC4 whatever their data is encrypted with.
#include "CryptoKnownAnswers.h"
#include "CryptoPrimitives.h"
#include "EncryptionFixtures.h"

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

class Report
{
public:
    void add(const std::string& group, const cryptotest::Failures& failures)
    {
        for (const std::string& failure : failures) {
            std::printf("FAIL: %s: %s\n", group.c_str(), failure.c_str());
        }
        (failures.empty() ? passed : failed) += 1;
    }
    void skip(const std::string& group, const char* why)
    {
        std::printf("SKIP: %s: %s\n", group.c_str(), why);
        skipped += 1;
    }
    int finish() const
    {
        std::printf("%d passed, %d failed, %d skipped\n", passed, failed, skipped);
        return failed == 0 ? 0 : 1;
    }

private:
    int passed = 0;
    int failed = 0;
    int skipped = 0;
};

bool underWine()
{
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

bool hasRc4(const CryptoPrimitives& crypto)
{
    const uint8_t key[5] = {1, 2, 3, 4, 5};
    std::vector<uint8_t> out;
    return crypto.rc4(key, sizeof key, key, sizeof key, out);
}

} // namespace

int main()
{
    CryptoPrimitives crypto;
    Report report;
    bool rc4Missing = underWine() && !hasRc4(crypto);
    const char* noRc4 = "Wine's bcrypt does not provide RC4";
    report.add("hashes", cryptotest::hashKnownAnswers(crypto));
    if (rc4Missing) {
        report.skip("RC4", noRc4);
    } else {
        report.add("RC4", cryptotest::rc4KnownAnswers(crypto));
    }
    report.add("AES", cryptotest::aesKnownAnswers(crypto));
    report.add("refused arguments", cryptotest::refusedArguments(crypto));
    for (auto fixture = cryptotest::kFixturesBegin; fixture != cryptotest::kFixturesEnd;
         ++fixture) {
        std::string group = std::string("fixture ") + fixture->name;
        if (rc4Missing && fixture->revision <= 4) {
            report.skip(group, noRc4);
        } else {
            report.add(group, cryptotest::fixtureFailures(*fixture));
        }
    }
    return report.finish();
}
