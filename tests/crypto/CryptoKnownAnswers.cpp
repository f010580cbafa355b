/*
 * Runs a CryptoPrimitives backend over tables of fixed inputs and collects a line of text for each
 * result that differs from the expected one. The three known-answer functions prepare the input
 * bytes, call the backend and hand its return value and output to expect, which does the
 * comparing; the fourth function judges refusals itself. An empty list means success, and a failed
 * case does not stop the ones after it. The functions share no state beyond the backend they are
 * given.
 */
#include "CryptoKnownAnswers.h"

#include "CryptoPrimitives.h"

#include <functional>

namespace cryptotest {

namespace {

using Hash = CryptoPrimitives::Hash;

// Gives the name used in failure lines. A value without a case here still gets a printable "?", so
// a new hash needs its own case to be told apart.
const char* hashName(Hash hash)
{
    switch (hash) {
    case Hash::Md5:
        return "MD5";
    case Hash::Sha256:
        return "SHA-256";
    case Hash::Sha384:
        return "SHA-384";
    case Hash::Sha512:
        return "SHA-512";
    }
    return "?";
}

// One result against its expected hex, or a failure line naming the case.
void expect(Failures& failures, const std::string& what, bool worked,
            const std::vector<uint8_t>& result, const std::string& expectedHex)
{
    // Going through bytes and back brings the expected text to the form toHex gives, so upper-case
    // digits or white space in a table do not cause a false mismatch. A malformed vector throws
    // here, even when the backend refused.
    std::string expected = toHex(fromHex(expectedHex));
    if (!worked) {
        failures.push_back(what + ": refused");
    } else if (toHex(result) != expected) {
        failures.push_back(what + ": " + toHex(result) + ", expected " + expected);
    }
}

} // namespace

// Each row's message is built by repetition, hashed in one call and compared as hex. The rows
// cover empty input, input within one block and input that needs several.
Failures hashKnownAnswers(const CryptoPrimitives& crypto)
{
    // A message repeated so many times: the million "a" cross many blocks.
    struct Case
    {
        Hash hash;
        const char* message;
        size_t repeats;
        const char* digest;
    };
    // The lengths force a second block through padding. These 56 bytes plus one marker byte and an
    // 8-byte length make 65, one more than a 64-byte block holds; the next message has 112 bytes,
    // and 112 + 1 + 16 = 129 passes a 128-byte block in the same way.
    const char* twoBlocks256 = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
    const char* twoBlocks512 = "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmn"
                               "hijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu";
    const Case cases[] = {
        {Hash::Md5, "", 1, "d41d8cd98f00b204e9800998ecf8427e"},
        {Hash::Md5, "abc", 1, "900150983cd24fb0d6963f7d28e17f72"},
        {Hash::Md5, "message digest", 1, "f96b697d7cb7938d525a2f31aaf161d0"},
        {Hash::Md5, "1234567890", 8, "57edf4a22be3c955ac49da2e2107b67a"},
        {Hash::Sha256, "", 1, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {Hash::Sha256, "abc", 1,
         "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {Hash::Sha256, twoBlocks256, 1,
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {Hash::Sha256, "a", 1000000,
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        {Hash::Sha384, "abc", 1,
         "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded163"
         "1a8b605a43ff5bed8086072ba1e7cc2358baeca134c825a7"},
        {Hash::Sha384, twoBlocks512, 1,
         "09330c33f71147e83d192fc782cd1b4753111b173b3b05d2"
         "2fa08086e3b0f712fcc7c71a557e2db966c3e9fa91746039"},
        {Hash::Sha512, "abc", 1,
         "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
         "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f"},
        {Hash::Sha512, twoBlocks512, 1,
         "8e959b75dae313da8cf4f72814fc143f8f7779c6eb9f7fa17299aeadb6889018"
         "501d289e4900f7e4331b99dec4b5433ac7d329eeb6dd26545e96e55b874be909"},
    };
    Failures failures;
    for (const Case& c : cases) {
        std::string message;
        // The MD5 row of ten digits repeated 8 times gives 80 bytes, and the million "a" fill
        // exactly 1000000 / 64 = 15625 blocks, so that the padding gets a block to itself.
        for (size_t i = 0; i < c.repeats; ++i) {
            message += c.message;
        }
        std::vector<uint8_t> digest;
        bool worked = crypto.digest(c.hash, reinterpret_cast<const uint8_t*>(message.data()),
                                    message.size(), digest);
        std::string what = std::string(hashName(c.hash)) + " of \"" + c.message + "\" x" +
                           std::to_string(c.repeats);
        expect(failures, what, worked, digest, c.digest);
    }
    return failures;
}

Failures rc4KnownAnswers(const CryptoPrimitives& crypto)
{
    // The key stream (zeros encrypted) at offsets 0 and 1008 for the key
    // lengths a PDF file uses, 40 to 128 bits.
    struct Case
    {
        const char* key;
        const char* atStart;
        const char* at1008;
    };
    const Case cases[] = {
        {"0102030405", "b2396305f03dc027ccc3524a0a1118a86982944f18fc82d589c403a47a0d0919",
         "45129048e6a0ed0b56b490338f078da530abbcc7c20b01609f23ee2d5f6bb7df"},
        {"01020304050607", "293f02d47f37c9b633f2af5285feb46be620f1390d19bd84e2e0fd752031afc1",
         "f3b9a7e3b297bf9ad804512f9063eff18ecb67a9ba1f55a5a067e2b026a3676f"},
        {"0102030405060708", "97ab8a1bf0afb96132f2f67258da15a88263efdb45c4a18684ef87e6b19e5b09",
         "273c9c4b27f322e4e716ef53a47de7a4c6d0e7b226259fa9023490b26167ad1d"},
        {"0102030405060708090a", "ede3b04643e586cc907dc2185170990203516ba78f413beb223aa5d4d2df6711",
         "a64f70af88ae56b6f87581c0e23e6b08f449031de312814ec6f319291f4a0516"},
        {"0102030405060708090a0b0c0d0e0f10",
         "9ac7cc9a609d1ef7b2932899cde41b975248c4959014126a6e8a84f11d1a9e1c",
         "e7a72574f8782ae26aabcf9ebcd66065bdf0324e6083dcc6d3cedd3ca8c53c16"},
    };
    // The later sample starts at 1008 and is 32 bytes long, so the stream has to reach 1008 + 32 =
    // 1040.
    const size_t streamBytes = 1040;
    // RC4 combines its key stream with the data by XOR, so encrypting zeros yields the key stream
    // itself.
    const std::vector<uint8_t> zeros(streamBytes);
    Failures failures;
    for (const Case& c : cases) {
        std::vector<uint8_t> key = fromHex(c.key);
        std::vector<uint8_t> stream;
        bool worked = crypto.rc4(key.data(), key.size(), zeros.data(), zeros.size(), stream);
        // The slices below reach up to byte 1040. A shorter stream would put their iterators past
        // its end, so such a case is reported and left here.
        if (worked && stream.size() != streamBytes) {
            failures.push_back(std::string("RC4 key ") + c.key + ": wrong length");
            continue;
        }
        // After a refusal the stream may be empty, so both slices fall back to offset 0; expect
        // then reports the refusal without looking at the bytes.
        std::vector<uint8_t> start(stream.begin(), stream.begin() + (worked ? 32 : 0));
        std::vector<uint8_t> later(stream.begin() + (worked ? 1008 : 0), stream.end());
        expect(failures, std::string("RC4 key ") + c.key + " at 0", worked, start, c.atStart);
        expect(failures, std::string("RC4 key ") + c.key + " at 1008", worked, later, c.at1008);
        // RC4 is its own inverse: the key stream applied twice gives zeros back.
        std::vector<uint8_t> back;
        worked = crypto.rc4(key.data(), key.size(), stream.data(), stream.size(), back);
        // The whole stream is compared here, so an error between the two sampled ranges can show
        // up too.
        expect(failures, std::string("RC4 key ") + c.key + " twice", worked, back, toHex(zeros));
    }
    // The shortest key the interface allows is one byte.
    std::vector<uint8_t> stream;
    const uint8_t oneByte = 0x2A;
    if (!crypto.rc4(&oneByte, 1, zeros.data(), zeros.size(), stream) ||
        stream.size() != zeros.size()) {
        failures.push_back("RC4 with a 1-byte key: refused");
    }
    return failures;
}

// Encryption and decryption are checked separately for each row, with 16-byte and 32-byte keys.
// The output has to match to the last byte, so a backend that added a padding block would fail.
Failures aesKnownAnswers(const CryptoPrimitives& crypto)
{
    // One block with an IV of zeros is ECB, as the standard's examples use;
    // four chained blocks come from the CBC examples.
    struct Case
    {
        const char* name;
        const char* key;
        const char* iv;
        const char* plain;
        const char* cipher;
    };
    // With a zero IV the XOR before the first block changes nothing, so a single CBC block equals
    // the plain AES result.
    const char* zeroIv = "00000000000000000000000000000000";
    const char* countingIv = "000102030405060708090a0b0c0d0e0f";
    const char* fourBlocks = "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
                             "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710";
    const Case cases[] = {
        {"AES-128 one block", "000102030405060708090a0b0c0d0e0f", zeroIv,
         "00112233445566778899aabbccddeeff", "69c4e0d86a7b0430d8cdb78070b4c55a"},
        {"AES-256 one block", "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
         zeroIv, "00112233445566778899aabbccddeeff", "8ea2b7ca516745bfeafc49904b496089"},
        {"AES-128-CBC", "2b7e151628aed2a6abf7158809cf4f3c", countingIv, fourBlocks,
         "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
         "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7"},
        {"AES-256-CBC", "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4",
         countingIv, fourBlocks,
         "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
         "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b"},
    };
    Failures failures;
    for (const Case& c : cases) {
        std::vector<uint8_t> key = fromHex(c.key);
        std::vector<uint8_t> iv = fromHex(c.iv);
        std::vector<uint8_t> plain = fromHex(c.plain);
        std::vector<uint8_t> cipher = fromHex(c.cipher);
        std::vector<uint8_t> out;
        // The IV is passed without a length, so every IV in the table must be 16 bytes long, the
        // AES block size.
        bool worked = crypto.aesCbcEncrypt(key.data(), key.size(), iv.data(), plain.data(),
                                           plain.size(), out);
        expect(failures, std::string(c.name) + " encrypt", worked, out, c.cipher);
        // Decryption starts from the table's cipher text and not from the result above, so a fault
        // in one direction cannot cancel out in the other. As out still holds that result, the
        // backend must replace its content and not append to it.
        worked = crypto.aesCbcDecrypt(key.data(), key.size(), iv.data(), cipher.data(),
                                      cipher.size(), out);
        expect(failures, std::string(c.name) + " decrypt", worked, out, c.plain);
    }
    return failures;
}

Failures refusedArguments(const CryptoPrimitives& crypto)
{
    // The buffers are at least as long as the lengths passed below, so a backend that fails to
    // refuse a case still reads inside them: key lengths go up to 32 and data lengths up to 48.
    const std::vector<uint8_t> key(32, 7);
    const std::vector<uint8_t> data(48, 1);
    const uint8_t* iv = data.data();
    struct Case
    {
        const char* name;
        // The lambdas capture the buffers by reference, so they may run only while this function
        // is active.
        std::function<bool(std::vector<uint8_t>&)> run;
    };
    const Case cases[] = {
        {"RC4 with no key",
         [&](std::vector<uint8_t>& out) {
             return crypto.rc4(key.data(), 0, data.data(), data.size(), out);
         }},
        {"RC4 with a 17-byte key",
         [&](std::vector<uint8_t>& out) {
             return crypto.rc4(key.data(), 17, data.data(), data.size(), out);
         }},
        {"AES with a 24-byte key",
         [&](std::vector<uint8_t>& out) {
             return crypto.aesCbcDecrypt(key.data(), 24, iv, data.data(), data.size(), out);
         }},
        {"AES decrypting a part block",
         [&](std::vector<uint8_t>& out) {
             // 47 is one byte short of three blocks; the encrypting case below uses 17, one byte
             // more than a single block.
             return crypto.aesCbcDecrypt(key.data(), 16, iv, data.data(), 47, out);
         }},
        {"AES encrypting a part block",
         [&](std::vector<uint8_t>& out) {
             return crypto.aesCbcEncrypt(key.data(), 32, iv, data.data(), 17, out);
         }},
    };
    Failures failures;
    for (const Case& c : cases) {
        // A sentinel shows whether a refusal leaves anything behind.
        std::vector<uint8_t> out(3, 0xEE);
        // Both halves matter: a call that returns true fails the case, and so does one that
        // returns false but leaves the three sentinel bytes or partial output in out.
        if (c.run(out) || !out.empty()) {
            failures.push_back(std::string(c.name) + ": not refused, or output left behind");
        }
    }
    // No data at all is allowed, and gives none.
    std::vector<uint8_t> out(3, 0xEE);
    // The null pointer is allowed because the length is 0, and the call must still succeed and
    // clear the sentinel bytes.
    if (!crypto.aesCbcDecrypt(key.data(), 32, iv, nullptr, 0, out) || !out.empty()) {
        failures.push_back("AES over no data: refused, or output left behind");
    }
    return failures;
}

} // namespace cryptotest
