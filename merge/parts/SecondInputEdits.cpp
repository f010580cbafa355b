#include "parts/SecondInputEdits.h"

#include "io/MergeInput.h"

#include <algorithm>

using namespace ObjectTextScanner;

void SecondInputEdits::add(int32_t n, const TextEdit& edit)
{
    TextEdits& list = edits[n];
    for (const TextEdit& made : list) {
        if (made.begin == edit.begin && made.end == edit.end) {
            return; // the same object met twice (listed twice in a form, say)
        }
    }
    list.push_back(edit);
}

const TextEdits* SecondInputEdits::editsOf(int32_t n) const
{
    auto found = edits.find(n);
    return found == edits.end() ? nullptr : &found->second;
}

void SecondInputEdits::watch(int32_t n, const ObjectText& text)
{
    if (!destinations && !fonts) {
        return;
    }
    size_t from = text.bodyStart();
    size_t end = text.head.streamBegin != NotFound   ? text.head.streamBegin
                 : text.head.endobjBegin != NotFound ? text.head.endobjBegin
                                                     : text.size();
    if (end <= from) {
        return;
    }
    // Most objects use no name: a look for the keys decides, before any lexing.
    std::string_view view(text.bytes.data() + from, end - from);
    bool mayUse = (destinations && (view.find("/Dest") != std::string_view::npos ||
                                    view.find("/GoTo") != std::string_view::npos)) ||
                  (fonts && view.find("/DA") != std::string_view::npos);
    if (mayUse) {
        findUses(n, text.data(), from, end);
    }
}

void SecondInputEdits::sweepDone(MergeInput& second)
{
    std::sort(indirectNames.begin(), indirectNames.end());
    indirectNames.erase(std::unique(indirectNames.begin(), indirectNames.end()),
                        indirectNames.end());
    ObjectText text;
    for (int32_t n : indirectNames) {
        if (!second.readObjectText(n, text)) {
            continue;
        }
        size_t pos = text.header.objEnd;
        Value value;
        if (nextValue(text.data(), text.size(), pos, value)) {
            renameDestination(n, text.data(), value);
        }
    }
    std::vector<int32_t>().swap(indirectNames);
    for (auto& entry : edits) {
        std::stable_sort(entry.second.begin(), entry.second.end(),
                         [](const TextEdit& a, const TextEdit& b) { return a.begin < b.begin; });
    }
}
