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

// The value a text of the joined form so far gives, followed through a
// reference; its references are those of the output so far, which first
// reads.
bool resolveKept(PartReader& first, const JoinedText& text, PartValue& value)
{
    PartValue holder;
    holder.text = text.keptText();
    size_t pos = 0;
    Value span;
    return nextValue(holder.data(), holder.size(), pos, span) &&
           first.resolve(holder, span, value);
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

void appendOrder(JoinedText& order, InputSide side, PartReader& reader, const PartValue& form)
{
    PartValue elements;
    if (!reader.lookup(form, "/CO", elements) || !elements.isArray()) {
        return;
    }
    forEachElement(elements, [&](const Value& field) {
        order.append(" ");
        order.appendFrom(side, spanText(elements, field));
    });
}
} // namespace

// The first input's entries: its /DR as written, its /DA and /Q, its flags
// and calculation order, and the entries the join does not make.
void AcroFormJoin::takeFirstEntries(PartReader& first)
{
    const PartValue& form = forms[0].dictionary;
    Value entry;
    PartValue resources;
    if (findPartEntry(form, "/DR", entry) && first.resolve(form, entry, resources) &&
        resources.isDictionary()) {
        joined.state.hasResources = true;
        joined.resources.append(spanText(form, entry));
    }
    if (findPartEntry(form, "/DA", entry)) {
        joined.state.hasAppearance = true;
        joined.appearance.append(spanText(form, entry));
    }
    if (findPartEntry(form, "/Q", entry)) {
        joined.state.hasAlignment = true;
        joined.alignment.append(spanText(form, entry));
    }
    joined.state.needAppearances = isTrue(first, form, "/NeedAppearances");
    joined.state.hasFlags = readFlags(first, form, joined.state.flags);
    PartValue order;
    joined.state.hasOrder = first.lookup(form, "/CO", order) && order.isArray();
    appendOrder(joined.order, InputSide::First, first, form);
    forEachEntry(form, [&](const Token& key, const Value& value) {
        if (isJoinedEntry(form, key)) {
            return;
        }
        joined.otherEntries.append("\n");
        joined.otherEntries.append(tokenText(form, key));
        joined.otherEntries.append(" ");
        joined.otherEntries.append(spanText(form, value));
    });
}

