/*
 * Holds PDF values as a kind plus a payload that the kind gives meaning to. Texts belong to one
 * object alone, while arrays, dictionaries and streams are shared through reference counts that
 * copying raises and clear gives back. Containers store references as they are and resolve them
 * through their XrefTable only when an element is read with get or lookup.
 */
#include "PdfObject.h"

#include "PdfStream.h"
#include "XrefTable.h"

namespace {
// These kinds hold a heap string of their own; the list must match the text cases in copyFrom and
// clear.
bool ownsText(PdfObjectKind kind)
{
    return kind == PdfObjectKind::String || kind == PdfObjectKind::Name ||
           kind == PdfObjectKind::Keyword;
}
} // namespace

PdfObject::PdfObject(const PdfObject& other)
{
    copyFrom(other);
}

PdfObject& PdfObject::operator=(const PdfObject& other)
{
    if (this != &other) {
        clear();
        copyFrom(other);
    }
    return *this;
}

// The payload moves without a new text or a raised count, so the source has to become None;
// otherwise both destructors would give back the same thing.
PdfObject::PdfObject(PdfObject&& other) noexcept : kind(other.kind), value(other.value)
{
    other.kind = PdfObjectKind::None;
    other.value = Payload{};
}

PdfObject& PdfObject::operator=(PdfObject&& other) noexcept
{
    if (this != &other) {
        clear();
        kind = other.kind;
        value = other.value;
        other.kind = PdfObjectKind::None;
        other.value = Payload{};
    }
    return *this;
}

PdfObject::~PdfObject()
{
    clear();
}

void PdfObject::copyFrom(const PdfObject& source)
{
    if (&source == this) {
        return;
    }
    // A target that still holds something gives it back first, so a misuse
    // cannot leak a text or a container count.
    clear();
    kind = source.kind;
    switch (kind) {
    case PdfObjectKind::String:
    case PdfObjectKind::Name:
    case PdfObjectKind::Keyword:
        // Texts are duplicated, but the container cases below share: an element appended through
        // one copy of an array shows in the other copies too.
        value.text = new std::string(*source.value.text);
        break;
    case PdfObjectKind::Array:
        value.array = source.value.array;
        value.array->retain();
        break;
    case PdfObjectKind::Dictionary:
        value.dictionary = source.value.dictionary;
        value.dictionary->retain();
        break;
    case PdfObjectKind::Stream:
        value.stream = source.value.stream;
        value.stream->retain();
        break;
    default:
        value = source.value;
        break;
    }
}

void PdfObject::copyTo(PdfObject& target) const
{
    target.copyFrom(*this);
}

// Leaves the kind None, so a second call has nothing to give back. The setters call it before they
// write a payload, because overwriting a live pointer would lose its text or count.
void PdfObject::clear()
{
    switch (kind) {
    case PdfObjectKind::String:
    case PdfObjectKind::Name:
    case PdfObjectKind::Keyword:
        delete value.text;
        break;
    case PdfObjectKind::Array:
        value.array->release();
        break;
    case PdfObjectKind::Dictionary:
        value.dictionary->release();
        break;
    case PdfObjectKind::Stream:
        value.stream->release();
        break;
    default:
        break;
    }
    kind = PdfObjectKind::None;
    value = Payload{};
}

void PdfObject::setString(const char* text)
{
    clear();
    // Null gives an empty text, and a zero byte ends the text here; the std::string overload keeps
    // zero bytes. The kind is set only after the allocation, so if that throws the object stays
    // None and clear never deletes an unset pointer.
    value.text = new std::string(text ? text : "");
    kind = PdfObjectKind::String;
}

void PdfObject::setString(const std::string& text)
{
    clear();
    value.text = new std::string(text);
    kind = PdfObjectKind::String;
}

void PdfObject::setName(const char* text)
{
    clear();
    value.text = new std::string(text ? text : "");
    kind = PdfObjectKind::Name;
}

void PdfObject::setKeyword(const char* text)
{
    clear();
    value.text = new std::string(text ? text : "");
    kind = PdfObjectKind::Keyword;
}

void PdfObject::setNewArray(XrefTable* resolver)
{
    clear();
    value.array = new PdfArray(resolver);
    kind = PdfObjectKind::Array;
}

void PdfObject::setNewDictionary(XrefTable* resolver)
{
    clear();
    value.dictionary = new PdfDictionary(resolver);
    kind = PdfObjectKind::Dictionary;
}

void PdfObject::setDictionary(PdfDictionary* dictionary)
{
    clear();
    dictionary->retain();
    value.dictionary = dictionary;
    kind = PdfObjectKind::Dictionary;
}

