// StandardSecurityHandler: the password algorithms, which check a password
// against O and U and give the file key.
//
// Format notes:
// - Revisions 2 to 4 pad or cut a password to 32 bytes with a fixed string,
//   hash it with O, P and the ID into the key, and keep in U an RC4
//   encryption of that string (revision 2) or of a hash of it and the ID
//   (3 and 4, where only 16 bytes of U count). O holds the user password
//   encrypted with a key made from the owner password: decrypting it gives
//   the user password to check.
// - Revisions 5 and 6 keep in U and O a hash of the password with a
//   validation salt, then a key salt; the hash with the key salt unwraps UE
//   or OE into the file key. Owner hashes also take the 48 bytes of U.
//   Revision 5 hashes once with SHA-256, revision 6 iterates SHA-2 and
//   AES-128 at least 64 rounds. Passwords count up to 127 bytes.
#include "StandardSecurityHandler.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint8_t kPasswordPadding[32] = {
    0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E, 0x56, 0xFF, 0xFA, 0x01, 0x08,
    0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68, 0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};
constexpr size_t kPaddedPasswordBytes = sizeof kPasswordPadding;
// Rounds of revisions 3 and 4: MD5 over the key, RC4 with changed keys.
constexpr int kKeyHashRounds = 50;
constexpr int kRc4Rounds = 20;
// Bytes of U that revisions 3 and 4 compare.
constexpr size_t kUserCheckBytes = 16;

constexpr size_t kLongestPasswordR6 = 127;
constexpr size_t kSaltBytes = 8;
constexpr size_t kHashBytes = 32;
constexpr size_t kUserEntryBytes = kHashBytes + 2 * kSaltBytes;
// Revision 6's hash: at least 64 rounds, each over 64 copies of its input.
constexpr int kMinimumHashRounds = 64;
constexpr int kRepeatsPerRound = 64;
constexpr int kHashRoundMargin = 32;
constexpr size_t kAes128KeyBytes = 16;

std::vector<uint8_t> bytesOf(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

void append(std::vector<uint8_t>& to, const uint8_t* data, size_t size)
{
    to.insert(to.end(), data, data + size);
}

void append(std::vector<uint8_t>& to, const std::string& text)
{
    to.insert(to.end(), text.begin(), text.end());
}

// The password cut to 32 bytes and filled up from the padding string.
std::vector<uint8_t> paddedPassword(const std::string& password)
{
    size_t used = std::min(password.size(), kPaddedPasswordBytes);
    std::vector<uint8_t> padded(password.begin(), password.begin() + used);
    append(padded, kPasswordPadding, kPaddedPasswordBytes - used);
    return padded;
}

// RC4 in rounds from first to last (counting up or down), each with the key
// XORed with the round number: revisions 3 and 4 encrypt that way.
bool rc4Rounds(const CryptoPrimitives& crypto, const std::vector<uint8_t>& key, int first, int last,
               std::vector<uint8_t>& data)
{
    int step = first <= last ? 1 : -1;
    std::vector<uint8_t> roundKey(key.size());
    for (int round = first;; round += step) {
        for (size_t i = 0; i < key.size(); ++i) {
            roundKey[i] = static_cast<uint8_t>(key[i] ^ round);
        }
        std::vector<uint8_t> next;
        if (!crypto.rc4(roundKey.data(), roundKey.size(), data.data(), data.size(), next)) {
            return false;
        }
        data.swap(next);
        if (round == last) {
            return true;
        }
    }
}

} // namespace

