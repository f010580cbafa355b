#include "io/RenumberedCopy.h"

#include "TokenSyntax.h"
#include "io/MergeOutput.h"
#include "io/Renumbering.h"
#include "io/ParentLink.h"
#include "text/ObjectText.h"

#include <algorithm>
#include <string>

using namespace ObjectTextScanner;

namespace {
// A value's text put together in memory, as the output would write it.
struct TextSink
{
    std::string& text;

    void write(const char* bytes, size_t count) { text.append(bytes, count); }
    void write(const std::string& bytes) { text += bytes; }
    void writeText(const char* bytes) { text += bytes; }
    void writeNumber(int64_t value) { text += std::to_string(value); }
    void writeReference(int64_t number, int32_t generation)
    {
        TokenSyntax::appendReference(text, number, generation);
    }
};

// Writes bytes[from, size) with every reference mapped, the edits made and
// the parent link put in at parentAt (NotFound: none), to output: the
// MergeOutput, or a TextSink.
template <typename Output>
void writeEdited(const char* bytes, size_t from, size_t size,
                 const std::vector<Reference>& references, const Renumbering& numbering,
                 const TextEdits* edits, size_t parentAt, const ParentLink& parent,
                 Output& output)
{
    size_t cursor = from;
    // Writes up to pos, putting the parent link in where it falls.
    auto advanceTo = [&](size_t pos) {
        if (parentAt != NotFound && parentAt >= cursor && parentAt <= pos) {
            output.write(bytes + cursor, parentAt - cursor);
            cursor = parentAt;
            output.writeText("\r/Parent ");
            output.writeReference(parent.parent, parent.parentGeneration);
            parentAt = NotFound;
        }
        output.write(bytes + cursor, pos - cursor);
        cursor = pos;
    };
    size_t nextEdit = 0;
    size_t editCount = edits != nullptr ? edits->size() : 0;
    auto editsBefore = [&](size_t pos) {
        while (nextEdit < editCount && (*edits)[nextEdit].begin <= pos) {
            const TextEdit& edit = (*edits)[nextEdit++];
            if (edit.begin < cursor || edit.end > size) {
                continue; // overlaps what is written: not made
            }
            advanceTo(edit.begin);
            output.write(edit.replacement);
            cursor = edit.end;
        }
    };
    for (const Reference& reference : references) {
        editsBefore(reference.numberBegin);
        if (reference.numberBegin < cursor) {
            continue; // inside an edited range
        }
        advanceTo(reference.numberBegin);
        output.writeNumber(numbering.mapSecondNumber(reference.number));
        cursor = reference.numberEnd;
    }
    editsBefore(size);
    advanceTo(size);
}
} // namespace

void copyRenumbered(const ObjectText& text, int32_t n, const Renumbering& numbering,
                    const ParentLink& parent, MergeOutput& output, const TextEdits* edits)
{
    const char* bytes = text.bytes.data();
    output.place(n + numbering.shift(), text.header.generation);
    output.write(bytes, text.header.numberBegin);
    output.writeNumber(static_cast<int64_t>(text.header.number) + numbering.shift());

    size_t parentAt = NotFound;
    TextEdits withParent;
    if (n == parent.child && text.head.firstDictOpen != NotFound) {
        // A root that has a /Parent already (a page used as the root of its
        // tree, say) gets the new value in that entry: a second key would
        // leave the dictionary with both, and readers take either.
        DictionaryEntry existing;
        if (findEntry(text.data(), text.size(), text.head.firstDictOpen, "/Parent", existing)) {
            withParent = edits != nullptr ? *edits : TextEdits();
            // White space keeps the value apart from the bytes around it.
            std::string reference;
            TokenSyntax::appendReference(reference, parent.parent, parent.parentGeneration);
            TextEdit edit{existing.valueBegin, existing.valueEnd,
                          TokenSyntax::keptApart(text.data(), text.size(), existing.valueBegin,
                                                 existing.valueEnd, std::move(reference))};
            auto at = std::find_if(withParent.begin(), withParent.end(),
                                   [&](const TextEdit& other) { return other.begin >= edit.begin; });
            withParent.insert(at, std::move(edit));
            edits = &withParent;
        } else {
            parentAt = text.head.firstDictOpen + 2;
        }
    }
    // References, edits and the parent link all lie before the stream data.
    size_t editedEnd = text.hasDataInFile() ? text.dataInFile.dataAt : text.size();
    writeEdited(bytes, text.header.numberEnd, editedEnd, text.head.references, numbering, edits,
                parentAt, parent, output);
    if (text.hasDataInFile()) {
        output.writeObjectText(text, editedEnd);
    }
}

void writeRenumberedValue(std::string_view value, const Renumbering& numbering, MergeOutput& output,
                          const TextEdits* edits)
{
    Head head;
    const uint8_t* data = reinterpret_cast<const uint8_t*>(value.data());
    scanHead(data, value.size(), 0, head, true);
    writeEdited(value.data(), 0, value.size(), head.references, numbering, edits, NotFound,
                ParentLink(), output);
}

std::string renumberedValue(std::string_view value, const Renumbering& numbering,
                            const TextEdits* edits)
{
    Head head;
    const uint8_t* data = reinterpret_cast<const uint8_t*>(value.data());
    scanHead(data, value.size(), 0, head, true);
    std::string text;
    TextSink sink{text};
    writeEdited(value.data(), 0, value.size(), head.references, numbering, edits, NotFound,
                ParentLink(), sink);
    return text;
}

void writeValueFrom(InputSide side, std::string_view value, const Renumbering& numbering,
                    MergeOutput& output)
{
    if (side == InputSide::Second) {
        writeRenumberedValue(value, numbering, output);
    } else {
        output.write(value.data(), value.size());
    }
}
