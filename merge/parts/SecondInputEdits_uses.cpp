// SecondInputEdits: finding the uses of renamed names, and the parent tree
// keys, in one object's text.
//
// Format notes: a destination is used by name as the /Dest of a link
// annotation or an outline item, and as the /D of an action whose /S is
// /GoTo (a GoToR or GoToE action's /D names a place in another file and is
// left alone). The dictionaries may be the object itself or nested in it at
// any depth (an action in a link, the next action in /Next, an annotation
// written inside a page's /Annots), and the /S may come after the /D, so a
// dictionary's /D is judged when it closes. So is a structure element: a
// dictionary with a role (/S, a name) and a parent (/P, a reference) that
// is no annotation (/Subtype) and no other /Type than /StructElem; its /S is
// renamed only when it has no /NS (a role of a namespace is that
// namespace's own). Table cells name their header cells' IDs in the
// /Headers array of an attribute dictionary.
#include "parts/SecondInputEdits.h"

#include "parts/DefaultAppearance.h"

#include <cstdint>
#include <vector>

using namespace ObjectTextScanner;

namespace {
// Dictionaries and arrays nested deeper than this are not looked into: no
// real object nests a use so deep, and a hostile one must not cost a frame
// per level.
constexpr size_t MaxScanDepth = 256;
// Parent tree keys are integers of 32 bits, as every integer in a file.
constexpr int64_t LargestKey = INT32_MAX;

// What an array holds that the scan edits.
enum class ArrayUse
{
    None,
    Headers, // IDs of header cells
    Classes, // an element's class names (with revision numbers)
};

} // namespace

// One dictionary or array open around the scan.
struct SecondInputEdits::UseFrame
{
    bool dictionary = false;
    bool expectKey = true; // in a dictionary: the next token is a key
    Token key;             // the key whose value comes next
    bool goTo = false;     // /S /GoTo seen
    bool haveD = false;
    Value d; // the /D value
    // What tells a structure element, and the edits made if it is one.
    bool haveRole = false;
    Value role;
    bool haveParent = false;
    bool notElement = false;
    bool inNamespace = false;
    TextEdits elementEdits;
    ArrayUse use = ArrayUse::None; // of an array
};

namespace {
// Whether the key of the frame's entry under way is key.
template <typename Frame> bool keyIs(const uint8_t* text, const Frame& frame, const char* key)
{
    return tokenIs(text, frame.key, key);
}
} // namespace

// A dictionary or array closed: its parent dictionary's entry is complete.
void SecondInputEdits::closeUseFrame(int32_t n, const uint8_t* text, std::vector<UseFrame>& stack)
{
    UseFrame& frame = stack.back();
    if (frame.dictionary && frame.goTo && frame.haveD) {
        if (frame.d.isReference) {
            indirectNames.push_back(frame.d.reference.number);
        } else {
            renameDestination(n, text, frame.d);
        }
    }
    if (frame.dictionary && frame.haveRole && frame.haveParent && !frame.notElement) {
        TextEdit edit;
        if (!frame.inNamespace && renamedToken(roles, text, frame.role, edit)) {
            add(n, edit);
        }
        for (const TextEdit& made : frame.elementEdits) {
            add(n, made);
        }
    }
    stack.pop_back();
    if (!stack.empty()) {
        stack.back().expectKey = true;
    }
}

// A simple value inside the innermost open dictionary or array.
void SecondInputEdits::noteUseValue(int32_t n, const uint8_t* text, std::vector<UseFrame>& stack,
                                    const Value& value)
{
    UseFrame* top = &stack.back();
    TextEdit edit;
    if (!top->dictionary) {
        if (top->use == ArrayUse::Headers && renamedToken(ids, text, value, edit)) {
            add(n, edit);
        } else if (top->use == ArrayUse::Classes && stack.size() >= 2 &&
                   renamedToken(classes, text, value, edit)) {
            stack[stack.size() - 2].elementEdits.push_back(edit);
        }
        return;
    }
    top->expectKey = true;
    if (keyIs(text, *top, "/Dest")) {
        if (value.isReference) {
            indirectNames.push_back(value.reference.number);
        } else {
            renameDestination(n, text, value);
        }
    } else if (keyIs(text, *top, "/D")) {
        top->haveD = true;
        top->d = value;
    } else if (keyIs(text, *top, "/S")) {
        Token type{value.kind, value.begin, value.end};
        top->goTo = value.kind == TokenKind::Name && tokenIs(text, type, "/GoTo");
        top->haveRole = value.kind == TokenKind::Name;
        top->role = value;
    } else if (keyIs(text, *top, "/DA") && value.kind == TokenKind::String) {
        renameFonts(n, text, value);
    } else if (keyIs(text, *top, "/StructParents") || keyIs(text, *top, "/StructParent")) {
        editStructParent(n, text, top->key.begin, value);
    } else if (keyIs(text, *top, "/P")) {
        top->haveParent = value.isReference;
    } else if (keyIs(text, *top, "/Type")) {
        Token type{value.kind, value.begin, value.end};
        top->notElement = top->notElement || !tokenIs(text, type, "/StructElem");
    } else if (keyIs(text, *top, "/Subtype")) {
        top->notElement = true;
    } else if (keyIs(text, *top, "/NS")) {
        top->inNamespace = true;
    } else if ((keyIs(text, *top, "/C") && renamedToken(classes, text, value, edit)) ||
               (keyIs(text, *top, "/ID") && renamedToken(ids, text, value, edit))) {
        top->elementEdits.push_back(edit);
    }
}

