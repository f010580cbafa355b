// AcroFormJoin: the joined form's entries other than its fields: the
// default resources, appearance and alignment, and the form-wide flags.
#include "parts/AcroFormJoin.h"

#include "parts/DefaultAppearance.h"
#include "text/StringTokens.h"

#include <charconv>
#include <unordered_set>

using namespace ObjectTextScanner;

namespace {
std::string_view spanText(const PartValue& holder, const Value& span)
{
    return std::string_view(holder.text).substr(span.begin, span.end - span.begin);
}

std::string_view tokenText(const PartValue& holder, const Token& token)
{
    return std::string_view(holder.text).substr(token.begin, token.end - token.begin);
}

std::string keyName(const PartValue& holder, const Token& key)
{
    return StringTokens::decode(holder.data(), key.begin, key.end);
}

// The entry whose key is the name given as bytes (keys may be written with
// escapes, so they are compared decoded).
bool findNamedEntry(const PartValue& dictionary, const std::string& name, Value& found)
{
    bool seen = false;
    forEachEntry(dictionary, [&](const Token& key, const Value& value) {
        if (!seen && keyName(dictionary, key) == name) {
            found = value;
            seen = true;
        }
    });
    return seen;
}

std::unordered_set<std::string> keyNames(const PartValue& dictionary)
{
    std::unordered_set<std::string> names;
    forEachEntry(dictionary,
                 [&](const Token& key, const Value&) { names.insert(keyName(dictionary, key)); });
    return names;
}

// Entries of the form that the join writes itself; the first input's other
// entries are copied, the second's left out.
const char* const JoinedEntries[] = {"/Fields",          "/DR",       "/DA", "/Q",
                                     "/NeedAppearances", "/SigFlags", "/CO", "/XFA"};

bool isJoinedEntry(const PartValue& holder, const Token& key)
{
    for (const char* name : JoinedEntries) {
        if (tokenIs(holder.data(), key, name)) {
            return true;
        }
    }
    return false;
}

bool isTrue(PartReader& reader, const PartValue& form, const char* key)
{
    PartValue value;
    return form.isDictionary() && reader.lookup(form, key, value) && value.text == "true";
}

bool readFlags(PartReader& reader, const PartValue& form, int64_t& flags)
{
    PartValue value;
    if (!form.isDictionary() || !reader.lookup(form, "/SigFlags", value)) {
        return false;
    }
    int64_t read = 0;
    const char* end = value.text.data() + value.size();
    std::from_chars_result parsed = std::from_chars(value.text.data(), end, read);
    if (parsed.ec != std::errc() || parsed.ptr != end) {
        return false;
    }
    flags |= read;
    return true;
}
} // namespace

// Fonts of one name serve a default appearance alike when they name the
// same font program: the same /BaseFont and /Subtype.
bool AcroFormJoin::sameFont(PartReader& first, const PartValue& fonts1, const Value& font1,
                            PartReader& second, const PartValue& fonts2, const Value& font2)
{
    PartValue dictionary1, dictionary2, value1, value2;
    if (!first.resolve(fonts1, font1, dictionary1) || !second.resolve(fonts2, font2, dictionary2) ||
        !dictionary1.isDictionary() || !dictionary2.isDictionary()) {
        return false;
    }
    for (const char* key : {"/BaseFont", "/Subtype"}) {
        bool has1 = first.lookup(dictionary1, key, value1);
        bool has2 = second.lookup(dictionary2, key, value2);
        if (has1 != has2 || (has1 && value1.decoded() != value2.decoded())) {
            return false;
        }
    }
    return true;
}

