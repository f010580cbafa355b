// What the parts of TestCorvexComDriver share: the Wine-style ok() that reports file and line, the
// program's titles and control ids, window lookups, and Program, the dialog program run and driven
// from outside.
#ifndef CORVEX_TESTS_TESTAPP_DRIVERSUPPORT_H
#define CORVEX_TESTS_TESTAPP_DRIVERSUPPORT_H

#include <windows.h>

#include <cstdio>
#include <string>

#include "WineOk.h"

namespace driver {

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
// Made by the script as a copy of the appends' input; the other one is never there.
constexpr char kUnicodeInput[] = "../Ελληνικά-日本語-😀.pdf";
constexpr char kMissingUnicodeInput[] = "../λείπει-😀.pdf";
constexpr int kTestButton = 1000;
constexpr int kFileEdit = 1001;
constexpr int kBrowseFileButton = 1003;
constexpr int kSecondFileEdit = 1004;
constexpr int kBrowseSecondFileButton = 1005;
constexpr WPARAM kAboutCommand = 16;
// The static control that holds a message box's text.
constexpr int kMessageBoxText = 0xFFFF;
constexpr HRESULT kClassNotRegistered = static_cast<HRESULT>(0x80040154);

// A window's text, read and written as UTF-16 and given in UTF-8, so that any name survives.
std::string textOf(HWND window);
void setTextOf(HWND window, const std::string& text);
std::string className(HWND window);
// Shows control characters, so that a differing message is readable in the log.
std::string visible(const std::string& text);
HWND waitForWindow(DWORD processId, const char* title, int requiredChild, bool withoutMainButton);
bool waitUntilGone(HWND window);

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
        setTextOf(GetDlgItem(m_dialog, controlId), text);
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
                          const std::string& result);
bool fileExists(const char* path);
void checkEndsCleanly(Program& program);

// The parts, one per run (main picks it).
void testUnregistered(const char* programPath);
void testAppends(const char* programPath, const std::string& input, const std::string& secondInput);
void testDialog(const char* programPath, const std::string& browseFile);
void testResources(const char* programPath);

} // namespace driver

#endif
