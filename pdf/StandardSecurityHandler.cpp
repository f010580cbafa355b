// StandardSecurityHandler: checking the values of the encryption dictionary,
// choosing the method of each kind of data, opening with a password and the
// permission to assemble.
//
// Format notes:
// - V says how data is encrypted (1 and 2: RC4 throughout; 4: crypt filters
//   with RC4 or AES-128; 5: crypt filters with AES-256), R how passwords
//   are checked (2; 3 and 4; 5 and 6). Pairs that no writer makes are
//   refused rather than guessed at.
// - Length is in bits for the dictionary; a crypt filter's Length is meant
//   in bytes, but writers put bits there too, so a value of 40 or more is
//   read as bits.
// - From revision 5 on, P is also stored encrypted in Perms, where no one
//   without the key can change it: the permissions are taken from there, and
//   a Perms that does not decrypt to its marker refuses the file.
#include "StandardSecurityHandler.h"

namespace {

// The key lengths of the RC4 revisions, in bits.
constexpr int32_t kShortestKeyBits = 40;
constexpr int32_t kLongestRc4KeyBits = 128;
constexpr int32_t kRevision2KeyBytes = 5;
constexpr int32_t kAes128KeyBytes = 16;
constexpr int32_t kAes256KeyBytes = 32;
// A crypt filter Length below this is taken as bytes, not bits.
constexpr int32_t kSmallestLengthInBits = 40;

// Sizes of the password entries: O and U of revisions 2 to 4; O and U of
// revisions 5 and 6 (a hash and two 8-byte salts; writers may pad them);
// OE, UE and Perms.
constexpr size_t kPasswordEntryBytes = 32;
constexpr size_t kHashAndSaltsBytes = 48;
constexpr size_t kWrappedKeyBytes = 32;
constexpr size_t kPermsBytes = 16;

// Permission bits of P, counted from 1 at the low end.
constexpr uint32_t kModifyBit = 1u << 3;    // bit 4
constexpr uint32_t kAssembleBit = 1u << 10; // bit 11

bool validKeyBits(int32_t bits, int32_t longest)
{
    return bits % 8 == 0 && bits >= kShortestKeyBits && bits <= longest;
}

} // namespace

StandardSecurityHandler::StandardSecurityHandler(const EncryptionParameters& parameters)
    : parameters(parameters)
{
    currentStatus = checkParameters();
}

StandardSecurityHandler::~StandardSecurityHandler() = default;

EncryptionStatus StandardSecurityHandler::checkParameters()
{
    const EncryptionParameters& values = parameters;
    if (values.filter != "Standard") {
        return EncryptionStatus::Unsupported;
    }
    if (!values.typesValid) {
        return EncryptionStatus::Malformed;
    }
    int32_t r = values.r;
    switch (values.v) {
    case 1:
    case 2:
        if (r < 2 || r > 4) {
            return EncryptionStatus::Unsupported;
        }
        if (values.v == 1 || r == 2) {
            keyBytes = kRevision2KeyBytes;
        } else if (values.length == EncryptionParameters::kAbsent) {
            keyBytes = kShortestKeyBits / 8;
        } else if (validKeyBits(values.length, kLongestRc4KeyBits)) {
            keyBytes = values.length / 8;
        } else {
            return EncryptionStatus::Malformed;
        }
        break;
    case 4:
        if (r != 4) {
            return EncryptionStatus::Unsupported;
        }
        if (values.length == EncryptionParameters::kAbsent) {
            keyBytes = kAes128KeyBytes;
        } else if (validKeyBits(values.length, kLongestRc4KeyBits)) {
            keyBytes = values.length / 8;
        } else {
            return EncryptionStatus::Malformed;
        }
        break;
    case 5:
        if (r != 5 && r != 6) {
            return EncryptionStatus::Unsupported;
        }
        if (values.length != EncryptionParameters::kAbsent && values.length != 256) {
            return EncryptionStatus::Malformed;
        }
        keyBytes = kAes256KeyBytes;
        break;
    default:
        return EncryptionStatus::Unsupported;
    }

    if (r <= 4) {
        if (values.o.size() != kPasswordEntryBytes || values.u.size() != kPasswordEntryBytes) {
            return EncryptionStatus::Malformed;
        }
    } else if (values.o.size() < kHashAndSaltsBytes || values.u.size() < kHashAndSaltsBytes ||
               values.oe.size() != kWrappedKeyBytes || values.ue.size() != kWrappedKeyBytes ||
               values.perms.size() != kPermsBytes) {
        return EncryptionStatus::Malformed;
    }
    if (values.v >= 4) {
        return checkCryptFilters();
    }
    stringMethod = streamDefaultMethod = embeddedFileMethod = Method::Rc4;
    return EncryptionStatus::PasswordRequired;
}

