// AcroFormJoin: reading both forms, renaming the second's clashing fields
// and writing the joined form.
#include "parts/AcroFormJoin.h"

#include "TokenSyntax.h"
#include "io/MergeInput.h"
#include "parts/SecondInputEdits.h"
#include "text/StringTokens.h"

#include <algorithm>
#include <deque>
#include <unordered_set>

using namespace ObjectTextScanner;

namespace {
// Kid fields written inside their parent's text, nested: as for name trees,
// each level is copied out of the one before.
constexpr size_t MaxDirectNesting = 32;

std::string_view spanText(const PartValue& holder, const Value& span)
{
    return std::string_view(holder.text).substr(span.begin, span.end - span.begin);
}
} // namespace

PartState AcroFormJoin::read(InputSide side, PartReader& reader, const PartValue& catalog)
{
    Form& form = forms[side == InputSide::Second ? 1 : 0];
    form = Form();
    Value entry;
    if (!findPartEntry(catalog, "/AcroForm", entry)) {
        return PartState::Absent;
    }
    if (!reader.resolve(catalog, entry, form.dictionary) || !form.dictionary.isDictionary()) {
        return PartState::Unreadable;
    }
    form.present = true;
    if (!reader.lookup(form.dictionary, "/Fields", form.fieldArray) || !form.fieldArray.isArray()) {
        return PartState::Read;
    }
    std::vector<bool> visited(static_cast<size_t>(reader.source().count()));
    forEachElement(form.fieldArray, [&](const Value& element) {
        Field field;
        field.element = element;
        if (reader.resolve(form.fieldArray, element, field.dictionary) &&
            field.dictionary.isDictionary()) {
            readFieldNames(reader, field, visited);
        }
        form.fields.push_back(std::move(field));
    });
    return PartState::Read;
}

// The names that start the fully qualified names under a top-level field:
// its /T, or, for a field without one, the /T of the first titled fields
// below it, found breadth first. visited bounds the walk of a field tree
// that loops: no field object is read twice in one form.
void AcroFormJoin::readFieldNames(PartReader& reader, Field& field, std::vector<bool>& visited)
{
    auto firstVisit = [&visited](int32_t n) {
        if (n <= 0 || static_cast<size_t>(n) >= visited.size() || visited[n]) {
            return false;
        }
        visited[n] = true;
        return true;
    };
    Value title;
    PartValue name;
    if (findPartEntry(field.dictionary, "/T", title) &&
        reader.resolve(field.dictionary, title, name) && StringTokens::isNameOrString(name.kind)) {
        field.titled = true;
        field.title = title;
        field.names.push_back(name.decoded());
        return;
    }
    if (field.element.isReference) {
        firstVisit(field.dictionary.object);
    }
    struct Pending
    {
        PartValue dictionary;
        size_t nesting;
    };
    std::deque<Pending> pending{Pending{field.dictionary, 0}};
    PartValue kids;
    while (!pending.empty()) {
        Pending node = std::move(pending.front());
        pending.pop_front();
        if (!reader.lookup(node.dictionary, "/Kids", kids) || !kids.isArray()) {
            continue;
        }
        forEachElement(kids, [&](const Value& kid) {
            if (kid.isReference ? !firstVisit(kid.reference.number)
                                : node.nesting >= MaxDirectNesting) {
                return;
            }
            Pending child{PartValue(), node.nesting + (kid.isReference ? 0 : 1)};
            if (!reader.resolve(kids, kid, child.dictionary) || !child.dictionary.isDictionary()) {
                return;
            }
            Value childTitle;
            if (findPartEntry(child.dictionary, "/T", childTitle) &&
                reader.resolve(child.dictionary, childTitle, name) &&
                StringTokens::isNameOrString(name.kind)) {
                field.names.push_back(name.decoded());
            } else {
                pending.push_back(std::move(child));
            }
        });
    }
}

