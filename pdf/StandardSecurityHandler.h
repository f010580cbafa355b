// StandardSecurityHandler: the password-based security handler of PDF files
// (Filter /Standard), on its own, independent of how objects are fetched.
// Given the values of a file's encryption dictionary it tells whether a
// password opens the file, whether the file permits assembling it into
// another document, and decrypts the file's strings and streams.
//
// Supported: revisions 2 to 4 with RC4 keys of 40 to 128 bits, revision 4
// with AES-128 crypt filters (AESV2), revisions 5 and 6 with AES-256
// (AESV3); Identity crypt filters, different filters for strings, streams
// and embedded files, a stream's own Crypt filter and metadata left in the
// clear. Everything else (other handlers, public-key ones among them, other
// V or R, values of the wrong length) is refused with a status; no value
// in a file makes it crash or throw.
//
// Its files: StandardSecurityHandler.cpp (checking the values, opening),
// _passwords.cpp (the password algorithms of each revision) and
// _decryption.cpp (object keys, strings and streams).
#ifndef CORVEX_PDF_STANDARDSECURITYHANDLER_H
#define CORVEX_PDF_STANDARDSECURITYHANDLER_H

#include "CryptoPrimitives.h"
#include "EncryptionParameters.h"

#include <cstdint>
#include <string>
#include <vector>

class PdfDictionary;

enum class EncryptionStatus
{
    Opened,           // a password authenticated: objects can be decrypted
    PasswordRequired, // the values are sound, but the password given is neither
                      // the user nor the owner password
    Unsupported,      // another handler, or a V, R or crypt filter method not done here
    Malformed,        // values of the wrong type, length or range
    CryptoFailed,     // the platform's crypto library refused an operation
};

class StandardSecurityHandler
{
public:
    // Checks the values; status() then tells whether they can be used.
    explicit StandardSecurityHandler(const EncryptionParameters& parameters);
    ~StandardSecurityHandler();
    StandardSecurityHandler(const StandardSecurityHandler&) = delete;
    StandardSecurityHandler& operator=(const StandardSecurityHandler&) = delete;

    // Opened once a password has authenticated; until then PasswordRequired,
    // or why the values cannot be used.
    EncryptionStatus status() const { return currentStatus; }

    // Tries password as the owner password and as the user password (bytes
    // as given: revisions 2 to 4 expect Latin-1, 5 and 6 UTF-8). Once a
    // password has opened the file, further calls change nothing.
    EncryptionStatus authenticate(const std::string& password);

    bool ownerAuthenticated() const { return isOwner; }
    // Whether the document may be assembled into another one: always with
    // the owner password; otherwise bit 11 of P (bit 4, the permission to
    // modify, in revision 2). False until the file is opened.
    bool permitsAssembly() const;

    // The clear text of string encrypted, found in object (num, gen) of the
    // file. False when the file is not opened or the crypto library failed.
    bool decryptString(int32_t num, int32_t gen, const std::string& encrypted,
                       std::string& clear) const;

    // The clear data of a stream of object (num, gen), whose dictionary
    // tells which crypt filter applies (its own Crypt filter, metadata and
    // embedded files); its other filters are left for the caller. False as
    // for strings, and for a Crypt filter name the file does not define.
    // Only resolving a reference in the dictionary can throw.
    bool decryptStream(int32_t num, int32_t gen, const PdfDictionary& dictionary,
                       const std::vector<uint8_t>& encrypted, std::vector<uint8_t>& clear) const;

private:
    // How one kind of data is encrypted.
    enum class Method
    {
        Identity,
        Rc4,
        Aes128,
        Aes256,
    };

    // Checking the values (StandardSecurityHandler.cpp).
    EncryptionStatus checkParameters();
    EncryptionStatus checkCryptFilters();
    // The file key's length of revision 4, from the methods and Lengths of
    // the crypt filters in use (see the format notes); false when the
    // Lengths leave it unknown.
    bool chooseRevision4Key();
    // The method of crypt filter filterName; false, with the reason in
    // refusal, for a name the file does not define or a method that cannot
    // go with its key.
    bool methodOf(const std::string& filterName, Method& method, EncryptionStatus& refusal) const;

    // The password algorithms (StandardSecurityHandler_passwords.cpp). Each
    // returns false when the crypto library failed, and sets matched and,
    // on a match, fileKey.
    bool tryUserPasswordR4(const std::string& password, bool& matched);
    bool tryOwnerPasswordR4(const std::string& password, bool& matched);
    bool computeFileKeyR4(const std::string& password, std::vector<uint8_t>& key) const;
    bool tryUserPasswordR6(const std::string& password, bool& matched);
    bool tryOwnerPasswordR6(const std::string& password, bool& matched);
    bool hashR6(const std::string& password, const uint8_t* salt, const std::string& userKey,
                std::vector<uint8_t>& hash) const;
    bool checkPermsR6(bool& consistent);

    // Decrypting (StandardSecurityHandler_decryption.cpp).
    bool decrypt(Method method, int32_t num, int32_t gen, const uint8_t* data, size_t size,
                 std::vector<uint8_t>& clear) const;
    bool streamMethod(const PdfDictionary& dictionary, Method& method) const;

    EncryptionParameters parameters;
    CryptoPrimitives crypto;
    EncryptionStatus currentStatus = EncryptionStatus::PasswordRequired;
    int32_t keyBytes = 0; // the file key's length
    Method stringMethod = Method::Identity;
    Method streamDefaultMethod = Method::Identity;
    Method embeddedFileMethod = Method::Identity;
    std::vector<uint8_t> fileKey;
    bool isOwner = false;
    uint32_t permissionBits = 0; // P, or from revision 5 on the copy in Perms
};

#endif
