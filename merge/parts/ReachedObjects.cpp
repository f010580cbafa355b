#include "parts/ReachedObjects.h"

#include "io/InputOverlay.h"
#include "io/MergeInput.h"

#include <algorithm>
#include <vector>

using namespace ObjectTextScanner;

namespace {
// The end of a reference "n g R": one past its R.
size_t referenceEnd(const ObjectText& text, const Reference& reference)
{
    size_t pos = reference.generationEnd;
    Token token;
    if (nextToken(text.data(), text.size(), pos, token, true) &&
        tokenIs(text.data(), token, "R")) {
        return token.end;
    }
    return reference.generationEnd;
}
} // namespace

int64_t keepReachedObjects(MergeInput& input, InputOverlay& overlay,
                           const std::function<bool(int32_t n)>& leadsNowhere,
                           const ReachedVisitor& visit)
{
    int32_t count = input.count();
    std::vector<bool> reached(static_cast<size_t>(count));
    std::vector<int32_t> pending;
    for (int32_t n : {input.rootNumber(), input.infoNumber()}) {
        if (n > 0 && n < count && !reached[n]) {
            reached[n] = true;
            pending.push_back(n);
        }
    }
    int64_t cleared = 0;
    ObjectText text;
    while (!pending.empty()) {
        int32_t n = pending.back();
        pending.pop_back();
        if (!input.readObjectText(n, text, nullptr, StreamData::MayStayInFile)) {
            continue;
        }
        TextEdits nulls;
        for (const Reference& reference : text.head.references) {
            int32_t target = reference.number;
            if (target <= 0 || target >= count) {
                continue;
            }
            if (leadsNowhere(target)) {
                nulls.push_back(
                    TextEdit{reference.numberBegin, referenceEnd(text, reference), "null"});
            } else if (!reached[target]) {
                reached[target] = true;
                pending.push_back(target);
            }
        }
        cleared += static_cast<int64_t>(nulls.size());
        if (visit) {
            size_t made = nulls.size();
            visit(n, text, nulls);
            if (nulls.size() != made) {
                std::sort(nulls.begin(), nulls.end(), textOrder);
            }
        }
        if (nulls.empty()) {
            continue;
        }
        switch (overlay.kindOf(n)) {
        case InputOverlay::Kind::Replaced:
            overlay.setText(n, editedText(text.bytes, nulls));
            break;
        case InputOverlay::Kind::Edited:
            for (TextEdit& edit : nulls) {
                size_t begin = 0, last = 0;
                if (!overlay.positionInFile(n, edit.begin, begin) ||
                    !overlay.positionInFile(n, edit.end - 1, last)) {
                    edit.end = edit.begin = SIZE_MAX; // in text an edit put in: made so
                    continue;
                }
                edit.begin = begin;
                edit.end = last + 1;
            }
            nulls.erase(std::remove_if(nulls.begin(), nulls.end(),
                                       [](const TextEdit& e) { return e.begin == SIZE_MAX; }),
                        nulls.end());
            overlay.addEdits(n, nulls);
            break;
        default:
            overlay.addEdits(n, nulls);
            break;
        }
    }
    for (int32_t n = 1; n < overlay.tableCount(); ++n) {
        if (!reached[n]) {
            overlay.leaveOut(n);
        }
    }
    return cleared;
}
