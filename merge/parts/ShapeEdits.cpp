#include "parts/ShapeEdits.h"

#include "TokenSyntax.h"
#include "io/InputOverlay.h"

using namespace ObjectTextScanner;

void ShapeEdits::add(const PartValue& holder, TextEdit edit)
{
    edit.begin += holder.offset;
    edit.end += holder.offset;
    byObject[holder.object].push_back(std::move(edit));
}

void ShapeEdits::setEntry(const PartValue& dictionary, const char* key, const std::string& value)
{
    Value entry;
    if (findPartEntry(dictionary, key, entry)) {
        add(dictionary, TextEdit{entry.begin, entry.end,
                                 TokenSyntax::keptApart(dictionary.data(), dictionary.size(),
                                                        entry.begin, entry.end, value)});
    } else {
        insertEntries(dictionary, std::string(key) + " " + value);
    }
}

void ShapeEdits::removeEntry(const PartValue& dictionary, const char* key)
{
    if (!dictionary.isDictionary()) {
        return;
    }
    size_t pos = 2;
    Token name;
    Value value;
    while (nextEntry(dictionary.data(), dictionary.size(), pos, name, value)) {
        if (tokenIs(dictionary.data(), name, key)) {
            add(dictionary, TextEdit{name.begin, value.end, std::string()});
            return;
        }
    }
}

void ShapeEdits::insertEntries(const PartValue& dictionary, const std::string& entries)
{
    if (dictionary.isDictionary()) {
        add(dictionary, TextEdit{2, 2, "\r" + entries + "\r"});
    }
}

void ShapeEdits::removeElement(const PartValue& array, const Value& element)
{
    add(array, TextEdit{element.begin, element.end, std::string()});
}

void ShapeEdits::applyTo(InputOverlay& overlay) const
{
    for (const auto& object : byObject) {
        overlay.addEdits(object.first, object.second);
    }
}