void AcroFormJoin::renameFields(SecondInputEdits& edits)
{
    std::unordered_set<std::string> used = joined.fieldNames;
    for (const Field& field : forms[1].fields) {
        used.insert(field.names.begin(), field.names.end());
    }
    fieldRenames.clear();
    for (Field& field : forms[1].fields) {
        const std::string* clash = nullptr;
        for (const std::string& name : field.names) {
            if (joined.fieldNames.count(name) != 0) {
                clash = &name;
                break;
            }
        }
        if (clash == nullptr) {
            continue;
        }
        // The base is the field's own /T, or the first name under it that clashes.
        const std::string& base = field.titled ? field.names.front() : *clash;
        auto renamed = fieldRenames.find(base);
        if (renamed == fieldRenames.end()) {
            std::string newName = StringTokens::freshName(
                base, [&used](const std::string& candidate) { return used.count(candidate) != 0; });
            used.insert(newName);
            renamed = fieldRenames.emplace(base, newName).first;
        }
        TextEdit edit;
        if (field.titled) {
            edit.begin = field.title.begin;
            edit.end = field.title.end;
            if (field.title.kind == TokenKind::String) {
                StringTokens::appendToken(edit.replacement, renamed->second,
                                          StringTokens::formOf(field.dictionary.data(),
                                                               field.title.begin,
                                                               field.title.kind));
            } else {
                TokenSyntax::appendString(edit.replacement, renamed->second);
            }
        } else {
            edit.begin = edit.end = 2; // right after the "<<"
            edit.replacement = "\r/T ";
            TokenSyntax::appendString(edit.replacement, renamed->second);
        }
        // Every name under it now starts with the new one.
        field.names.assign(1, renamed->second);
        if (field.element.isReference) {
            edit.begin += field.dictionary.offset;
            edit.end += field.dictionary.offset;
            edits.add(field.dictionary.object, edit);
        } else {
            field.directEdits.push_back(edit);
        }
    }
}

// The first input's fields and entries, the joined form's start.
void AcroFormJoin::takeFirstForm(PartReader& first)
{
    joined.started = true;
    const Form& form = forms[0];
    for (const Field& field : form.fields) {
        joined.fields.append(" ");
        joined.fields.append(spanText(form.fieldArray, field.element));
        joined.fieldNames.insert(field.names.begin(), field.names.end());
    }
    takeFirstEntries(first);
    forms[0] = Form();
}

void AcroFormJoin::join(PartReader& first, PartReader& second, SecondInputEdits& edits)
{
    if (!joined.started) {
        takeFirstForm(first);
    }
    rememberBefore();
    renameFields(edits);
    const Form& form = forms[1];
    for (const Field& field : form.fields) {
        joined.fields.append(" ");
        std::string_view text = spanText(form.fieldArray, field.element);
        if (!field.directEdits.empty()) {
            joined.fields.appendEdited(text, field.directEdits);
        } else {
            joined.fields.appendFrom(InputSide::Second, text);
        }
        for (const std::string& name : field.names) {
            if (joined.fieldNames.insert(name).second) {
                before.addedNames.push_back(name);
            }
        }
    }
    fontRenames.clear();
    joinResources(first, second);
    joinSecondEntries(second);
}

bool AcroFormJoin::renamedFont(std::string_view name, std::string& newName) const
{
    auto found = fontRenames.find(std::string(name));
    if (found == fontRenames.end()) {
        return false;
    }
    newName = found->second;
    return true;
}

void AcroFormJoin::keepValues(const Renumbering& numbering)
{
    for (JoinedText* text : {&joined.fields, &joined.resources, &joined.appearance,
                             &joined.alignment, &joined.order}) {
        text->keepValues(numbering);
    }
    for (Category& category : joined.categories) {
        category.value.keepValues(numbering);
        for (size_t k = category.keptResources; k < category.resources.size(); ++k) {
            category.resources[k].value.keepValues(numbering);
        }
        category.keptResources = category.resources.size();
    }
    joined.keptCategories = joined.categories.size();
    forms[1] = Form();
}

void AcroFormJoin::rememberBefore()
{
    before = Before();
    before.state = joined.state;
}

void AcroFormJoin::dropPending()
{
    for (JoinedText* text : {&joined.fields, &joined.resources, &joined.appearance,
                             &joined.alignment, &joined.order}) {
        text->dropPending();
    }
    for (const std::string& name : before.addedNames) {
        joined.fieldNames.erase(name);
    }
    joined.state = before.state;
    // A /DR or category taken apart into its entries stays so: it says what
    // it said.
    joined.categories.resize(joined.keptCategories);
    for (Category& category : joined.categories) {
        category.value.dropPending();
        for (size_t k = category.keptResources; k < category.resources.size(); ++k) {
            category.names.erase(category.resources[k].name);
        }
        category.resources.resize(category.keptResources);
    }
    forms[1] = Form();
    fontRenames.clear();
}

void AcroFormJoin::write(int32_t number, const Renumbering& numbering, MergeOutput& output) const
{
    formText().writeObject(number, numbering, output);
}

bool AcroFormJoin::hasXfa() const
{
    for (const Form& form : forms) {
        Value xfa;
        if (form.present && findPartEntry(form.dictionary, "/XFA", xfa)) {
            return true;
        }
    }
    return false;
}
