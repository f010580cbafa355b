// CryptoPrimitives: the hashes and ciphers that decrypting a PDF file needs,
// taken from the platform's own library so that none of them is written
// here: nettle on Linux (CryptoPrimitives_nettle.cpp), CNG's bcrypt.dll on
// Windows (CryptoPrimitives_cng.cpp). The build compiles exactly one of them.
//
// Only raw operations: the PDF conventions on top of them (an IV in front of
// the data, padding that may be damaged) belong to the security handler.
// An object holds whatever the backend must open once (CNG's algorithm
// providers) and closes it with itself; it may be shared by threads for
// reading, since no operation changes it.
#ifndef CORVEX_PDF_CRYPTOPRIMITIVES_H
#define CORVEX_PDF_CRYPTOPRIMITIVES_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class CryptoPrimitives
{
public:
    enum class Hash
    {
        Md5,
        Sha256,
        Sha384,
        Sha512,
    };

    static constexpr size_t kAesBlockBytes = 16;
    // The longest RC4 key a PDF file can call for: a 128-bit file key, or an
    // object key, which is cut to 16 bytes. One byte is the shortest.
    static constexpr size_t kMaxRc4KeyBytes = 16;

    CryptoPrimitives();
    ~CryptoPrimitives();
    CryptoPrimitives(const CryptoPrimitives&) = delete;
    CryptoPrimitives& operator=(const CryptoPrimitives&) = delete;

    // Every operation below returns false, leaving out empty, when its
    // arguments are outside what it states or the platform library refused
    // (a Windows without the algorithm, say); out holds the result otherwise.

    // The digest of size bytes at data: 16 bytes for MD5, 32, 48 or 64 for SHA-2.
    bool digest(Hash hash, const uint8_t* data, size_t size, std::vector<uint8_t>& out) const;

    // RC4 with a key of 1 to kMaxRc4KeyBytes bytes; it encrypts and decrypts alike.
    bool rc4(const uint8_t* key, size_t keySize, const uint8_t* data, size_t size,
             std::vector<uint8_t>& out) const;

    // AES in CBC mode with no padding: a key of 16 or 32 bytes, an IV of
    // kAesBlockBytes and a size that is a multiple of kAesBlockBytes. With
    // an IV of zeros, one block is what ECB mode gives.
    bool aesCbcDecrypt(const uint8_t* key, size_t keySize, const uint8_t* iv, const uint8_t* data,
                       size_t size, std::vector<uint8_t>& out) const;
    bool aesCbcEncrypt(const uint8_t* key, size_t keySize, const uint8_t* iv, const uint8_t* data,
                       size_t size, std::vector<uint8_t>& out) const;

private:
    // The argument rules stated above, checked alike by both backends.
    static bool validRc4Key(size_t keySize) { return keySize >= 1 && keySize <= kMaxRc4KeyBytes; }
    static bool validAesArguments(size_t keySize, size_t size)
    {
        return (keySize == 16 || keySize == 32) && size % kAesBlockBytes == 0;
    }

    // What the backend keeps open between operations (nothing for nettle).
    struct Providers;
    std::unique_ptr<Providers> providers;
};

#endif
