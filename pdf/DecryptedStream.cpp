#include "DecryptedStream.h"

#include "DocumentDecryption.h"
#include "GrowingRead.h"

#include <algorithm>
#include <cstring>

namespace {
// The raw data grows in pieces of at least this, so that a Length far beyond
// the file allocates only about as much as the file delivers.
constexpr size_t kFirstPiece = 64 * 1024;
} // namespace

DecryptedStream::DecryptedStream(const DocumentDecryption& decryption, int32_t num, int32_t gen,
                                 PdfStream* raw, uint64_t rawLength,
                                 const PdfObject& dictionaryObject)
    : decryption(decryption), num(num), gen(gen), raw(raw), rawLength(rawLength),
      dictionaryObject(dictionaryObject)
{
}

DecryptedStream::~DecryptedStream()
{
    raw->release();
}

void DecryptedStream::decryptOnce()
{
    if (decrypted) {
        return;
    }
    decrypted = true;
    std::vector<uint8_t> encrypted;
    size_t got =
        readInGrowingPieces(encrypted, rawLength, kFirstPiece, [this](uint8_t* to, size_t count) {
            return raw->readBytes(to, count);
        });
    encrypted.resize(got);
    if (dictionaryObject.kind != PdfObjectKind::Dictionary ||
        !decryption.decryptStreamData(num, gen, *dictionaryObject.value.dictionary, encrypted,
                                      clear)) {
        clear.clear();
    }
}

void DecryptedStream::rewind()
{
    next = 0;
}

int DecryptedStream::nextByte()
{
    decryptOnce();
    return next < clear.size() ? clear[next++] : -1;
}

int DecryptedStream::peekByte()
{
    decryptOnce();
    return next < clear.size() ? clear[next] : -1;
}

PdfDictionary* DecryptedStream::dictionary()
{
    return dictionaryObject.kind == PdfObjectKind::Dictionary ? dictionaryObject.value.dictionary
                                                              : nullptr;
}

size_t DecryptedStream::readBytes(uint8_t* buffer, size_t count)
{
    decryptOnce();
    size_t n = std::min(count, clear.size() - next);
    if (n > 0) {
        std::memcpy(buffer, clear.data() + next, n);
        next += n;
    }
    return n;
}
