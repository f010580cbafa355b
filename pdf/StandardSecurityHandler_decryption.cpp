// StandardSecurityHandler: decrypting strings and streams.
//
// Format notes:
// - RC4 and AES-128 use a key per object: MD5 of the file key, the low three
//   bytes of the object number and the low two of the generation (and
//   "sAlT" for AES), cut to the file key's length plus 5, at most 16 bytes.
//   AES-256 uses the file key for every object.
// - AES data starts with its 16-byte IV and ends padded to whole blocks,
//   each padding byte holding the padding's length. Real files break that:
//   data shorter than an IV decrypts to nothing, a tail that is no whole
//   block is dropped, and padding that does not read as such is kept as
//   data, as readers do.
// - A stream's own Crypt filter (in Filter, with its Name in the matching
//   DecodeParms; no Name means Identity) wins over the file's defaults.
//   Cross-reference streams are never encrypted; metadata streams are not
//   when EncryptMetadata is false.
#include "StandardSecurityHandler.h"

#include "PdfObject.h"

#include <algorithm>

namespace {

constexpr size_t kObjectKeyExtraBytes = 5;
constexpr size_t kLongestObjectKey = 16;
constexpr uint8_t kAesSalt[4] = {'s', 'A', 'l', 'T'};
constexpr size_t kBlock = CryptoPrimitives::kAesBlockBytes;

bool isName(const PdfObject& object, const char* name)
{
    return object.kind == PdfObjectKind::Name && object.text() == name;
}

// AES data as the file stores it: IV, whole blocks, padding.
bool decryptAesData(const CryptoPrimitives& crypto, const std::vector<uint8_t>& key,
                    const uint8_t* data, size_t size, std::vector<uint8_t>& clear)
{
    clear.clear();
    if (size < kBlock) {
        return true;
    }
    size_t blocks = (size - kBlock) / kBlock * kBlock;
    if (!crypto.aesCbcDecrypt(key.data(), key.size(), data, data + kBlock, blocks, clear)) {
        return false;
    }
    if (!clear.empty()) {
        uint8_t padding = clear.back();
        bool wellFormed = padding >= 1 && padding <= kBlock &&
                          std::all_of(clear.end() - padding, clear.end(),
                                      [padding](uint8_t byte) { return byte == padding; });
        if (wellFormed) {
            clear.resize(clear.size() - padding);
        }
    }
    return true;
}

} // namespace

bool StandardSecurityHandler::decrypt(Method method, int32_t num, int32_t gen, const uint8_t* data,
                                      size_t size, std::vector<uint8_t>& clear) const
{
    clear.clear();
    if (currentStatus != EncryptionStatus::Opened) {
        return false;
    }
    if (method == Method::Identity) {
        clear.assign(data, data + size);
        return true;
    }
    if (method == Method::Aes256) {
        return decryptAesData(crypto, fileKey, data, size, clear);
    }
    std::vector<uint8_t> input(fileKey);
    for (int shift = 0; shift < 24; shift += 8) {
        input.push_back(static_cast<uint8_t>(static_cast<uint32_t>(num) >> shift));
    }
    for (int shift = 0; shift < 16; shift += 8) {
        input.push_back(static_cast<uint8_t>(static_cast<uint32_t>(gen) >> shift));
    }
    if (method == Method::Aes128) {
        input.insert(input.end(), kAesSalt, kAesSalt + sizeof kAesSalt);
    }
    std::vector<uint8_t> objectKey;
    if (!crypto.digest(CryptoPrimitives::Hash::Md5, input.data(), input.size(), objectKey)) {
        return false;
    }
    objectKey.resize(std::min(fileKey.size() + kObjectKeyExtraBytes, kLongestObjectKey));
    if (method == Method::Aes128) {
        return decryptAesData(crypto, objectKey, data, size, clear);
    }
    return crypto.rc4(objectKey.data(), objectKey.size(), data, size, clear);
}

bool StandardSecurityHandler::decryptString(int32_t num, int32_t gen, const std::string& encrypted,
                                            std::string& clear) const
{
    clear.clear();
    std::vector<uint8_t> bytes;
    if (!decrypt(stringMethod, num, gen, reinterpret_cast<const uint8_t*>(encrypted.data()),
                 encrypted.size(), bytes)) {
        return false;
    }
    clear.assign(bytes.begin(), bytes.end());
    return true;
}

bool StandardSecurityHandler::decryptStream(int32_t num, int32_t gen,
                                            const PdfDictionary& dictionary,
                                            const std::vector<uint8_t>& encrypted,
                                            std::vector<uint8_t>& clear) const
{
    clear.clear();
    Method method = Method::Identity;
    if (!streamMethod(dictionary, method)) {
        return false;
    }
    return decrypt(method, num, gen, encrypted.data(), encrypted.size(), clear);
}

bool StandardSecurityHandler::streamMethod(const PdfDictionary& dictionary, Method& method) const
{
    PdfObject type;
    dictionary.lookup("Type", type);
    if (isName(type, "XRef")) {
        method = Method::Identity;
        return true;
    }
    if (parameters.v >= 4) {
        // The Crypt entry of Filter, alone or in an array, and its parameters.
        PdfObject filter;
        dictionary.lookup("Filter", filter);
        PdfObject parameterList;
        dictionary.lookup("DecodeParms", parameterList);
        PdfObject cryptParameters;
        bool hasCrypt = isName(filter, "Crypt");
        if (hasCrypt) {
            cryptParameters = parameterList;
        } else if (filter.kind == PdfObjectKind::Array) {
            for (int32_t i = 0; i < filter.value.array->size() && !hasCrypt; ++i) {
                PdfObject element;
                filter.value.array->get(i, element);
                if (isName(element, "Crypt")) {
                    hasCrypt = true;
                    if (parameterList.kind == PdfObjectKind::Array) {
                        parameterList.value.array->get(i, cryptParameters);
                    }
                }
            }
        }
        if (hasCrypt) {
            PdfObject name;
            if (cryptParameters.kind == PdfObjectKind::Dictionary) {
                cryptParameters.value.dictionary->lookup("Name", name);
            }
            EncryptionStatus refusal = EncryptionStatus::Malformed;
            return methodOf(name.kind == PdfObjectKind::Name ? name.text() : "Identity", method,
                            refusal);
        }
        if (isName(type, "Metadata") && !parameters.encryptMetadata) {
            method = Method::Identity;
            return true;
        }
    }
    method = isName(type, "EmbeddedFile") ? embeddedFileMethod : streamDefaultMethod;
    return true;
}