bool StandardSecurityHandler::computeFileKeyR4(const std::string& password,
                                               std::vector<uint8_t>& key) const
{
    std::vector<uint8_t> input = paddedPassword(password);
    append(input, parameters.o);
    for (int shift = 0; shift < 32; shift += 8) {
        input.push_back(static_cast<uint8_t>(parameters.p >> shift));
    }
    append(input, parameters.firstId);
    if (parameters.r >= 4 && !parameters.encryptMetadata) {
        const uint8_t metadataInClear[4] = {0xFF, 0xFF, 0xFF, 0xFF};
        append(input, metadataInClear, sizeof metadataInClear);
    }
    std::vector<uint8_t> hash;
    if (!crypto.digest(CryptoPrimitives::Hash::Md5, input.data(), input.size(), hash)) {
        return false;
    }
    size_t n = static_cast<size_t>(keyBytes);
    for (int round = 0; parameters.r >= 3 && round < kKeyHashRounds; ++round) {
        std::vector<uint8_t> next;
        if (!crypto.digest(CryptoPrimitives::Hash::Md5, hash.data(), n, next)) {
            return false;
        }
        hash.swap(next);
    }
    key.assign(hash.begin(), hash.begin() + n);
    return true;
}

bool StandardSecurityHandler::tryUserPasswordR4(const std::string& password, bool& matched)
{
    matched = false;
    std::vector<uint8_t> key;
    if (!computeFileKeyR4(password, key)) {
        return false;
    }
    std::vector<uint8_t> expected;
    size_t compared = kPaddedPasswordBytes;
    if (parameters.r == 2) {
        if (!crypto.rc4(key.data(), key.size(), kPasswordPadding, kPaddedPasswordBytes, expected)) {
            return false;
        }
    } else {
        std::vector<uint8_t> input(kPasswordPadding, kPasswordPadding + kPaddedPasswordBytes);
        append(input, parameters.firstId);
        if (!crypto.digest(CryptoPrimitives::Hash::Md5, input.data(), input.size(), expected) ||
            !rc4Rounds(crypto, key, 0, kRc4Rounds - 1, expected)) {
            return false;
        }
        compared = kUserCheckBytes;
    }
    matched = std::memcmp(expected.data(), parameters.u.data(), compared) == 0;
    if (matched) {
        fileKey = key;
    }
    return true;
}

bool StandardSecurityHandler::tryOwnerPasswordR4(const std::string& password, bool& matched)
{
    matched = false;
    std::vector<uint8_t> padded = paddedPassword(password);
    std::vector<uint8_t> hash;
    if (!crypto.digest(CryptoPrimitives::Hash::Md5, padded.data(), padded.size(), hash)) {
        return false;
    }
    for (int round = 0; parameters.r >= 3 && round < kKeyHashRounds; ++round) {
        std::vector<uint8_t> next;
        if (!crypto.digest(CryptoPrimitives::Hash::Md5, hash.data(), hash.size(), next)) {
            return false;
        }
        hash.swap(next);
    }
    std::vector<uint8_t> ownerKey(hash.begin(), hash.begin() + keyBytes);
    std::vector<uint8_t> userPassword = bytesOf(parameters.o);
    if (parameters.r == 2) {
        std::vector<uint8_t> decrypted;
        if (!crypto.rc4(ownerKey.data(), ownerKey.size(), userPassword.data(), userPassword.size(),
                        decrypted)) {
            return false;
        }
        userPassword.swap(decrypted);
    } else if (!rc4Rounds(crypto, ownerKey, kRc4Rounds - 1, 0, userPassword)) {
        return false;
    }
    return tryUserPasswordR4(std::string(userPassword.begin(), userPassword.end()), matched);
}

