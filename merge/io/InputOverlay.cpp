#include "io/InputOverlay.h"

#include <algorithm>

int32_t InputOverlay::addObjects(int32_t count)
{
    int32_t first = ownCount + addedCount;
    addedCount += count;
    return first;
}

void InputOverlay::setValue(int32_t n, int32_t generation, const std::string& value)
{
    setText(n, std::to_string(n) + " " + std::to_string(generation) + " obj\n" + value +
                   "\nendobj\n");
}

void InputOverlay::setText(int32_t n, std::string text)
{
    edits.erase(n);
    if (n < ownCount) {
        leftOut[n] = false;
    }
    texts[n] = std::move(text);
}

void InputOverlay::addEdits(int32_t n, const TextEdits& more)
{
    if (more.empty()) {
        return;
    }
    TextEdits& list = edits[n];
    list.insert(list.end(), more.begin(), more.end());
    std::stable_sort(list.begin(), list.end(),
                     textOrder);
}

void InputOverlay::leaveOut(int32_t n)
{
    if (n > 0 && n < ownCount) {
        leftOut[n] = true;
        texts.erase(n);
        edits.erase(n);
    }
}

InputOverlay::Kind InputOverlay::kindOf(int32_t n) const
{
    if (n > 0 && n < ownCount && leftOut[n]) {
        return Kind::LeftOut;
    }
    if (texts.count(n) != 0) {
        return Kind::Replaced;
    }
    if (edits.count(n) != 0) {
        return Kind::Edited;
    }
    return isAdded(n) ? Kind::LeftOut : Kind::AsInFile;
}

bool InputOverlay::positionInFile(int32_t n, size_t position, size_t& inFile) const
{
    int64_t shift = 0; // of the text as it reads against the file's, so far
    size_t cursor = 0;
    for (const TextEdit& edit : edits.at(n)) {
        if (edit.begin < cursor) {
            continue; // left out, as editedText leaves it out
        }
        int64_t shown = static_cast<int64_t>(edit.begin) + shift;
        if (static_cast<int64_t>(position) < shown) {
            break;
        }
        if (static_cast<int64_t>(position) < shown + static_cast<int64_t>(edit.replacement.size())) {
            return false;
        }
        shift += static_cast<int64_t>(edit.replacement.size()) -
                 static_cast<int64_t>(edit.end - edit.begin);
        cursor = edit.end;
    }
    inFile = static_cast<size_t>(static_cast<int64_t>(position) - shift);
    return true;
}

void InputOverlay::compact(const std::vector<bool>& kept)
{
    fileNumbers.assign(1, 0);
    shownNumbers.assign(static_cast<size_t>(count()), 0);
    for (int32_t n = 1; n < count(); ++n) {
        if (isAdded(n) || (static_cast<size_t>(n) < kept.size() && kept[n])) {
            shownNumbers[n] = static_cast<int32_t>(fileNumbers.size());
            fileNumbers.push_back(n);
        }
    }
}
