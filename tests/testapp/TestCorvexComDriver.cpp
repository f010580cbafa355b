// Drives TestCorvexCom.exe from outside, as a user would: finds its dialog, types into the edits,
// presses the buttons and reads what the message boxes say. Runs under Wine beside the program
// (headless, with Wine's null graphics driver) and reports in the manner of Wine's own tests: one
// line per failed check with file and line, then a count.
//
//   TestCorvexComDriver <TestCorvexCom.exe> unregistered
//   TestCorvexComDriver <TestCorvexCom.exe> appends <input.pdf> <second.pdf>
//   TestCorvexComDriver <TestCorvexCom.exe> dialog <browse.pdf>
//   TestCorvexComDriver <TestCorvexCom.exe> resources
//
// Each runs the program in the driver's current directory; the program's relative paths
// ("../5pages.pdf", "../append-out.pdf") point to its parent, where the test script keeps the
// input files. The appends run leaves "../append-out.pdf" for the script to judge with qpdf.
#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

namespace {

int failures = 0;
int checks = 0;

void ok(bool condition, const char* file, int line, const char* format, ...)
{
    ++checks;
    if (condition) {
        return;
    }
    ++failures;
    std::printf("%s:%d: Test failed: ", file, line);
    va_list arguments;
    va_start(arguments, format);
    std::vprintf(format, arguments);
    va_end(arguments);
    std::printf("\n");
    std::fflush(stdout);
}
#define ok(condition, ...) ok((condition), __FILE__, __LINE__, __VA_ARGS__)

// How long a window may take to appear or to go; generous, because the first COM call of a fresh
// prefix loads a lot, and the 32-bit loader may run under emulation.
constexpr DWORD kWaitMilliseconds = 120000;
constexpr DWORD kPollMilliseconds = 50;

constexpr char kDialogClass[] = "#32770";
constexpr char kTitle[] = "TestCorvexCom";
constexpr char kAboutTitle[] = "About TestCorvexCom";
constexpr char kOpenFileTitle[] = "Open file";
constexpr char kMissingInput[] = "../5pages.pdf";
constexpr char kOutput[] = "../append-out.pdf";
constexpr int kTestButton = 1000;
constexpr int kFileEdit = 1001;
constexpr int kBrowseFileButton = 1003;
constexpr int kSecondFileEdit = 1004;
constexpr int kBrowseSecondFileButton = 1005;
constexpr WPARAM kAboutCommand = 16;
// The static control that holds a message box's text.
constexpr int kMessageBoxText = 0xFFFF;
constexpr HRESULT kClassNotRegistered = static_cast<HRESULT>(0x80040154);

std::string textOf(HWND window)
{
    const LRESULT length = SendMessageA(window, WM_GETTEXTLENGTH, 0, 0);
    std::vector<char> buffer(static_cast<size_t>(length > 0 ? length : 0) + 1);
    const LRESULT copied =
        SendMessageA(window, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()));
    return std::string(buffer.data(), copied > 0 ? static_cast<size_t>(copied) : 0);
}

std::string className(HWND window)
{
    char name[64] = {};
    GetClassNameA(window, name, sizeof(name));
    return name;
}

// Shows control characters, so that a differing message is readable in the log.
std::string visible(const std::string& text)
{
    std::string shown;
    for (char c : text) {
        if (c == '\n') {
            shown += "\\n";
        } else if (c == '\r') {
            shown += "\\r";
        } else {
            shown += c;
        }
    }
    return shown;
}

struct WindowQuery
{
    DWORD processId;
    const char* title;
    int requiredChild; // 0: any
    bool withoutMainButton;
    HWND found;
};

BOOL CALLBACK matchWindow(HWND window, LPARAM parameter)
{
    WindowQuery& query = *reinterpret_cast<WindowQuery*>(parameter);
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    if (processId != query.processId || !IsWindowVisible(window) ||
        className(window) != kDialogClass || textOf(window) != query.title) {
        return TRUE;
    }
    // The message boxes carry the dialog's caption too: the test button tells them apart.
    const bool hasMainButton = GetDlgItem(window, kTestButton) != nullptr;
    if ((query.requiredChild != 0 && GetDlgItem(window, query.requiredChild) == nullptr) ||
        (query.withoutMainButton && hasMainButton)) {
        return TRUE;
    }
    query.found = window;
    return FALSE;
}

