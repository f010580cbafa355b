#include "BoundedStream.h"

#include <algorithm>

BoundedStream::BoundedStream(PdfStream* input, const PdfObject& dictionaryObject, bool limited,
                             uint64_t length)
    : dictionaryObject(dictionaryObject), input(input), limited(limited), remaining(length)
{
}

BoundedStream::~BoundedStream() = default;

// The view passes on its input as it stands; it has no start of its own.
void BoundedStream::rewind() {}

int BoundedStream::nextByte()
{
    if (limited && remaining == 0) {
        return -1;
    }
    --remaining; // unsigned: an unlimited view may count past zero harmlessly
    return input->nextByte();
}

int BoundedStream::peekByte()
{
    if (limited && remaining == 0) {
        return -1;
    }
    return input->peekByte();
}

size_t BoundedStream::readBytes(uint8_t* buffer, size_t count)
{
    if (limited) {
        count = std::min<size_t>(count, remaining);
    }
    size_t n = input->readBytes(buffer, count);
    // Once the input has ended the count no longer matters: every read gives -1.
    remaining -= count;
    return n;
}

PdfDictionary* BoundedStream::dictionary()
{
    return dictionaryObject.kind == PdfObjectKind::Dictionary ? dictionaryObject.value.dictionary
                                                              : nullptr;
}
