// SecondInputEdits: finding the uses of renamed names in one object's text.
//
// Format notes: a destination is used by name as the /Dest of a link
// annotation or an outline item, and as the /D of an action whose /S is
// /GoTo (a GoToR or GoToE action's /D names a place in another file and is
// left alone). The dictionaries may be the object itself or nested in it at
// any depth (an action in a link, the next action in /Next), and the /S may
// come after the /D, so a dictionary's /D is judged when it closes.
#include "parts/SecondInputEdits.h"

#include "parts/DefaultAppearance.h"

#include <vector>

using namespace ObjectTextScanner;

namespace {
// Dictionaries and arrays nested deeper than this are not looked into: no
// real object nests a use so deep, and a hostile one must not cost a frame
// per level.
constexpr size_t MaxScanDepth = 256;

// One dictionary or array open around the scan.
struct Frame
{
    bool dictionary = false;
    bool expectKey = true; // in a dictionary: the next token is a key
    Token key;             // the key whose value comes next
    bool goTo = false;     // /S /GoTo seen
    bool haveD = false;
    Value d; // the /D value
};
} // namespace

void SecondInputEdits::findUses(int32_t n, const uint8_t* text, size_t from, size_t end)
{
    std::vector<Frame> stack;
    // A dictionary or array closed: its parent dictionary's entry is complete.
    auto closeFrame = [&]() {
        Frame& frame = stack.back();
        if (frame.dictionary && frame.goTo && frame.haveD) {
            if (frame.d.isReference) {
                indirectNames.push_back(frame.d.reference.number);
            } else {
                renameDestination(n, text, frame.d);
            }
        }
        stack.pop_back();
        if (!stack.empty()) {
            stack.back().expectKey = true;
        }
    };
    size_t pos = from;
    Token token;
    for (;;) {
        size_t before = pos;
        if (!nextToken(text, end, pos, token, true)) {
            return;
        }
        Frame* top = stack.empty() ? nullptr : &stack.back();
        if (top != nullptr && top->dictionary && top->expectKey) {
            if (token.kind == TokenKind::DictClose) {
                closeFrame();
            } else if (token.kind == TokenKind::Name) {
                top->key = token;
                top->expectKey = false;
            }
            continue;
        }
        if (token.kind == TokenKind::DictOpen || token.kind == TokenKind::ArrayOpen) {
            if (stack.size() >= MaxScanDepth) {
                return;
            }
            Frame frame;
            frame.dictionary = token.kind == TokenKind::DictOpen;
            stack.push_back(frame);
            continue;
        }
        if (token.kind == TokenKind::DictClose || token.kind == TokenKind::ArrayClose) {
            if (top != nullptr) {
                closeFrame();
            }
            continue;
        }
        // A simple value, read again as a value so that "n g R" is one.
        pos = before;
        Value value;
        if (!nextValue(text, end, pos, value)) {
            return;
        }
        if (top == nullptr || !top->dictionary) {
            continue;
        }
        top->expectKey = true;
        if (tokenIs(text, top->key, "/Dest")) {
            if (value.isReference) {
                indirectNames.push_back(value.reference.number);
            } else {
                renameDestination(n, text, value);
            }
        } else if (tokenIs(text, top->key, "/D")) {
            top->haveD = true;
            top->d = value;
        } else if (tokenIs(text, top->key, "/S")) {
            Token type{value.kind, value.begin, value.end};
            top->goTo = value.kind == TokenKind::Name && tokenIs(text, type, "/GoTo");
        } else if (tokenIs(text, top->key, "/DA") && value.kind == TokenKind::String) {
            renameFonts(n, text, value);
        }
    }
}

void SecondInputEdits::renameDestination(int32_t n, const uint8_t* text, const Value& use)
{
    if (!destinations || !StringTokens::isNameOrString(use.kind)) {
        return;
    }
    std::string newName;
    if (!destinations(StringTokens::decode(text, use.begin, use.end), newName)) {
        return;
    }
    TextEdit edit{use.begin, use.end, std::string()};
    StringTokens::appendToken(edit.replacement, newName,
                              StringTokens::formOf(text, use.begin, use.kind));
    add(n, edit);
}

void SecondInputEdits::renameFonts(int32_t n, const uint8_t* text, const Value& appearance)
{
    if (!fonts) {
        return;
    }
    std::string renamed;
    if (!DefaultAppearance::renameFonts(
            StringTokens::decode(text, appearance.begin, appearance.end), fonts, renamed)) {
        return;
    }
    TextEdit edit{appearance.begin, appearance.end, std::string()};
    StringTokens::appendToken(edit.replacement, renamed,
                              StringTokens::formOf(text, appearance.begin, appearance.kind));
    add(n, edit);
}