HWND waitForWindow(DWORD processId, const char* title, int requiredChild, bool withoutMainButton)
{
    const DWORD start = GetTickCount();
    do {
        WindowQuery query = {processId, title, requiredChild, withoutMainButton, nullptr};
        EnumWindows(matchWindow, reinterpret_cast<LPARAM>(&query));
        if (query.found != nullptr) {
            return query.found;
        }
        Sleep(kPollMilliseconds);
    } while (GetTickCount() - start < kWaitMilliseconds);
    return nullptr;
}

bool waitUntilGone(HWND window)
{
    const DWORD start = GetTickCount();
    while (IsWindow(window) && IsWindowVisible(window)) {
        if (GetTickCount() - start >= kWaitMilliseconds) {
            return false;
        }
        Sleep(kPollMilliseconds);
    }
    return true;
}

class Program
{
public:
    explicit Program(const char* path)
    {
        STARTUPINFOA startup = {};
        startup.cb = sizeof(startup);
        std::string commandLine = std::string("\"") + path + "\"";
        if (!CreateProcessA(path, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                            &startup, &m_process)) {
            m_process = PROCESS_INFORMATION{};
        }
        if (m_process.hProcess != nullptr) {
            m_dialog = waitForWindow(m_process.dwProcessId, kTitle, kTestButton, false);
        }
    }
    ~Program()
    {
        if (m_process.hProcess != nullptr) {
            if (WaitForSingleObject(m_process.hProcess, 0) == WAIT_TIMEOUT) {
                TerminateProcess(m_process.hProcess, 1);
            }
            CloseHandle(m_process.hThread);
            CloseHandle(m_process.hProcess);
        }
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    HWND dialog() const { return m_dialog; }
    DWORD processId() const { return m_process.dwProcessId; }

    void setText(int controlId, const std::string& text)
    {
        SendMessageA(GetDlgItem(m_dialog, controlId), WM_SETTEXT, 0,
                     reinterpret_cast<LPARAM>(text.c_str()));
    }
    std::string text(int controlId) { return textOf(GetDlgItem(m_dialog, controlId)); }

    // Posted, not sent: the button's handler runs a modal message box, which would hold a sent
    // message until it is dismissed.
    void click(int controlId) { PostMessageA(GetDlgItem(m_dialog, controlId), BM_CLICK, 0, 0); }

    // Presses the test button and returns the message box's text ("" when none came), then
    // dismisses the box.
    std::string pressTest()
    {
        click(kTestButton);
        HWND box = waitForWindow(processId(), kTitle, IDOK, true);
        if (box == nullptr) {
            return "";
        }
        const std::string message = textOf(GetDlgItem(box, kMessageBoxText));
        std::printf("message box: \"%s\"\n", visible(message).c_str());
        PostMessageA(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
        ok(waitUntilGone(box), "message box did not close");
        return message;
    }

    // Asks the program to end through the system menu's Close and waits for it.
    bool close(DWORD& exitCode)
    {
        PostMessageA(m_dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
        if (WaitForSingleObject(m_process.hProcess, kWaitMilliseconds) != WAIT_OBJECT_0) {
            return false;
        }
        GetExitCodeProcess(m_process.hProcess, &exitCode);
        return true;
    }

private:
    PROCESS_INFORMATION m_process = {};
    HWND m_dialog = nullptr;
};

std::string appendMessage(const std::string& file, const std::string& secondFile,
                          const std::string& result)
{
    return "Append file: " + file + ", " + secondFile + " to " + kOutput + "\n\n" + result;
}

bool fileExists(const char* path)
{
    return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

void checkEndsCleanly(Program& program)
{
    DWORD exitCode = 1;
    ok(program.close(exitCode), "program did not end after the Close command");
    ok(exitCode == 0, "exit code %lu", exitCode);
}

void testUnregistered(const char* programPath)
{
    Program program(programPath);
    ok(program.dialog() != nullptr, "main dialog not found");
    if (program.dialog() == nullptr) {
        return;
    }
    ok(program.text(kFileEdit) == kMissingInput, "first field starts as \"%s\"",
       program.text(kFileEdit).c_str());
    ok(program.text(kSecondFileEdit) == kMissingInput, "second field starts as \"%s\"",
       program.text(kSecondFileEdit).c_str());

    // The system's own text for "class not registered", or the fallback where it has none.
    std::string systemText;
    char* buffer = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(kClassNotRegistered), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
        reinterpret_cast<LPSTR>(&buffer), 0, nullptr);
    if (buffer != nullptr) {
        systemText.assign(buffer, length);
        LocalFree(buffer);
        while (!systemText.empty() && (systemText.back() == '\n' || systemText.back() == '\r')) {
            systemText.pop_back();
        }
    }
    const std::string expected = systemText.empty() ? "Unknown error 0x80040154" : systemText;
    const std::string message = program.pressTest();
    ok(message == expected, "unregistered: \"%s\", expected \"%s\"", visible(message).c_str(),
       expected.c_str());
    ok(!fileExists(kOutput), "unregistered: an output was written");
    // The dialog stays open after the failure.
    ok(IsWindow(program.dialog()) && IsWindowVisible(program.dialog()), "dialog closed");
    checkEndsCleanly(program);
}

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

// The component's answers to presses of the test button; needs the component registered.
void testAppends(const char* programPath, const std::string& input, const std::string& secondInput)
{
    Program program(programPath);
    ok(program.dialog() != nullptr, "main dialog not found");
    if (program.dialog() == nullptr) {
        return;
    }

    // Default fields, no input and no output: the failed copy comes back as the result.
    ok(!fileExists(kMissingInput) && !fileExists(kOutput), "unexpected files beside the run");
    std::string message = program.pressTest();
    std::string expected = appendMessage(kMissingInput, kMissingInput,
                                         "Error opening input file: '../5pages.pdf', err no: 2");
    ok(message == expected, "missing input: \"%s\", expected \"%s\"", visible(message).c_str(),
       visible(expected).c_str());
    ok(!fileExists(kOutput), "missing input: an output was written");

    // Two presses with a real file: the first copies it, the second appends it again. The second
    // field is shown in the message but never appended (the script counts the pages).
    program.setText(kFileEdit, input);
    program.setText(kSecondFileEdit, secondInput);
    for (int press = 1; press <= 2; ++press) {
        message = program.pressTest();
        expected = appendMessage(input, secondInput, "");
        ok(message == expected, "press %d: \"%s\", expected \"%s\"", press,
           visible(message).c_str(), visible(expected).c_str());
        ok(fileExists(kOutput), "press %d: no output", press);
    }

    // A missing input with an existing output: the component's error follows the blank line.
    program.setText(kFileEdit, kMissingInput);
    message = program.pressTest();
    expected =
        appendMessage(kMissingInput, secondInput, "Can't open file: '../5pages.pdf', err no: 2");
    ok(message == expected, "failed append: \"%s\", expected \"%s\"", visible(message).c_str(),
       visible(expected).c_str());
    checkEndsCleanly(program);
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

// The program's resources, read from its file: the dialog templates control by control, the icon
// in its language, the About entry's text and the version strings.
struct ExpectedControl
{
    int id; // -1: a static control without an id
    WORD classAtom;
    const char* text; // nullptr: the title is the resource ordinal titleOrdinal
    WORD titleOrdinal;
    short x, y, width, height;
    DWORD requiredStyle;
};

struct ExpectedDialog
{
    int resourceId;
    DWORD style;
    const char* caption;
    short width, height;
    const ExpectedControl* controls;
    size_t controlCount;
};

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
    text.clear();
    ordinal = 0;
    if (*at == 0xFFFF) {
        ordinal = at[1];
        return at + 2;
    }
    for (; *at != 0; ++at) {
        text += static_cast<char>(*at < 0x80 ? *at : '?');
    }
    return at + 1;
}

const WORD* alignToDword(const WORD* at, const BYTE* base)
{
    const size_t offset = reinterpret_cast<const BYTE*>(at) - base;
    return reinterpret_cast<const WORD*>(base + ((offset + 3) & ~static_cast<size_t>(3)));
}

void checkDialogTemplate(HMODULE program, const ExpectedDialog& expected)
{
    HRSRC found = FindResourceA(program, MAKEINTRESOURCEA(expected.resourceId), RT_DIALOG);
    ok(found != nullptr, "dialog %d missing", expected.resourceId);
    if (found == nullptr) {
        return;
    }
    const BYTE* base = static_cast<const BYTE*>(LockResource(LoadResource(program, found)));
    const DLGTEMPLATE* header = reinterpret_cast<const DLGTEMPLATE*>(base);
    ok(header->style == (expected.style | DS_SETFONT), "dialog %d style %#lx", expected.resourceId,
       header->style);
    ok(header->cx == expected.width && header->cy == expected.height, "dialog %d size %dx%d",
       expected.resourceId, header->cx, header->cy);
    ok(header->cdit == expected.controlCount, "dialog %d has %d controls", expected.resourceId,
       header->cdit);
    const WORD* at = reinterpret_cast<const WORD*>(base + sizeof(DLGTEMPLATE));
    std::string text;
    WORD ordinal = 0;
    at = readNameOrOrdinal(at, text, ordinal); // menu
    at = readNameOrOrdinal(at, text, ordinal); // class
    at = readNameOrOrdinal(at, text, ordinal); // caption
    ok(text == expected.caption, "dialog %d caption \"%s\"", expected.resourceId, text.c_str());
    const WORD pointSize = *at++;
    at = readNameOrOrdinal(at, text, ordinal);
    ok(pointSize == 8 && text == "MS Sans Serif", "dialog %d font %d \"%s\"", expected.resourceId,
       pointSize, text.c_str());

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
        for (WORD atom = kButtonAtom; atom <= kStaticAtom; ++atom) {
            if (lstrcmpiA(className.c_str(), namedClasses[atom - kButtonAtom]) == 0) {
                classAtom = atom;
            }
        }
        WORD titleOrdinal = 0;
        at = readNameOrOrdinal(at, text, titleOrdinal);
        const WORD extraBytes = *at++;
        at = reinterpret_cast<const WORD*>(reinterpret_cast<const BYTE*>(at) + extraBytes);

        const int id = static_cast<short>(item->id);
        ok(id == control.id && classAtom == control.classAtom,
           "dialog %d control %zu: id %d class %#x", expected.resourceId, index, id, classAtom);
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
    std::snprintf(path, sizeof(path), "\\StringFileInfo\\%04x%04x\\%s", translation->language,
                  translation->codePage, name);
    char* value = nullptr;
    if (!VerQueryValueA(info.data(), path, reinterpret_cast<void**>(&value), &size) ||
        value == nullptr) {
        return "(missing)";
    }
    return value;
}

void testResources(const char* programPath)
{
    HMODULE program = LoadLibraryExA(programPath, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ok(program != nullptr, "cannot load %s as data", programPath);
    if (program == nullptr) {
        return;
    }
    for (const ExpectedDialog& dialog : kDialogs) {
        checkDialogTemplate(program, dialog);
    }
    ok(FindResourceExA(program, RT_GROUP_ICON, MAKEINTRESOURCEA(128),
                       MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_UK)) != nullptr,
       "icon group 128 is not in language 2057");
    char aboutText[64] = {};
    LoadStringA(program, 101, aboutText, sizeof(aboutText));
    ok(std::string(aboutText) == "&About TestCorvexCom...", "string 101 \"%s\"", aboutText);
    FreeLibrary(program);

    DWORD handle = 0;
    std::vector<BYTE> info(GetFileVersionInfoSizeA(programPath, &handle));
    ok(!info.empty() &&
           GetFileVersionInfoA(programPath, 0, static_cast<DWORD>(info.size()), info.data()),
       "no version resource");
    if (info.empty()) {
        return;
    }
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT size = 0;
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

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 2 ? argv[2] : "";
    if (mode == "unregistered") {
        testUnregistered(argv[1]);
    } else if (mode == "appends" && argc > 4) {
        testAppends(argv[1], argv[3], argv[4]);
    } else if (mode == "resources") {
        testResources(argv[1]);
    } else if (mode == "dialog" && argc > 3) {
        testDialog(argv[1], argv[3]);
    } else {
        std::printf("usage: %s program.exe unregistered | appends input second | dialog browse | "
                    "resources\n",
                    argv[0]);
        return 2;
    }
    std::printf("TestCorvexComDriver %s: %d tests executed, %d failures\n", mode.c_str(), checks,
                failures);
    return failures == 0 ? 0 : 1;
}
