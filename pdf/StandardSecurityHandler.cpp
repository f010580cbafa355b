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
// - Where the method fixes the key (AES-128 in any crypt filter in use,
//   AES-256, the 40-bit key of revision 2) a Length that says otherwise is a
//   writer's slip and is passed over, as other readers do. Only RC4 keys of
//   revisions 3 and 4 take their length from the Lengths given; a revision 4
//   file whose Lengths name two different keys is refused.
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

// A crypt filter's Length in bits (absent stays absent).
int32_t filterKeyBits(const EncryptionParameters::CryptFilter& filter)
{
    if (filter.length != EncryptionParameters::kAbsent && filter.length < kSmallestLengthInBits) {
        return filter.length * 8;
    }
    return filter.length;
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
        if (!chooseRevision4Key()) {
            return EncryptionStatus::Malformed;
        }
        break;
    case 5:
        if (r != 5 && r != 6) {
            return EncryptionStatus::Unsupported;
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

bool StandardSecurityHandler::chooseRevision4Key()
{
    std::vector<int32_t> given = {parameters.length};
    for (const std::string* name : {&parameters.stmF, &parameters.strF, &parameters.eff}) {
        auto found = parameters.cryptFilters.find(*name);
        if (found == parameters.cryptFilters.end()) {
            continue; // Identity, or a name that methodOf refuses
        }
        if (found->second.method == "AESV2") {
            keyBytes = kAes128KeyBytes;
            return true;
        }
        if (found->second.method == "V2") {
            given.push_back(filterKeyBits(found->second));
        }
    }
    int32_t bits = EncryptionParameters::kAbsent;
    bool unusable = false;
    for (int32_t length : given) {
        if (length == EncryptionParameters::kAbsent) {
            continue;
        }
        if (!validKeyBits(length, kLongestRc4KeyBits)) {
            unusable = true;
        } else if (bits != EncryptionParameters::kAbsent && bits != length) {
            return false;
        } else {
            bits = length;
        }
    }
    if (bits == EncryptionParameters::kAbsent) {
        if (unusable) {
            return false;
        }
        bits = kLongestRc4KeyBits;
    }
    keyBytes = bits / 8;
    return true;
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
    bool fits = true;
    if (parameters.v == 4 && cfm == "V2") {
        // An RC4 filter's own usable Length must be the file key's.
        method = Method::Rc4;
        int32_t bits = filterKeyBits(found->second);
        fits = !validKeyBits(bits, kLongestRc4KeyBits) || bits == keyBytes * 8;
    } else if (parameters.v == 4 && cfm == "AESV2") {
        // A stream's own AES-128 filter where the file key is an RC4 one.
        method = Method::Aes128;
        fits = keyBytes == kAes128KeyBytes;
    } else if (parameters.v == 5 && cfm == "AESV3") {
        method = Method::Aes256;
    } else {
        // None (the data left to the application), or a method of another V.
        refusal = EncryptionStatus::Unsupported;
        return false;
    }
    if (!fits) {
        refusal = EncryptionStatus::Malformed;
    }
    return fits;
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
