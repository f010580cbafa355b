// Reading EncryptionParameters from the reader's objects. An absent entry
// keeps its default; an entry of the wrong type clears typesValid, so that
// the handler refuses the file instead of guessing.
#include "EncryptionParameters.h"

#include "PdfObject.h"

namespace {

class DictionaryReader
{
public:
    DictionaryReader(const PdfDictionary& dictionary, bool& typesValid)
        : dictionary(dictionary), typesValid(typesValid)
    {
    }

    // Each reader leaves out alone when the key is absent.
    void name(const char* key, std::string& out) { text(key, PdfObjectKind::Name, out); }
    void string(const char* key, std::string& out) { text(key, PdfObjectKind::String, out); }

    void integer(const char* key, int32_t& out)
    {
        PdfObject value;
        dictionary.lookup(key, value);
        if (value.kind == PdfObjectKind::Integer) {
            out = saturatedInt32(value.value.integer);
        } else if (value.kind != PdfObjectKind::Null) {
            typesValid = false;
        }
    }

    void boolean(const char* key, bool& out)
    {
        PdfObject value;
        dictionary.lookup(key, value);
        if (value.kind == PdfObjectKind::Boolean) {
            out = value.value.boolean != 0;
        } else if (value.kind != PdfObjectKind::Null) {
            typesValid = false;
        }
    }

    // P is a 32-bit pattern, signed as writers give it.
    void permissions(const char* key, uint32_t& out)
    {
        PdfObject value;
        dictionary.lookup(key, value);
        if (value.kind == PdfObjectKind::Integer) {
            out = static_cast<uint32_t>(value.value.integer);
        } else {
            typesValid = false; // absent too: every revision hashes or checks P
        }
    }

private:
    void text(const char* key, PdfObjectKind kind, std::string& out)
    {
        PdfObject value;
        dictionary.lookup(key, value);
        if (value.kind == kind) {
            out = value.text();
        } else if (value.kind != PdfObjectKind::Null) {
            typesValid = false;
        }
    }

    const PdfDictionary& dictionary;
    bool& typesValid;
};

void readCryptFilters(const PdfDictionary& encrypt, EncryptionParameters& parameters)
{
    PdfObject filters;
    encrypt.lookup("CF", filters);
    if (filters.kind == PdfObjectKind::Null) {
        return;
    }
    if (filters.kind != PdfObjectKind::Dictionary) {
        parameters.typesValid = false;
        return;
    }
    for (const auto& item : filters.value.dictionary->sortedItems()) {
        PdfObject entry;
        filters.value.dictionary->lookup(item.first.c_str(), entry);
        if (entry.kind != PdfObjectKind::Dictionary) {
            parameters.typesValid = false;
            continue;
        }
        EncryptionParameters::CryptFilter filter;
        DictionaryReader reader(*entry.value.dictionary, parameters.typesValid);
        reader.name("CFM", filter.method);
        reader.integer("Length", filter.length);
        parameters.cryptFilters[item.first] = filter;
    }
}

} // namespace

EncryptionParameters EncryptionParameters::fromPdf(const PdfObject& encryptDictionary,
                                                   const PdfObject& id)
{
    EncryptionParameters parameters;
    if (encryptDictionary.kind != PdfObjectKind::Dictionary) {
        parameters.typesValid = false;
        return parameters;
    }
    const PdfDictionary& encrypt = *encryptDictionary.value.dictionary;
    DictionaryReader reader(encrypt, parameters.typesValid);
    reader.name("Filter", parameters.filter);
    reader.integer("V", parameters.v);
    reader.integer("R", parameters.r);
    reader.integer("Length", parameters.length);
    reader.string("O", parameters.o);
    reader.string("U", parameters.u);
    reader.string("OE", parameters.oe);
    reader.string("UE", parameters.ue);
    reader.string("Perms", parameters.perms);
    reader.permissions("P", parameters.p);
    reader.boolean("EncryptMetadata", parameters.encryptMetadata);
    reader.name("StmF", parameters.stmF);
    reader.name("StrF", parameters.strF);
    reader.name("EFF", parameters.eff);
    readCryptFilters(encrypt, parameters);

    // Files without an ID exist; their keys are computed with an empty one.
    if (id.kind == PdfObjectKind::Array && id.value.array->size() > 0) {
        PdfObject first;
        id.value.array->get(0, first);
        if (first.kind == PdfObjectKind::String) {
            parameters.firstId = first.text();
        }
    }
    return parameters;
}
