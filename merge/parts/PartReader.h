// PartReader: the document parts of one input (catalog entries, name and
// number trees, form fields) read in their raw text, as the joins that copy
// and edit them need it: a value is cut out of the text of the object that
// holds it, with its place in that text, so that an edit can be made there
// as the object is copied, and so that a name keeps every byte it has.
#ifndef CORVEX_MERGE_PARTS_PARTREADER_H
#define CORVEX_MERGE_PARTS_PARTREADER_H

#include "text/ObjectText.h"
#include "text/ObjectTextScanner.h"

#include <cstdint>
#include <string>

class MergeInput;

// What a join found of one input's document part.
enum class PartState
{
    Absent,     // the input has none
    Read,       // read whole
    Unreadable, // there, but not read: it is left out of the join
};

// One value of a document part. References in it are still the input's own.
struct PartValue
{
    std::string text; // the value's bytes alone: "<< ... >>", "[ ... ]", "(...)", "12"
    ObjectTextScanner::TokenKind kind = ObjectTextScanner::TokenKind::Regular;
    int32_t object = 0; // the object whose text holds it
    size_t offset = 0;  // where text begins in that object's text

    const uint8_t* data() const { return reinterpret_cast<const uint8_t*>(text.data()); }
    size_t size() const { return text.size(); }
    bool isDictionary() const { return kind == ObjectTextScanner::TokenKind::DictOpen; }
    bool isArray() const { return kind == ObjectTextScanner::TokenKind::ArrayOpen; }
    // The bytes of a name or string value (StringTokens::decode).
    std::string decoded() const;
};

class PartReader
{
public:
    explicit PartReader(MergeInput& input) : input(input) {}
    PartReader(const PartReader&) = delete;
    PartReader& operator=(const PartReader&) = delete;

    MergeInput& source() { return input; }

    // The value of object n (a stream's dictionary), followed through a
    // value that is itself a reference; false when there is none.
    bool readObject(int32_t n, PartValue& value);
    // The value that span of holder gives, followed through references.
    bool resolve(const PartValue& holder, const ObjectTextScanner::Value& span, PartValue& value);
    // Whether span is a reference to no object (free, or beyond the table),
    // which stands for null: an entry of that value is as good as absent.
    bool namesNothing(const ObjectTextScanner::Value& span) const;
    // The value of key (a name such as "/Fields") in a dictionary, followed
    // through references; false when it is absent or cannot be read.
    bool lookup(const PartValue& dictionary, const char* key, PartValue& value);

private:
    bool readObjectAt(int32_t n, PartValue& value, int hops);

    MergeInput& input;
    ObjectText scratch;
};

// The entry for key of a dictionary value, as written; false when absent.
bool findPartEntry(const PartValue& dictionary, const char* key, ObjectTextScanner::Value& value);

// Calls visit(span) for each element of an array value, in order.
template <typename Visit> void forEachElement(const PartValue& array, Visit visit)
{
    using namespace ObjectTextScanner;
    if (!array.isArray()) {
        return;
    }
    size_t pos = 1; // after "["
    Value element;
    while (nextValue(array.data(), array.size(), pos, element)) {
        visit(element);
    }
}

// Calls visit(key, span) for each entry of a dictionary value, in order.
template <typename Visit> void forEachEntry(const PartValue& dictionary, Visit visit)
{
    using namespace ObjectTextScanner;
    if (!dictionary.isDictionary()) {
        return;
    }
    size_t pos = 2; // after "<<"
    Token key;
    Value value;
    while (nextEntry(dictionary.data(), dictionary.size(), pos, key, value)) {
        visit(key, value);
    }
}

#endif
