// Drives TestCorvexCom.exe from outside, as a user would: finds its dialog, types into the edits,
// presses the buttons and reads what the message boxes say. Runs under Wine beside the program
// (headless, with Wine's null graphics driver) and reports in the manner of Wine's own tests: one
// line per failed check with file and line, then a count.
//
//   TestCorvexComDriver <TestCorvexCom.exe> unregistered
//   TestCorvexComDriver <TestCorvexCom.exe> appends <input.pdf> <second.pdf>
//   TestCorvexComDriver <TestCorvexCom.exe> dialog <browse.pdf>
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

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 2 ? argv[2] : "";
    if (mode == "unregistered") {
        testUnregistered(argv[1]);
    } else if (mode == "appends" && argc > 4) {
        testAppends(argv[1], argv[3], argv[4]);
    } else if (mode == "dialog" && argc > 3) {
        testDialog(argv[1], argv[3]);
    } else {
        std::printf("usage: %s program.exe unregistered | appends input second | dialog browse\n",
                    argv[0]);
        return 2;
    }
    std::printf("TestCorvexComDriver %s: %d tests executed, %d failures\n", mode.c_str(), checks,
                failures);
    return failures == 0 ? 0 : 1;
}