void PdfObject::setStream(PdfStream* stream)
{
    clear();
    // The object takes a count of its own; the one the caller holds remains the caller's to
    // release.
    stream->retain();
    value.stream = stream;
    kind = PdfObjectKind::Stream;
}

void PdfObject::setBoolean(bool b)
{
    clear();
    value.boolean = b ? 1 : 0;
    kind = PdfObjectKind::Boolean;
}

void PdfObject::setInteger(int64_t i)
{
    clear();
    value.integer = i;
    kind = PdfObjectKind::Integer;
}

void PdfObject::setReal(double d)
{
    clear();
    value.real = d;
    kind = PdfObjectKind::Real;
}

void PdfObject::setReference(int32_t num, int32_t gen)
{
    clear();
    value.reference.num = num;
    value.reference.gen = gen;
    kind = PdfObjectKind::Reference;
}

void PdfObject::setNull()
{
    clear();
    kind = PdfObjectKind::Null;
}

// Without a resolver a reference is copied as it is, so out can still be of kind Reference.
void PdfObject::resolve(XrefTable* resolver, PdfObject& out) const
{
    if (kind == PdfObjectKind::Reference && resolver) {
        out.clear();
        resolver->fetch(value.reference.num, value.reference.gen, out);
    } else {
        copyTo(out);
    }
}

bool PdfObject::isKeyword(const PdfObject& object, const char* text)
{
    return object.kind == PdfObjectKind::Keyword && *object.value.text == text;
}

// For kinds without text this is one shared empty string. Otherwise the result points into the
// object and ends with its next clear, set or assignment.
const std::string& PdfObject::text() const
{
    static const std::string empty;
    return ownsText(kind) ? *value.text : empty;
}

PdfArray::PdfArray(XrefTable* resolver) : resolver(resolver) {}

PdfArray::~PdfArray() = default;

void PdfArray::retain()
{
    ++refCount;
}

void PdfArray::release()
{
    if (--refCount == 0) {
        // The array is gone after this, so a caller must not use its pointer once it has released
        // its count.
        delete this;
    }
}

void PdfArray::append(const PdfObject& value)
{
    // Copy first: value may be one of our own elements, which growing the
    // vector would move.
    PdfObject copy(value);
    elements.push_back(std::move(copy));
}

int32_t PdfArray::size() const
{
    return static_cast<int32_t>(elements.size());
}

// An index outside the array reads as Null: with three elements, both -1 and 3 do.
void PdfArray::get(int32_t index, PdfObject& out) const
{
    if (index < 0 || index >= size()) {
        out.setNull();
        return;
    }
    elements[static_cast<size_t>(index)].resolve(resolver, out);
}

// Gives the stored element without resolving it. A bad index throws std::out_of_range, a negative
// one too, since the cast makes it huge.
const PdfObject& PdfArray::at(int32_t index) const
{
    return elements.at(static_cast<size_t>(index));
}

void PdfArray::replace(int32_t index, const PdfObject& value)
{
    if (index >= 0 && index < size()) {
        // A copy first: value may be the element itself.
        PdfObject copy(value);
        elements[static_cast<size_t>(index)] = std::move(copy);
    }
}

PdfDictionary::PdfDictionary(XrefTable* resolver) : resolver(resolver) {}

PdfDictionary::~PdfDictionary() = default;

void PdfDictionary::retain()
{
    ++refCount;
}

void PdfDictionary::release()
{
    if (--refCount == 0) {
        delete this;
    }
}

void PdfDictionary::add(const char* key, const PdfObject& value)
{
    // Keys are zero-terminated texts, like every other text of the model.
    auto inserted = items.try_emplace(key ? key : "");
    if (inserted.second) {
        inserted.first->second.copyFrom(value);
    }
}

// An absent key and a stored null both come out as Null, so the result can't tell them apart.
void PdfDictionary::lookup(const char* key, PdfObject& out) const
{
    auto found = items.find(key ? key : "");
    if (found == items.end()) {
        out.setNull();
    } else {
        found->second.resolve(resolver, out);
    }
}

// Unlike lookup, hands out a stored reference itself, so the caller can see its object number.
void PdfDictionary::lookupRaw(const char* key, PdfObject& out) const
{
    auto found = items.find(key ? key : "");
    if (found == items.end()) {
        out.setNull();
    } else {
        found->second.copyTo(out);
    }
}

// Changes only a key that is present; an absent one is not added.
void PdfDictionary::replace(const char* key, const PdfObject& value)
{
    auto found = items.find(key ? key : "");
    if (found != items.end()) {
        // The copy holds its own text or count, so value may be the stored entry itself, which the
        // move assignment clears first.
        PdfObject copy(value);
        found->second = std::move(copy);
    }
}
