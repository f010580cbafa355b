#include "DriverSupport.h"

#include <vector>

namespace driver {

std::string textOf(HWND window)
{
    const LRESULT length = SendMessageW(window, WM_GETTEXTLENGTH, 0, 0);
    std::vector<wchar_t> buffer(static_cast<size_t>(length > 0 ? length : 0) + 1);
    const LRESULT copied =
        SendMessageW(window, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()));
    if (copied <= 0) {
        return std::string();
    }
    const int wideLength = static_cast<int>(copied);
    const int utf8Length =
        WideCharToMultiByte(CP_UTF8, 0, buffer.data(), wideLength, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<size_t>(utf8Length > 0 ? utf8Length : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, buffer.data(), wideLength, &text[0], utf8Length, nullptr,
                        nullptr);
    return text;
}

void setTextOf(HWND window, const std::string& text)
{
    std::wstring wide(text.size(), L'\0');
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                           &wide[0], static_cast<int>(wide.size()));
    wide.resize(static_cast<size_t>(length > 0 ? length : 0));
    SendMessageW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide.c_str()));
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

namespace {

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

} // namespace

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

} // namespace driver