void SecondInputEdits::findUses(int32_t n, const uint8_t* text, size_t from, size_t end)
{
    std::vector<UseFrame> stack;
    size_t pos = from;
    Token token;
    for (;;) {
        size_t before = pos;
        if (!nextToken(text, end, pos, token, true)) {
            return;
        }
        UseFrame* top = stack.empty() ? nullptr : &stack.back();
        if (top != nullptr && top->dictionary && top->expectKey) {
            if (token.kind == TokenKind::DictClose) {
                closeUseFrame(n, text, stack);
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
            UseFrame frame;
            frame.dictionary = token.kind == TokenKind::DictOpen;
            if (!frame.dictionary && top != nullptr && top->dictionary) {
                frame.use = keyIs(text, *top, "/Headers") ? ArrayUse::Headers
                            : keyIs(text, *top, "/C")     ? ArrayUse::Classes
                                                          : ArrayUse::None;
            }
            stack.push_back(frame);
            continue;
        }
        if (token.kind == TokenKind::DictClose || token.kind == TokenKind::ArrayClose) {
            if (top != nullptr) {
                closeUseFrame(n, text, stack);
            }
            continue;
        }
        // A simple value, read again as a value so that "n g R" is one.
        pos = before;
        Value value;
        if (!nextValue(text, end, pos, value)) {
            return;
        }
        if (top != nullptr) {
            noteUseValue(n, text, stack, value);
        }
    }
}

// The edit that writes use (a name or string) renamed, in the form it had;
// false when lookup keeps its name.
bool SecondInputEdits::renamedToken(const StringTokens::NameLookup& lookup, const uint8_t* text,
                                    const Value& use, TextEdit& edit) const
{
    if (!lookup || !StringTokens::isNameOrString(use.kind)) {
        return false;
    }
    std::string newName;
    if (!lookup(StringTokens::decode(text, use.begin, use.end), newName)) {
        return false;
    }
    edit = TextEdit{use.begin, use.end, std::string()};
    StringTokens::appendToken(edit.replacement, newName,
                              StringTokens::formOf(text, use.begin, use.kind));
    return true;
}

void SecondInputEdits::renameDestination(int32_t n, const uint8_t* text, const Value& use)
{
    TextEdit edit;
    if (renamedToken(destinations, text, use, edit)) {
        add(n, edit);
    }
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

void SecondInputEdits::editStructParent(int32_t n, const uint8_t* text, size_t keyBegin,
                                        const Value& value)
{
    if (structParents == StructParents::Kept) {
        return;
    }
    if (value.isReference && structParents == StructParents::Shifted) {
        indirectKeys.push_back(IndirectKey{n, keyBegin, value});
        return;
    }
    int64_t key = -1;
    Token token{value.kind, value.begin, value.end};
    bool valid = !value.isReference && tokenUnsigned(text, token, key);
    editKey(n, keyBegin, value, key, valid);
}

// A key that is no parent tree key of the second input (negative, not an
// integer, or past the largest once shifted) could only come to name one of
// the first input's: it is removed, as every key is when the second input's
// tree is not joined.
void SecondInputEdits::editKey(int32_t n, size_t keyBegin, const Value& value, int64_t key,
                               bool valid)
{
    if (structParents == StructParents::Shifted && valid && key <= LargestKey - keyShift) {
        add(n, TextEdit{value.begin, value.end, std::to_string(key + keyShift)});
    } else {
        add(n, TextEdit{keyBegin, value.end, std::string()});
    }
}
