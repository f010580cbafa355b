// CryptoPrimitives over nettle, the Linux backend. nettle's functions work
// on contexts that live on the stack and cannot fail, so nothing is kept
// open between operations and only the argument rules can refuse.
#include "CryptoPrimitives.h"

#include <nettle/aes.h>
#include <nettle/arcfour.h>
#include <nettle/cbc.h>
#include <nettle/md5.h>
#include <nettle/sha2.h>

#include <cstring>

struct CryptoPrimitives::Providers
{
};

namespace {

// One hash over one buffer: init, update, digest of a nettle context.
template <typename Context, typename Init, typename Update, typename Digest>
void hashWith(Init init, Update update, Digest digest, size_t digestSize, const uint8_t* data,
              size_t size, std::vector<uint8_t>& out)
{
    Context context;
    init(&context);
    update(&context, size, data);
    out.resize(digestSize);
    digest(&context, digestSize, out.data());
}

// nettle's CBC takes its block cipher as a function over an untyped
// context; this gives it one with exactly that type.
template <typename Context, void (*Cipher)(const Context*, size_t, uint8_t*, const uint8_t*)>
void cipherBlocks(const void* context, size_t length, uint8_t* dst, const uint8_t* src)
{
    Cipher(static_cast<const Context*>(context), length, dst, src);
}

// CBC over either key size: nettle keeps AES-128 and AES-256 contexts apart.
template <typename Context, void (*SetKey)(Context*, const uint8_t*),
          void (*Cipher)(const Context*, size_t, uint8_t*, const uint8_t*)>
void aesCbc(bool decrypt, const uint8_t* key, const uint8_t* iv, const uint8_t* data, size_t size,
            std::vector<uint8_t>& out)
{
    Context context;
    SetKey(&context, key);
    uint8_t chain[CryptoPrimitives::kAesBlockBytes];
    std::memcpy(chain, iv, sizeof chain);
    out.resize(size);
    nettle_cipher_func* blocks = cipherBlocks<Context, Cipher>;
    if (decrypt) {
        cbc_decrypt(&context, blocks, sizeof chain, chain, size, out.data(), data);
    } else {
        cbc_encrypt(&context, blocks, sizeof chain, chain, size, out.data(), data);
    }
}

} // namespace

CryptoPrimitives::CryptoPrimitives() : providers(new Providers) {}

CryptoPrimitives::~CryptoPrimitives() = default;

bool CryptoPrimitives::digest(Hash hash, const uint8_t* data, size_t size,
                              std::vector<uint8_t>& out) const
{
    out.clear();
    switch (hash) {
    case Hash::Md5:
        hashWith<md5_ctx>(md5_init, md5_update, md5_digest, MD5_DIGEST_SIZE, data, size, out);
        return true;
    case Hash::Sha256:
        hashWith<sha256_ctx>(sha256_init, sha256_update, sha256_digest, SHA256_DIGEST_SIZE, data,
                             size, out);
        return true;
    case Hash::Sha384:
        hashWith<sha512_ctx>(sha384_init, sha384_update, sha384_digest, SHA384_DIGEST_SIZE, data,
                             size, out);
        return true;
    case Hash::Sha512:
        hashWith<sha512_ctx>(sha512_init, sha512_update, sha512_digest, SHA512_DIGEST_SIZE, data,
                             size, out);
        return true;
    }
    return false;
}

bool CryptoPrimitives::rc4(const uint8_t* key, size_t keySize, const uint8_t* data, size_t size,
                           std::vector<uint8_t>& out) const
{
    out.clear();
    if (!validRc4Key(keySize)) {
        return false;
    }
    arcfour_ctx context;
    arcfour_set_key(&context, keySize, key);
    out.resize(size);
    arcfour_crypt(&context, size, out.data(), data);
    return true;
}

bool CryptoPrimitives::aesCbcDecrypt(const uint8_t* key, size_t keySize, const uint8_t* iv,
                                     const uint8_t* data, size_t size,
                                     std::vector<uint8_t>& out) const
{
    out.clear();
    if (!validAesArguments(keySize, size)) {
        return false;
    }
    if (keySize == 16) {
        aesCbc<aes128_ctx, aes128_set_decrypt_key, aes128_decrypt>(true, key, iv, data, size, out);
    } else {
        aesCbc<aes256_ctx, aes256_set_decrypt_key, aes256_decrypt>(true, key, iv, data, size, out);
    }
    return true;
}

bool CryptoPrimitives::aesCbcEncrypt(const uint8_t* key, size_t keySize, const uint8_t* iv,
                                     const uint8_t* data, size_t size,
                                     std::vector<uint8_t>& out) const
{
    out.clear();
    if (!validAesArguments(keySize, size)) {
        return false;
    }
    if (keySize == 16) {
        aesCbc<aes128_ctx, aes128_set_encrypt_key, aes128_encrypt>(false, key, iv, data, size, out);
    } else {
        aesCbc<aes256_ctx, aes256_set_encrypt_key, aes256_encrypt>(false, key, iv, data, size, out);
    }
    return true;
}
