// CryptoPrimitives over CNG (bcrypt.dll), the Windows backend, and the one
// file of the reader that includes a Windows header: the build compiles it
// only for Windows. bcrypt.dll is part of every Windows since Vista, so the
// DLL and the command line still import nothing but system DLLs.
//
// Opening an algorithm provider is slow, so each one is opened once per
// object and kept; hashes and keys are made per operation. Their objects
// live in buffers of the size the provider asks for, as Vista requires.
// A provider that does not open (Wine has no RC4) leaves only the
// operations that need it failing.
#include "CryptoPrimitives.h"

#include <windows.h>

#include <bcrypt.h>

#include <climits>
#include <cstring>

namespace {

bool succeeded(NTSTATUS status)
{
    return status >= 0;
}

// One algorithm provider with the size of the objects it makes.
class AlgorithmProvider
{
public:
    AlgorithmProvider(const wchar_t* algorithm, const wchar_t* chainingMode)
    {
        if (!succeeded(BCryptOpenAlgorithmProvider(&handle, algorithm, nullptr, 0))) {
            handle = nullptr;
            return;
        }
        ULONG written = 0;
        bool usable = succeeded(BCryptGetProperty(handle, BCRYPT_OBJECT_LENGTH,
                                                  reinterpret_cast<PUCHAR>(&objectLength),
                                                  sizeof objectLength, &written, 0));
        if (usable && chainingMode) {
            auto mode = reinterpret_cast<PUCHAR>(const_cast<wchar_t*>(chainingMode));
            ULONG modeBytes = static_cast<ULONG>((wcslen(chainingMode) + 1) * sizeof(wchar_t));
            usable = succeeded(BCryptSetProperty(handle, BCRYPT_CHAINING_MODE, mode, modeBytes, 0));
        }
        if (!usable) {
            BCryptCloseAlgorithmProvider(handle, 0);
            handle = nullptr;
        }
    }
    ~AlgorithmProvider()
    {
        if (handle) {
            BCryptCloseAlgorithmProvider(handle, 0);
        }
    }
    AlgorithmProvider(const AlgorithmProvider&) = delete;
    AlgorithmProvider& operator=(const AlgorithmProvider&) = delete;

    BCRYPT_ALG_HANDLE handle = nullptr;
    ULONG objectLength = 0;
};

// A key made from raw bytes, destroyed with its object buffer.
class SymmetricKey
{
public:
    SymmetricKey(const AlgorithmProvider& provider, const uint8_t* secret, size_t secretSize)
        : object(provider.objectLength)
    {
        if (!provider.handle ||
            !succeeded(BCryptGenerateSymmetricKey(
                provider.handle, &handle, object.data(), static_cast<ULONG>(object.size()),
                const_cast<PUCHAR>(secret), static_cast<ULONG>(secretSize), 0))) {
            handle = nullptr;
        }
    }
    ~SymmetricKey()
    {
        if (handle) {
            BCryptDestroyKey(handle);
        }
    }
    SymmetricKey(const SymmetricKey&) = delete;
    SymmetricKey& operator=(const SymmetricKey&) = delete;

    BCRYPT_KEY_HANDLE handle = nullptr;

private:
    std::vector<UCHAR> object;
};

// A hash in progress, destroyed with its object buffer.
class HashState
{
public:
    explicit HashState(const AlgorithmProvider& provider) : object(provider.objectLength)
    {
        if (!provider.handle ||
            !succeeded(BCryptCreateHash(provider.handle, &handle, object.data(),
                                        static_cast<ULONG>(object.size()), nullptr, 0, 0))) {
            handle = nullptr;
        }
    }
    ~HashState()
    {
        if (handle) {
            BCryptDestroyHash(handle);
        }
    }
    HashState(const HashState&) = delete;
    HashState& operator=(const HashState&) = delete;