EncryptionStatus StandardSecurityHandler::checkCryptFilters()
{
    EncryptionStatus refusal = EncryptionStatus::PasswordRequired;
    if (!methodOf(parameters.stmF, streamDefaultMethod, refusal) ||
        !methodOf(parameters.strF, stringMethod, refusal)) {
        return refusal;
    }
    embeddedFileMethod = streamDefaultMethod;
    if (!parameters.eff.empty() && !methodOf(parameters.eff, embeddedFileMethod, refusal)) {
        return refusal;
    }
    return EncryptionStatus::PasswordRequired;
}

bool StandardSecurityHandler::methodOf(const std::string& filterName, Method& method,
                                       EncryptionStatus& refusal) const
{
    if (filterName == "Identity") {
        method = Method::Identity;
        return true;
    }
    auto found = parameters.cryptFilters.find(filterName);
    if (found == parameters.cryptFilters.end()) {
        refusal = EncryptionStatus::Malformed;
        return false;
    }
    const std::string& cfm = found->second.method;
    int32_t expectedBits = 0;
    if (parameters.v == 4 && cfm == "V2") {
        method = Method::Rc4;
        expectedBits = keyBytes * 8;
    } else if (parameters.v == 4 && cfm == "AESV2") {
        method = Method::Aes128;
        expectedBits = 128;
    } else if (parameters.v == 5 && cfm == "AESV3") {
        method = Method::Aes256;
        expectedBits = 256;
    } else {
        // None (the data left to the application), or a method of another V.
        refusal = EncryptionStatus::Unsupported;
        return false;
    }
    int32_t length = found->second.length;
    if (length != EncryptionParameters::kAbsent && length < kSmallestLengthInBits) {
        length *= 8;
    }
    // The filter's own Length, and the key the method needs, must agree
    // with the file key.
    if ((length != EncryptionParameters::kAbsent && length != expectedBits) ||
        keyBytes * 8 != expectedBits) {
        refusal = EncryptionStatus::Malformed;
        return false;
    }
    return true;
}

EncryptionStatus StandardSecurityHandler::authenticate(const std::string& password)
{
    if (currentStatus != EncryptionStatus::PasswordRequired) {
        return currentStatus;
    }
    bool r6 = parameters.r >= 5;
    bool matched = false;
    bool worked =
        r6 ? tryOwnerPasswordR6(password, matched) : tryOwnerPasswordR4(password, matched);
    isOwner = worked && matched;
    if (worked && !matched) {
        worked = r6 ? tryUserPasswordR6(password, matched) : tryUserPasswordR4(password, matched);
    }
    if (!worked) {
        fileKey.clear();
        isOwner = false;
        currentStatus = EncryptionStatus::CryptoFailed;
        return currentStatus;
    }
    if (!matched) {
        return currentStatus;
    }
    permissionBits = parameters.p;
    if (r6) {
        bool consistent = false;
        if (!checkPermsR6(consistent) || !consistent) {
            fileKey.clear();
            isOwner = false;
            currentStatus =
                consistent ? EncryptionStatus::CryptoFailed : EncryptionStatus::Malformed;
            return currentStatus;
        }
    }
    currentStatus = EncryptionStatus::Opened;
    return currentStatus;
}

bool StandardSecurityHandler::permitsAssembly() const
{
    if (currentStatus != EncryptionStatus::Opened) {
        return false;
    }
    if (isOwner) {
        return true;
    }
    uint32_t bit = parameters.r == 2 ? kModifyBit : kAssembleBit;
    return (permissionBits & bit) != 0;
}