// Fonts of one name serve a default appearance alike when they name the
// same font program: the same /BaseFont and /Subtype.
bool AcroFormJoin::sameFont(PartReader& first, const JoinedText& font1, PartReader& second,
                            const PartValue& fonts2, const Value& font2)
{
    PartValue dictionary1, dictionary2, value1, value2;
    if (!resolveKept(first, font1, dictionary1) || !second.resolve(fonts2, font2, dictionary2) ||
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

// The joined /DR as categories: the one input's value it held resolved,
// each category kept as written until both inputs have it. False when it
// cannot be read (it is then kept whole).
bool AcroFormJoin::splitResources(PartReader& first)
{
    PartValue resources;
    if (!resolveKept(first, joined.resources, resources) || !resources.isDictionary()) {
        return false;
    }
    forEachEntry(resources, [&](const Token& key, const Value& value) {
        Category category;
        category.key = std::string(tokenText(resources, key));
        category.name = keyName(resources, key);
        category.value.append(spanText(resources, value));
        joined.categories.push_back(std::move(category));
    });
    joined.keptCategories = joined.categories.size();
    joined.wholeResources = false;
    joined.resources = JoinedText();
    return true;
}

// A category both inputs have: its resources, the second's after the
// first's; of two of one name the first's is kept, except fonts that
// differ, where the second's gets a new name.
void AcroFormJoin::joinCategory(PartReader& first, Category& category, PartReader& second,
                                const PartValue& names2)
{
    if (category.whole) {
        PartValue names1;
        if (!resolveKept(first, category.value, names1) || !names1.isDictionary()) {
            return;
        }
        forEachEntry(names1, [&](const Token& name, const Value& resource) {
            Resource kept{std::string(tokenText(names1, name)), keyName(names1, name), JoinedText()};
            kept.value.append(spanText(names1, resource));
            category.names.insert(kept.name);
            category.resources.push_back(std::move(kept));
        });
        category.whole = false;
        category.value = JoinedText();
        category.keptResources = category.resources.size();
    }
    std::unordered_set<std::string> used = category.names;
    forEachEntry(names2,
                 [&](const Token& name, const Value&) { used.insert(keyName(names2, name)); });
    size_t firstCount = category.resources.size();
    forEachEntry(names2, [&](const Token& name, const Value& resource) {
        std::string decoded = keyName(names2, name);
        std::string written(tokenText(names2, name));
        const Resource* same = nullptr;
        for (size_t i = 0; i < firstCount && category.names.count(decoded) != 0; ++i) {
            if (category.resources[i].name == decoded) {
                same = &category.resources[i];
                break;
            }
        }
        if (same != nullptr) {
            if (category.name != "Font" || sameFont(first, same->value, second, names2, resource)) {
                return; // the first input's of this name serves both
            }
            std::string newName = StringTokens::freshName(
                decoded, [&used](const std::string& c) { return used.count(c) != 0; });
            used.insert(newName);
            fontRenames[decoded] = newName;
            written.clear();
            StringTokens::appendToken(written, newName, StringTokens::TokenForm::Name);
            decoded = newName;
        }
        Resource added{written, decoded, JoinedText()};
        added.value.appendFrom(InputSide::Second, spanText(names2, resource));
        category.resources.push_back(std::move(added));
    });
    for (size_t i = firstCount; i < category.resources.size(); ++i) {
        category.names.insert(category.resources[i].name);
    }
}

// Format notes: /DR is a resource dictionary (/Font, /Encoding, /XObject,
// ...). Both inputs' are joined category by category; of two resources of
// one name the first input's is kept, except fonts that differ, where the
// second's gets a new name (and the /DA texts that use it follow).
void AcroFormJoin::joinResources(PartReader& first, PartReader& second)
{
    const Form& form2 = forms[1];
    Value entry2;
    PartValue resources2;
    if (!findPartEntry(form2.dictionary, "/DR", entry2) ||
        !second.resolve(form2.dictionary, entry2, resources2) || !resources2.isDictionary()) {
        return;
    }
    if (!joined.state.hasResources) {
        joined.state.hasResources = true;
        joined.resources.appendFrom(InputSide::Second, spanText(form2.dictionary, entry2));
        return;
    }
    if (joined.wholeResources && !splitResources(first)) {
        return;
    }
    std::unordered_set<std::string> categories1;
    for (Category& category : joined.categories) {
        categories1.insert(category.name);
        Value value2;
        PartValue names2;
        if (findNamedEntry(resources2, category.name, value2) &&
            second.resolve(resources2, value2, names2) && names2.isDictionary()) {
            joinCategory(first, category, second, names2);
        }
    }
    forEachEntry(resources2, [&](const Token& key, const Value& value2) {
        std::string name = keyName(resources2, key);
        if (categories1.count(name) != 0) {
            return;
        }
        Category category;
        category.key = std::string(tokenText(resources2, key));
        category.name = name;
        category.value.appendFrom(InputSide::Second, spanText(resources2, value2));
        joined.categories.push_back(std::move(category));
    });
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
    joined.state.hasAppearance = true;
    joined.appearance.append(token);
}

void AcroFormJoin::joinSecondEntries(PartReader& second)
{
    const PartValue& form = forms[1].dictionary;
    Value entry;
    if (!joined.state.hasAppearance && findPartEntry(form, "/DA", entry)) {
        appendSecondAppearance(second, entry);
    }
    if (!joined.state.hasAlignment && findPartEntry(form, "/Q", entry)) {
        joined.state.hasAlignment = true;
        joined.alignment.appendFrom(InputSide::Second, spanText(form, entry));
    }
    joined.state.needAppearances = joined.state.needAppearances || isTrue(second, form, "/NeedAppearances");
    joined.state.hasFlags = readFlags(second, form, joined.state.flags) || joined.state.hasFlags;
    PartValue order;
    joined.state.hasOrder = (second.lookup(form, "/CO", order) && order.isArray()) || joined.state.hasOrder;
    appendOrder(joined.order, InputSide::Second, second, form);
}

// The joined form's text, laid out as its parts were joined.
JoinedText AcroFormJoin::formText() const
{
    JoinedText text;
    text.append("<<\n/Fields [");
    text.append(joined.fields);
    text.append(" ]");
    if (joined.state.hasResources) {
        text.append("\n/DR ");
        if (joined.wholeResources) {
            text.append(joined.resources);
        } else {
            text.append("<<");
            for (const Category& category : joined.categories) {
                text.append("\n" + category.key + " ");
                if (category.whole) {
                    text.append(category.value);
                    continue;
                }
                text.append("<<");
                for (const Resource& resource : category.resources) {
                    text.append(" " + resource.written + " ");
                    text.append(resource.value);
                }
                text.append(" >>");
            }
            text.append("\n>>");
        }
    }
    if (joined.state.hasAppearance) {
        text.append("\n/DA ");
        text.append(joined.appearance);
    }
    if (joined.state.hasAlignment) {
        text.append("\n/Q ");
        text.append(joined.alignment);
    }
    if (joined.state.needAppearances) {
        text.append("\n/NeedAppearances true");
    }
    if (joined.state.hasFlags) {
        text.append("\n/SigFlags " + std::to_string(joined.state.flags));
    }
    if (joined.state.hasOrder) {
        text.append("\n/CO [");
        text.append(joined.order);
        text.append(" ]");
    }
    text.append(joined.otherEntries);
    text.append("\n>>");
    return text;
}