    BCRYPT_HASH_HANDLE handle = nullptr;

private:
    std::vector<UCHAR> object;
};

// CNG counts bytes in ULONG, which is 32 bits even in 64-bit programs.
bool fitsUlong(size_t size)
{
    return size <= ULONG_MAX;
}

size_t digestSize(CryptoPrimitives::Hash hash)
{
    switch (hash) {
    case CryptoPrimitives::Hash::Md5:
        return 16;
    case CryptoPrimitives::Hash::Sha256:
        return 32;
    case CryptoPrimitives::Hash::Sha384:
        return 48;
    case CryptoPrimitives::Hash::Sha512:
        return 64;
    }
    return 0;
}

// BCryptEncrypt and BCryptDecrypt share one signature.
using CipherCall = NTSTATUS(WINAPI*)(BCRYPT_KEY_HANDLE, PUCHAR, ULONG, VOID*, PUCHAR, ULONG, PUCHAR,
                                     ULONG, ULONG*, ULONG);

// One whole message through a fresh key: RC4 without an IV, AES-CBC with
// one. The key is made even for no data, so that a missing algorithm shows.
bool runCipher(const AlgorithmProvider& provider, CipherCall call, const uint8_t* key,
               size_t keySize, const uint8_t* iv, const uint8_t* data, size_t size,
               std::vector<uint8_t>& out)
{
    SymmetricKey cipherKey(provider, key, keySize);
    if (!cipherKey.handle || !fitsUlong(size)) {
        return false;
    }
    if (size == 0) {
        return true;
    }
    // CNG leaves the last cipher block in the IV buffer it is given.
    UCHAR chain[CryptoPrimitives::kAesBlockBytes];
    if (iv) {
        std::memcpy(chain, iv, sizeof chain);
    }
    std::vector<uint8_t> result(size);
    ULONG written = 0;
    if (!succeeded(call(cipherKey.handle, const_cast<PUCHAR>(data), static_cast<ULONG>(size),
                        nullptr, iv ? chain : nullptr, iv ? sizeof chain : 0, result.data(),
                        static_cast<ULONG>(size), &written, 0)) ||
        written != size) {
        return false;
    }
    out.swap(result);
    return true;
}

} // namespace

struct CryptoPrimitives::Providers
{
    AlgorithmProvider md5{BCRYPT_MD5_ALGORITHM, nullptr};
    AlgorithmProvider sha256{BCRYPT_SHA256_ALGORITHM, nullptr};
    AlgorithmProvider sha384{BCRYPT_SHA384_ALGORITHM, nullptr};
    AlgorithmProvider sha512{BCRYPT_SHA512_ALGORITHM, nullptr};
    AlgorithmProvider rc4{BCRYPT_RC4_ALGORITHM, nullptr};
    AlgorithmProvider aesCbc{BCRYPT_AES_ALGORITHM, BCRYPT_CHAIN_MODE_CBC};

    const AlgorithmProvider& forHash(Hash hash) const
    {
        switch (hash) {
        case Hash::Md5:
            return md5;
        case Hash::Sha256:
            return sha256;
        case Hash::Sha384:
            return sha384;
        case Hash::Sha512:
            break;
        }
        return sha512;
    }
};

CryptoPrimitives::CryptoPrimitives() : providers(new Providers) {}

CryptoPrimitives::~CryptoPrimitives() = default;

bool CryptoPrimitives::digest(Hash hash, const uint8_t* data, size_t size,
                              std::vector<uint8_t>& out) const
{
    out.clear();
    HashState state(providers->forHash(hash));
    if (!state.handle || !fitsUlong(size)) {
        return false;
    }
    std::vector<uint8_t> result(digestSize(hash));
    if (!succeeded(
            BCryptHashData(state.handle, const_cast<PUCHAR>(data), static_cast<ULONG>(size), 0)) ||
        !succeeded(
            BCryptFinishHash(state.handle, result.data(), static_cast<ULONG>(result.size()), 0))) {
        return false;
    }
    out.swap(result);
    return true;
}

bool CryptoPrimitives::rc4(const uint8_t* key, size_t keySize, const uint8_t* data, size_t size,
                           std::vector<uint8_t>& out) const
{
    out.clear();
    return validRc4Key(keySize) &&
           runCipher(providers->rc4, BCryptEncrypt, key, keySize, nullptr, data, size, out);
}

bool CryptoPrimitives::aesCbcDecrypt(const uint8_t* key, size_t keySize, const uint8_t* iv,
                                     const uint8_t* data, size_t size,
                                     std::vector<uint8_t>& out) const
{
    out.clear();
    return validAesArguments(keySize, size) &&
           runCipher(providers->aesCbc, BCryptDecrypt, key, keySize, iv, data, size, out);
}

bool CryptoPrimitives::aesCbcEncrypt(const uint8_t* key, size_t keySize, const uint8_t* iv,
                                     const uint8_t* data, size_t size,
                                     std::vector<uint8_t>& out) const
{
    out.clear();
    return validAesArguments(keySize, size) &&
           runCipher(providers->aesCbc, BCryptEncrypt, key, keySize, iv, data, size, out);
}