// Format notes: /DR is a resource dictionary (/Font, /Encoding, /XObject,
// ...). Both inputs' are joined category by category; of two resources of
// one name the first input's is kept, except fonts that differ, where the
// second's gets a new name (and the /DA texts that use it follow).
void AcroFormJoin::joinResources(PartReader& first, PartReader& second)
{
    const Form& form1 = forms[0];
    const Form& form2 = forms[1];
    Value entry1, entry2;
    PartValue resources1, resources2;
    bool has1 = findPartEntry(form1.dictionary, "/DR", entry1) &&
                first.resolve(form1.dictionary, entry1, resources1) && resources1.isDictionary();
    bool has2 = findPartEntry(form2.dictionary, "/DR", entry2) &&
                second.resolve(form2.dictionary, entry2, resources2) && resources2.isDictionary();
    if (!has1 && !has2) {
        return;
    }
    joined.append("\n/DR ");
    if (!has2) {
        joined.append(spanText(form1.dictionary, entry1));
        return;
    }
    if (!has1) {
        joined.appendFrom(InputSide::Second, spanText(form2.dictionary, entry2));
        return;
    }
    joined.append("<<");
    forEachEntry(resources1, [&](const Token& key, const Value& value1) {
        std::string category = keyName(resources1, key);
        joined.append("\n");
        joined.append(tokenText(resources1, key));
        joined.append(" ");
        PartValue names1, names2;
        Value value2;
        if (!findNamedEntry(resources2, category, value2) ||
            !first.resolve(resources1, value1, names1) || !names1.isDictionary() ||
            !second.resolve(resources2, value2, names2) || !names2.isDictionary()) {
            joined.append(spanText(resources1, value1));
            return;
        }
        std::unordered_set<std::string> names1Used = keyNames(names1);
        std::unordered_set<std::string> used = names1Used;
        std::unordered_set<std::string> names2Used = keyNames(names2);
        used.insert(names2Used.begin(), names2Used.end());
        joined.append("<<");
        forEachEntry(names1, [&](const Token& name, const Value& resource) {
            joined.append(" ");
            joined.append(tokenText(names1, name));
            joined.append(" ");
            joined.append(spanText(names1, resource));
        });
        forEachEntry(names2, [&](const Token& name, const Value& resource) {
            std::string decoded = keyName(names2, name);
            std::string written(tokenText(names2, name));
            Value resource1;
            if (findNamedEntry(names1, decoded, resource1)) {
                if (category != "Font" ||
                    sameFont(first, names1, resource1, second, names2, resource)) {
                    return; // the first input's of this name serves both
                }
                std::string newName = StringTokens::freshName(
                    decoded, [&used](const std::string& c) { return used.count(c) != 0; });
                used.insert(newName);
                fontRenames[decoded] = newName;
                written.clear();
                StringTokens::appendToken(written, newName, StringTokens::TokenForm::Name);
            }
            joined.append(" ");
            joined.append(written);
            joined.append(" ");
            joined.appendFrom(InputSide::Second, spanText(names2, resource));
        });
        joined.append(" >>");
    });
    std::unordered_set<std::string> categories1 = keyNames(resources1);
    forEachEntry(resources2, [&](const Token& key, const Value& value2) {
        if (categories1.count(keyName(resources2, key)) != 0) {
            return;
        }
        joined.append("\n");
        joined.append(tokenText(resources2, key));
        joined.append(" ");
        joined.appendFrom(InputSide::Second, spanText(resources2, value2));
    });
    joined.append("\n>>");
}

// The second input's /DA, used where the first input's form has none, with
// its renamed fonts.
void AcroFormJoin::appendSecondAppearance(PartReader& second, const Value& appearance)
{
    PartValue value;
    if (!second.resolve(forms[1].dictionary, appearance, value) ||
        value.kind != TokenKind::String) {
        return;
    }
    std::string bytes = value.decoded();
    std::string renamed;
    if (DefaultAppearance::renameFonts(
            bytes,
            [this](std::string_view name, std::string& newName) {
                return renamedFont(name, newName);
            },
            renamed)) {
        bytes = renamed;
    }
    std::string token;
    StringTokens::appendToken(token, bytes, StringTokens::formOf(value.data(), 0, value.kind));
    joined.append("\n/DA ");
    joined.append(token);
}

void AcroFormJoin::appendFormEntries(PartReader& first, PartReader& second)
{
    const Form& form1 = forms[0];
    const Form& form2 = forms[1];
    Value entry;
    if (findPartEntry(form1.dictionary, "/DA", entry)) {
        joined.append("\n/DA ");
        joined.append(spanText(form1.dictionary, entry));
    } else if (findPartEntry(form2.dictionary, "/DA", entry)) {
        appendSecondAppearance(second, entry);
    }
    if (findPartEntry(form1.dictionary, "/Q", entry)) {
        joined.append("\n/Q ");
        joined.append(spanText(form1.dictionary, entry));
    } else if (findPartEntry(form2.dictionary, "/Q", entry)) {
        joined.append("\n/Q ");
        joined.appendFrom(InputSide::Second, spanText(form2.dictionary, entry));
    }
    if (isTrue(first, form1.dictionary, "/NeedAppearances") ||
        isTrue(second, form2.dictionary, "/NeedAppearances")) {
        joined.append("\n/NeedAppearances true");
    }
    int64_t flags = 0;
    bool hasFlags = readFlags(first, form1.dictionary, flags);
    hasFlags = readFlags(second, form2.dictionary, flags) || hasFlags;
    if (hasFlags) {
        joined.append("\n/SigFlags " + std::to_string(flags));
    }
    PartValue order1, order2;
    bool hasOrder1 = first.lookup(form1.dictionary, "/CO", order1) && order1.isArray();
    bool hasOrder2 = second.lookup(form2.dictionary, "/CO", order2) && order2.isArray();
    if (hasOrder1 || hasOrder2) {
        joined.append("\n/CO [");
        forEachElement(order1, [&](const Value& field) {
            joined.append(" ");
            joined.append(spanText(order1, field));
        });
        forEachElement(order2, [&](const Value& field) {
            joined.append(" ");
            joined.appendFrom(InputSide::Second, spanText(order2, field));
        });
        joined.append(" ]");
    }
    forEachEntry(form1.dictionary, [&](const Token& key, const Value& value) {
        if (isJoinedEntry(form1.dictionary, key)) {
            return;
        }
        joined.append("\n");
        joined.append(tokenText(form1.dictionary, key));
        joined.append(" ");
        joined.append(spanText(form1.dictionary, value));
    });
}
