// PdfObject: one PDF value, or one of the markers the lexer and parser pass
// around. The kind codes are fixed numbers that every layer compares against.
// Arrays, dictionaries and streams are shared, reference-counted containers:
// copying a PdfObject shares them, clearing it gives its reference back.
#ifndef CORVEX_PDF_PDFOBJECT_H
#define CORVEX_PDF_PDFOBJECT_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class PdfArray;
class PdfDictionary;
class PdfStream;
class XrefTable;

// An integer value cut to the 32-bit range, saturating: object numbers,
// generations, counts and parameters are 32-bit, and a larger value stands at
// the end of that range.
inline int32_t saturatedInt32(int64_t value)
{
    return value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : static_cast<int32_t>(value);
}

// The largest generation an object can have: the table's entries keep
// generations in 16 bits (65535 marks a number that is never used again), so
// a header "n g obj" with a larger g is no object, whatever a table says.
constexpr int64_t kLargestGeneration = 65535;

enum class PdfObjectKind : int32_t
{
    Boolean = 0,
    Integer = 1,
    Real = 2,
    String = 3,
    Name = 4,
    Null = 5,
    Array = 6,
    Dictionary = 7,
    Stream = 8,
    Reference = 9,
    Keyword = 10,
    Error = 11,
    EndOfFile = 12,
    None = 13,
};

class PdfObject
{
public:
    struct ReferenceValue
    {
        int32_t num;
        int32_t gen;
    };
    union Payload
    {
        uint8_t boolean;
        int64_t integer;
        double real;
        ReferenceValue reference;
        std::string* text; // String, Name, Keyword: owned
        PdfArray* array;
        PdfDictionary* dictionary;
        PdfStream* stream;
    };

    PdfObjectKind kind = PdfObjectKind::None;
    Payload value{};

    PdfObject() = default;
    PdfObject(const PdfObject& other);
    PdfObject& operator=(const PdfObject& other); // clear, then copyFrom
    // Moving hands the payload over without touching reference counts; the
    // source is left None.
    PdfObject(PdfObject&& other) noexcept;
    PdfObject& operator=(PdfObject&& other) noexcept;
    ~PdfObject();

    // Setting operations expect a None target; one that still holds a payload
    // gives it back first, so nothing leaks.
    void copyFrom(const PdfObject& source);
    void copyTo(PdfObject& target) const;
    void clear();

    void setString(const char* text);
    // Strings may hold any byte, zero bytes included.
    void setString(const std::string& text);
    void setName(const char* text);
    void setKeyword(const char* text);
    void setNewArray(XrefTable* resolver);
    void setNewDictionary(XrefTable* resolver);
    void setDictionary(PdfDictionary* dictionary);
    void setStream(PdfStream* stream);
    // Direct kinds, written for convenience; same effect as writing kind and payload.
    void setBoolean(bool b);
    void setInteger(int64_t i);
    void setReal(double d);
    void setReference(int32_t num, int32_t gen);
    void setNull();

    // A Reference with a resolver becomes the object it names (Null when there
    // is none); anything else is copied into out. out must be None.
    void resolve(XrefTable* resolver, PdfObject& out) const;

    static bool isKeyword(const PdfObject& object, const char* text);

    // The text of a String, Name or Keyword; "" for other kinds.
    const std::string& text() const;
};

class PdfArray
{
public:
    explicit PdfArray(XrefTable* resolver);
    ~PdfArray();
    PdfArray(const PdfArray&) = delete;
    PdfArray& operator=(const PdfArray&) = delete;

    void retain();
    void release();

    void append(const PdfObject& value);
    int32_t size() const;
    // Resolves the element through the array's resolver; Null for an index
    // outside the array.
    void get(int32_t index, PdfObject& out) const;
    // The element as stored, references not followed.
    const PdfObject& at(int32_t index) const;
    // Element index becomes value; an index outside the array changes nothing.
    void replace(int32_t index, const PdfObject& value);

    int32_t refCount = 1;
    XrefTable* resolver;

private:
    std::vector<PdfObject> elements;
};

class PdfDictionary
{
public:
    explicit PdfDictionary(XrefTable* resolver);
    ~PdfDictionary();
    PdfDictionary(const PdfDictionary&) = delete;
    PdfDictionary& operator=(const PdfDictionary&) = delete;

    void retain();
    void release();

    // The first occurrence of a key wins: adding a present key changes nothing.
    void add(const char* key, const PdfObject& value);
    // Value resolved through the dictionary's resolver; Null when absent.
    void lookup(const char* key, PdfObject& out) const;
    // Value as stored; Null when absent.
    void lookupRaw(const char* key, PdfObject& out) const;
    // The value of a present key becomes value; an absent key is not added.
    void replace(const char* key, const PdfObject& value);

    // Keys in byte order, for printing.
    const std::map<std::string, PdfObject>& sortedItems() const { return items; }

    int32_t refCount = 1;
    XrefTable* resolver;

private:
    std::map<std::string, PdfObject> items;
};

#endif
