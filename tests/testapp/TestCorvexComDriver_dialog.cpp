// The dialog itself: the About entry, the other system commands, the Browse buttons.
#include "DriverSupport.h"

namespace driver {

void testAboutBox(Program& program)
{
    // 16 is the About entry; the low four bits belong to the system and must not matter.
    const WPARAM commands[] = {kAboutCommand, kAboutCommand | 0x3};
    for (WPARAM command : commands) {
        PostMessageA(program.dialog(), WM_SYSCOMMAND, command, 0);
        HWND about = waitForWindow(program.processId(), kAboutTitle, IDOK, false);
        ok(about != nullptr, "system command %#x: no about box", static_cast<unsigned>(command));
        if (about == nullptr) {
            continue;
        }
        ok(GetWindow(about, GW_OWNER) == program.dialog(), "about box not owned by the dialog");
        ok(!IsWindowEnabled(program.dialog()), "dialog not disabled under the about box");
        bool versionShown = false;
        for (HWND child = GetWindow(about, GW_CHILD); child != nullptr;
             child = GetWindow(child, GW_HWNDNEXT)) {
            versionShown = versionShown || textOf(child) == "TestCorvexCom Version 1.0";
        }
        ok(versionShown, "about box lacks its version line");
        ok(textOf(GetDlgItem(about, IDOK)) == "OK", "about box button \"%s\"",
           textOf(GetDlgItem(about, IDOK)).c_str());
        PostMessageA(GetDlgItem(about, IDOK), BM_CLICK, 0, 0);
        ok(waitUntilGone(about), "about box did not close");
    }
    ok(IsWindowEnabled(program.dialog()), "dialog still disabled after the about box");
}

void testMinimise(Program& program)
{
    // Other system commands keep their usual meaning.
    PostMessageA(program.dialog(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
    const DWORD start = GetTickCount();
    while (!IsIconic(program.dialog()) && GetTickCount() - start < kWaitMilliseconds) {
        Sleep(kPollMilliseconds);
    }
    ok(IsIconic(program.dialog()), "Minimize did not minimise the dialog");
    PostMessageA(program.dialog(), WM_SYSCOMMAND, SC_RESTORE, 0);
    while (IsIconic(program.dialog()) && GetTickCount() - start < kWaitMilliseconds) {
        Sleep(kPollMilliseconds);
    }
    ok(!IsIconic(program.dialog()), "Restore did not restore the dialog");
}

namespace {

struct DescendantSearch
{
    const char* className;
    HWND found;
    std::string description;
};

BOOL CALLBACK matchDescendant(HWND window, LPARAM parameter)
{
    DescendantSearch& search = *reinterpret_cast<DescendantSearch*>(parameter);
    const std::string name = className(window);
    search.description +=
        name + "#" + std::to_string(GetDlgCtrlID(window)) + "\"" + textOf(window) + "\" ";
    if (search.found == nullptr && search.className != nullptr && name == search.className &&
        IsWindowVisible(window)) {
        search.found = window;
    }
    return TRUE;
}

HWND findDescendant(HWND window, const char* wantedClass)
{
    DescendantSearch search = {wantedClass, nullptr, ""};
    EnumChildWindows(window, matchDescendant, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::string describeDescendants(HWND window)
{
    DescendantSearch search = {nullptr, nullptr, ""};
    EnumChildWindows(window, matchDescendant, reinterpret_cast<LPARAM>(&search));
    return search.description;
}

// Picks a file through a Browse button: types its path into the Open File dialog and confirms,
// or cancels when path is empty. Returns false when no Open File dialog came.
bool browse(Program& program, int button, const std::string& path)
{
    program.click(button);
    HWND open = waitForWindow(program.processId(), kOpenFileTitle, 0, true);
    if (open == nullptr) {
        return false;
    }
    if (path.empty()) {
        PostMessageA(open, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    } else {
        // The file name box is the dialog's one visible edit control, wherever it is nested.
        HWND nameEdit = findDescendant(open, "Edit");
        ok(nameEdit != nullptr, "Open File dialog has no name box; its controls: %s",
           describeDescendants(open).c_str());
        SendMessageA(nameEdit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
        PostMessageA(open, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    }
    ok(waitUntilGone(open), "Open File dialog did not close");
    return true;
}

} // namespace

void testBrowse(Program& program, const std::string& browseFile)
{
    char fullPath[MAX_PATH] = {};
    GetFullPathNameA(browseFile.c_str(), MAX_PATH, fullPath, nullptr);
    struct BrowseCase
    {
        int button;
        int edit;
        int otherEdit;
    };
    const BrowseCase cases[] = {{kBrowseFileButton, kFileEdit, kSecondFileEdit},
                                {kBrowseSecondFileButton, kSecondFileEdit, kFileEdit}};
    for (const BrowseCase& test : cases) {
        // Unsaved typing in either edit survives a Browse: the fields are taken first.
        program.setText(test.edit, "typed.pdf");
        program.setText(test.otherEdit, "other.pdf");
        ok(browse(program, test.button, ""), "button %d: no Open File dialog", test.button);
        ok(program.text(test.edit) == "typed.pdf", "button %d: cancel changed the field to %s",
           test.button, program.text(test.edit).c_str());
        ok(browse(program, test.button, fullPath), "button %d: no Open File dialog", test.button);
        ok(lstrcmpiA(program.text(test.edit).c_str(), fullPath) == 0,
           "button %d: chose \"%s\", expected \"%s\"", test.button, program.text(test.edit).c_str(),
           fullPath);
        ok(program.text(test.otherEdit) == "other.pdf", "button %d: other field became \"%s\"",
           test.button, program.text(test.otherEdit).c_str());
    }
}

// The dialog itself: the About entry, the other system commands, the Browse buttons.
void testDialog(const char* programPath, const std::string& browseFile)
{
    Program program(programPath);
    ok(program.dialog() != nullptr, "main dialog not found");
    if (program.dialog() == nullptr) {
        return;
    }
    testAboutBox(program);
    testMinimise(program);
    testBrowse(program, browseFile);
    checkEndsCleanly(program);
}

} // namespace driver
