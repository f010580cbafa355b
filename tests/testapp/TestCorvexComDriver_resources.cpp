// The program's resources, read from its file: the dialog templates control by control, the icon
// in its language, the About entry's text and the version strings.
#include "DriverSupport.h"

#include <vector>

namespace driver {

namespace {

// One row per control, in the order the items have in the template: checkDialogTemplate pairs rows
// and items by index alone, so a swapped row fails even when both controls exist.
struct ExpectedControl
{
    int id; // -1: a static control without an id
    WORD classAtom;
    const char* text; // nullptr: the title is the resource ordinal titleOrdinal
    WORD titleOrdinal;
    short x, y, width, height;
    // Bits that must all be set; further bits in the item are ignored. Zero asks for nothing here,
    // though the check wants WS_VISIBLE on every control.
    DWORD requiredStyle;
};

struct ExpectedDialog
{
    int resourceId;
    // Compared for equality, unlike a control's style. DS_SETFONT is left out of the tables
    // because the check adds it.
    DWORD style;
    const char* caption;
    short width, height;
    const ExpectedControl* controls;
    size_t controlCount;
};

// The three atoms must stay consecutive: checkDialogTemplate loops from the first to the last and
// uses the distance from kButtonAtom as an index into its class names.
constexpr WORD kButtonAtom = 0x80;
constexpr WORD kEditAtom = 0x81;
constexpr WORD kStaticAtom = 0x82;

const ExpectedControl kMainDialogControls[] = {
    {1000, kButtonAtom, "Test Corvex", 0, 49, 66, 105, 24, 0},
    {-1, kStaticAtom, "File:", 0, 34, 17, 14, 8, 0},
    {1001, kEditAtom, "", 0, 51, 15, 195, 12, ES_AUTOHSCROLL},
    {1003, kButtonAtom, "Browse", 0, 254, 14, 50, 14, 0},
    {-1, kStaticAtom, "File2:", 0, 30, 36, 18, 8, 0},
    {1004, kEditAtom, "", 0, 51, 34, 195, 12, ES_AUTOHSCROLL},
    {1005, kButtonAtom, "Browse", 0, 253, 33, 50, 14, 0},
    {-1, kStaticAtom, "return NULL means split ok, otherwise will return error message", 0, 163, 68,
     130, 20, 0},
};

const ExpectedControl kAboutDialogControls[] = {
    {-1, kStaticAtom, nullptr, 128, 11, 17, 20, 20, SS_ICON},
    {-1, kStaticAtom, "TestCorvexCom Version 1.0", 0, 40, 10, 119, 8, 0},
    {IDOK, kButtonAtom, "OK", 0, 178, 7, 50, 14, BS_DEFPUSHBUTTON},
};

const ExpectedDialog kDialogs[] = {
    {102, WS_VISIBLE | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
     "TestCorvexCom", 327, 153, kMainDialogControls,
     sizeof(kMainDialogControls) / sizeof(kMainDialogControls[0])},
    {100, DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, "About TestCorvexCom", 235, 55,
     kAboutDialogControls, sizeof(kAboutDialogControls) / sizeof(kAboutDialogControls[0])},
};

// Reads a dialog template field that is either a 0xFFFF-prefixed ordinal or a UTF-16 string.
const WORD* readNameOrOrdinal(const WORD* at, std::string& text, WORD& ordinal)
{
    // Both outputs are reset so that nothing from the previous field remains. An empty field, a
    // single zero word, gives "" and 0.
    text.clear();
    ordinal = 0;
    if (*at == 0xFFFF) {
        ordinal = at[1];
        return at + 2;
    }
    // Units from 0x80 up become '?' instead of being cut to a byte; otherwise U+0141 would turn
    // into 0x41 and pass for 'A'.
    for (; *at != 0; ++at) {
        text += static_cast<char>(*at < 0x80 ? *at : '?');
    }
    return at + 1;
}

// Items start on 4-byte boundaries counted from the start of the template. Offset 50 becomes 53 &
// ~3 = 52, while 52 gives 55 & ~3 and stays 52.
const WORD* alignToDword(const WORD* at, const BYTE* base)
{
    const size_t offset = reinterpret_cast<const BYTE*>(at) - base;
    return reinterpret_cast<const WORD*>(base + ((offset + 3) & ~static_cast<size_t>(3)));
}

// Walks the template front to back. Names and titles vary in length, so a field's place is known
// only once the one before it has been read; no read may be dropped or reordered.
void checkDialogTemplate(HMODULE program, const ExpectedDialog& expected)
{
    HRSRC found = FindResourceA(program, MAKEINTRESOURCEA(expected.resourceId), RT_DIALOG);
    ok(found != nullptr, "dialog %d missing", expected.resourceId);
    if (found == nullptr) {
        return;
    }
    // The pointer leads into the loaded module and is not freed here; it holds only until
    // testResources calls FreeLibrary.
    const BYTE* base = static_cast<const BYTE*>(LockResource(LoadResource(program, found)));
    const DLGTEMPLATE* header = reinterpret_cast<const DLGTEMPLATE*>(base);
    // DS_SETFONT announces that a point size and a typeface name follow the caption, which the
    // reads further down rely on.
    ok(header->style == (expected.style | DS_SETFONT), "dialog %d style %#lx", expected.resourceId,
       header->style);
    ok(header->cx == expected.width && header->cy == expected.height, "dialog %d size %dx%d",
       expected.resourceId, header->cx, header->cy);
    ok(header->cdit == expected.controlCount, "dialog %d has %d controls", expected.resourceId,
       header->cdit);
    const WORD* at = reinterpret_cast<const WORD*>(base + sizeof(DLGTEMPLATE));
    std::string text;
    WORD ordinal = 0;
    // The menu and class values are overwritten by the next call; these reads serve to move the
    // pointer on to the caption.
    at = readNameOrOrdinal(at, text, ordinal); // menu
    at = readNameOrOrdinal(at, text, ordinal); // class
    at = readNameOrOrdinal(at, text, ordinal); // caption
    ok(text == expected.caption, "dialog %d caption \"%s\"", expected.resourceId, text.c_str());
    const WORD pointSize = *at++;
    at = readNameOrOrdinal(at, text, ordinal);
    ok(pointSize == 8 && text == "MS Sans Serif", "dialog %d font %d \"%s\"", expected.resourceId,
       pointSize, text.c_str());

    // Bounded by both counts, so a mismatch already reported above reads neither past the table
    // nor past the last item.
    for (size_t index = 0; index < expected.controlCount && index < header->cdit; ++index) {
        const ExpectedControl& control = expected.controls[index];
        at = alignToDword(at, base);
        const DLGITEMTEMPLATE* item = reinterpret_cast<const DLGITEMTEMPLATE*>(at);
        at = reinterpret_cast<const WORD*>(reinterpret_cast<const BYTE*>(at) +
                                           sizeof(DLGITEMTEMPLATE));
        std::string className;
        WORD classAtom = 0;
        at = readNameOrOrdinal(at, className, classAtom);
        // A class given by name is the same class as its predefined atom.
        const char* const namedClasses[] = {"Button", "Edit", "Static"};
        // When the class was stored as an atom, className is empty, matches none of the names, and
        // classAtom keeps the value just read.
        for (WORD atom = kButtonAtom; atom <= kStaticAtom; ++atom) {
            if (lstrcmpiA(className.c_str(), namedClasses[atom - kButtonAtom]) == 0) {
                classAtom = atom;
            }
        }
        WORD titleOrdinal = 0;
        at = readNameOrOrdinal(at, text, titleOrdinal);
        const WORD extraBytes = *at++;
        at = reinterpret_cast<const WORD*>(reinterpret_cast<const BYTE*>(at) + extraBytes);

        // The id field is an unsigned word, so a control without an id holds 0xFFFF; through short
        // it becomes -1, as written in the tables.
        const int id = static_cast<short>(item->id);
        ok(id == control.id && classAtom == control.classAtom,
           "dialog %d control %zu: id %d class %#x", expected.resourceId, index, id, classAtom);
        // Just one form of title is compared: the ordinal counts only where the table has no text,
        // as for the icon.
        ok(control.text != nullptr ? text == control.text : titleOrdinal == control.titleOrdinal,
           "dialog %d control %d: text \"%s\" (%u)", expected.resourceId, control.id, text.c_str(),
           titleOrdinal);
        ok(item->x == control.x && item->y == control.y && item->cx == control.width &&
               item->cy == control.height,
           "dialog %d control %d at %d,%d size %dx%d", expected.resourceId, control.id, item->x,
           item->y, item->cx, item->cy);
        ok((item->style & control.requiredStyle) == control.requiredStyle &&
               (item->style & WS_VISIBLE) != 0,
           "dialog %d control %d style %#lx", expected.resourceId, control.id, item->style);
    }
}

// Looks up one string under the first translation listed in the block. Failures come back as text
// in parentheses, which matches no expected value and shows in the caller's message.
std::string versionString(const std::vector<BYTE>& info, const char* name)
{
    struct Translation
    {
        WORD language;
        WORD codePage;
    }* translation = nullptr;
    UINT size = 0;
    if (!VerQueryValueA(info.data(), "\\VarFileInfo\\Translation",
                        reinterpret_cast<void**>(&translation), &size) ||
        size < sizeof(Translation)) {
        return "(no translation)";
    }
    char path[128];
    // The key is language and code page as four hex digits each, zero-padded: 0x0809 with 0x04b0
    // gives "080904b0". Without the padding the lookup would miss.
    std::snprintf(path, sizeof(path), "\\StringFileInfo\\%04x%04x\\%s", translation->language,
                  translation->codePage, name);
    char* value = nullptr;
    if (!VerQueryValueA(info.data(), path, reinterpret_cast<void**>(&value), &size) ||
        value == nullptr) {
        return "(missing)";
    }
    return value;
}

} // namespace

void testResources(const char* programPath)
{
    // Mapped as data, the program's resources can be read without running any of its code.
    HMODULE program = LoadLibraryExA(programPath, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ok(program != nullptr, "cannot load %s as data", programPath);
    if (program == nullptr) {
        return;
    }
    for (const ExpectedDialog& dialog : kDialogs) {
        checkDialogTemplate(program, dialog);
    }
    // The language id is the sublanguage shifted left by ten bits plus the primary language: 2 *
    // 1024 + 9 = 2057.
    ok(FindResourceExA(program, RT_GROUP_ICON, MAKEINTRESOURCEA(128),
                       MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_UK)) != nullptr,
       "icon group 128 is not in language 2057");
    // Zeroed first, so a missing string compares as empty and fails the check with a readable
    // message.
    char aboutText[64] = {};
    LoadStringA(program, 101, aboutText, sizeof(aboutText));
    ok(std::string(aboutText) == "&About TestCorvexCom...", "string 101 \"%s\"", aboutText);
    FreeLibrary(program);

    DWORD handle = 0;
    // The size is 0 when there is no version resource; the vector is then empty, the check below
    // fails without a second call, and the function returns.
    std::vector<BYTE> info(GetFileVersionInfoSizeA(programPath, &handle));
    ok(!info.empty() &&
           GetFileVersionInfoA(programPath, 0, static_cast<DWORD>(info.size()), info.data()),
       "no version resource");
    if (info.empty()) {
        return;
    }
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT size = 0;
    // The root block holds each version as two double words of two 16-bit halves: 0x00010000 is
    // 1.0 and 0x00000001 is 0.1. The query comes first in the && chain, so fixed is not
    // dereferenced after a failed lookup.
    ok(VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &size) &&
           fixed->dwFileVersionMS == 0x00010000 && fixed->dwFileVersionLS == 0x00000001 &&
           fixed->dwProductVersionMS == 0x00010000 && fixed->dwProductVersionLS == 0x00000001,
       "version numbers are not 1.0.0.1");
    const char* const strings[][2] = {
        {"FileDescription", "TestCorvexCom MFC Application"},
        {"InternalName", "TestCorvexCom"},
        {"OriginalFilename", "TestCorvexCom.EXE"},
        {"ProductName", "TestCorvexCom Application"},
    };
    for (const auto& entry : strings) {
        const std::string value = versionString(info, entry[0]);
        ok(value == entry[1], "version %s \"%s\"", entry[0], value.c_str());
    }
}

} // namespace driver