bool StandardSecurityHandler::hashR6(const std::string& password, const uint8_t* salt,
                                     const std::string& userKey, std::vector<uint8_t>& hash) const
{
    std::vector<uint8_t> input = bytesOf(password);
    append(input, salt, kSaltBytes);
    append(input, userKey);
    if (!crypto.digest(CryptoPrimitives::Hash::Sha256, input.data(), input.size(), hash)) {
        return false;
    }
    if (parameters.r == 5) {
        return true;
    }
    std::vector<uint8_t> block;
    std::vector<uint8_t> encrypted;
    for (int round = 0;;) {
        block.clear();
        for (int repeat = 0; repeat < kRepeatsPerRound; ++repeat) {
            append(block, password);
            append(block, hash.data(), hash.size());
            append(block, userKey);
        }
        const uint8_t* aesKey = hash.data();
        const uint8_t* iv = hash.data() + kAes128KeyBytes;
        if (!crypto.aesCbcEncrypt(aesKey, kAes128KeyBytes, iv, block.data(), block.size(),
                                  encrypted)) {
            return false;
        }
        // The first 16 bytes as a number modulo 3 choose the next hash; as
        // 256 leaves 1 modulo 3, their sum does the same.
        unsigned sum = 0;
        for (size_t i = 0; i < kAes128KeyBytes; ++i) {
            sum += encrypted[i];
        }
        const CryptoPrimitives::Hash next[3] = {CryptoPrimitives::Hash::Sha256,
                                                CryptoPrimitives::Hash::Sha384,
                                                CryptoPrimitives::Hash::Sha512};
        if (!crypto.digest(next[sum % 3], encrypted.data(), encrypted.size(), hash)) {
            return false;
        }
        ++round;
        if (round >= kMinimumHashRounds && encrypted.back() <= round - kHashRoundMargin) {
            break;
        }
    }
    hash.resize(kHashBytes);
    return true;
}

bool StandardSecurityHandler::tryUserPasswordR6(const std::string& password, bool& matched)
{
    matched = false;
    std::string cut = password.substr(0, kLongestPasswordR6);
    auto u = reinterpret_cast<const uint8_t*>(parameters.u.data());
    std::vector<uint8_t> hash;
    if (!hashR6(cut, u + kHashBytes, "", hash)) {
        return false;
    }
    if (std::memcmp(hash.data(), u, kHashBytes) != 0) {
        return true;
    }
    const uint8_t zeroIv[CryptoPrimitives::kAesBlockBytes] = {};
    auto ue = reinterpret_cast<const uint8_t*>(parameters.ue.data());
    if (!hashR6(cut, u + kHashBytes + kSaltBytes, "", hash) ||
        !crypto.aesCbcDecrypt(hash.data(), hash.size(), zeroIv, ue, parameters.ue.size(),
                              fileKey)) {
        return false;
    }
    matched = true;
    return true;
}

bool StandardSecurityHandler::tryOwnerPasswordR6(const std::string& password, bool& matched)
{
    matched = false;
    std::string cut = password.substr(0, kLongestPasswordR6);
    std::string userEntry = parameters.u.substr(0, kUserEntryBytes);
    auto o = reinterpret_cast<const uint8_t*>(parameters.o.data());
    std::vector<uint8_t> hash;
    if (!hashR6(cut, o + kHashBytes, userEntry, hash)) {
        return false;
    }
    if (std::memcmp(hash.data(), o, kHashBytes) != 0) {
        return true;
    }
    const uint8_t zeroIv[CryptoPrimitives::kAesBlockBytes] = {};
    auto oe = reinterpret_cast<const uint8_t*>(parameters.oe.data());
    if (!hashR6(cut, o + kHashBytes + kSaltBytes, userEntry, hash) ||
        !crypto.aesCbcDecrypt(hash.data(), hash.size(), zeroIv, oe, parameters.oe.size(),
                              fileKey)) {
        return false;
    }
    matched = true;
    return true;
}

bool StandardSecurityHandler::checkPermsR6(bool& consistent)
{
    consistent = false;
    const uint8_t zeroIv[CryptoPrimitives::kAesBlockBytes] = {};
    std::vector<uint8_t> perms;
    if (!crypto.aesCbcDecrypt(fileKey.data(), fileKey.size(), zeroIv,
                              reinterpret_cast<const uint8_t*>(parameters.perms.data()),
                              parameters.perms.size(), perms)) {
        return false;
    }
    // Bytes 0 to 3 hold P, low byte first; 9 to 11 the marker "adb".
    consistent = perms[9] == 'a' && perms[10] == 'd' && perms[11] == 'b';
    permissionBits = 0;
    for (int i = 3; i >= 0; --i) {
        permissionBits = permissionBits << 8 | perms[i];
    }
    return true;
}
