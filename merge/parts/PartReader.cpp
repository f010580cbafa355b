#include "parts/PartReader.h"

#include "io/MergeInput.h"
#include "text/StringTokens.h"

using namespace ObjectTextScanner;

namespace {
// References followed from one value to the object that is the value: an
// object whose whole value is another reference is rare, and a chain of
// them longer than this leads nowhere useful.
constexpr int MaxReferenceHops = 8;
} // namespace

std::string PartValue::decoded() const
{
    return StringTokens::decode(data(), 0, size());
}

bool PartReader::readObject(int32_t n, PartValue& value)
{
    return readObjectAt(n, value, 0);
}

bool PartReader::readObjectAt(int32_t n, PartValue& value, int hops)
{
    if (!input.readObjectText(n, scratch)) {
        return false;
    }
    size_t pos = scratch.header.objEnd;
    size_t end = scratch.head.streamBegin != NotFound   ? scratch.head.streamBegin
                 : scratch.head.endobjBegin != NotFound ? scratch.head.endobjBegin
                                                        : scratch.size();
    Value span;
    if (!nextValue(scratch.data(), end, pos, span)) {
        return false;
    }
    if (span.isReference) {
        return hops < MaxReferenceHops && readObjectAt(span.reference.number, value, hops + 1);
    }
    value.text.assign(scratch.bytes, span.begin, span.end - span.begin);
    value.kind = span.kind;
    value.object = n;
    value.offset = span.begin;
    return true;
}

bool PartReader::resolve(const PartValue& holder, const Value& span, PartValue& value)
{
    if (span.isReference) {
        return readObjectAt(span.reference.number, value, 1);
    }
    value.text.assign(holder.text, span.begin, span.end - span.begin);
    value.kind = span.kind;
    value.object = holder.object;
    value.offset = holder.offset + span.begin;
    return true;
}

bool PartReader::namesNothing(const Value& span) const
{
    int32_t n = span.reference.number;
    return span.isReference && (n <= 0 || n >= input.count() || input.isFree(n));
}

bool PartReader::lookup(const PartValue& dictionary, const char* key, PartValue& value)
{
    Value span;
    return findPartEntry(dictionary, key, span) && resolve(dictionary, span, value);
}

bool findPartEntry(const PartValue& dictionary, const char* key, Value& value)
{
    if (!dictionary.isDictionary()) {
        return false;
    }
    size_t pos = 2;
    Token name;
    while (nextEntry(dictionary.data(), dictionary.size(), pos, name, value)) {
        if (tokenIs(dictionary.data(), name, key)) {
            return true;
        }
    }
    return false;
}
