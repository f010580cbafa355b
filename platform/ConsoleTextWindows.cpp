// ConsoleText on Windows: WriteConsoleW where the stream is a console, the
// UTF-8 bytes anywhere else.
#include "ConsoleText.h"

#include "Utf8Paths.h"

#include <algorithm>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace ConsoleText {

namespace {
// UTF-16 units per WriteConsoleW: older consoles refuse very long writes.
constexpr size_t ConsoleChunk = 8192;

// The console behind a standard stream, or null. Asked of the process's
// standard handles rather than through the C runtime's descriptors, which
// a program without a console (a dialog program that loads the component)
// may not have at all.
HANDLE consoleOf(FILE* stream)
{
    const DWORD which = stream == stdout   ? STD_OUTPUT_HANDLE
                        : stream == stderr ? STD_ERROR_HANDLE
                                           : 0;
    HANDLE handle = which != 0 ? GetStdHandle(which) : nullptr;
    DWORD mode = 0;
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE || GetConsoleMode(handle, &mode) == 0) {
        return nullptr;
    }
    return handle;
}

} // namespace

void write(FILE* stream, const std::string& text)
{
    HANDLE handle = consoleOf(stream);
    std::wstring wide;
    // Text that is no UTF-8 (bytes of a damaged file) goes out as bytes.
    if (handle == nullptr || !Utf8Paths::toWide(text, wide)) {
        std::fwrite(text.data(), 1, text.size(), stream);
        return;
    }
    // What the stream holds was written before and comes first.
    std::fflush(stream);
    const wchar_t* at = wide.data();
    size_t left = wide.size();
    while (left > 0) {
        DWORD written = 0;
        DWORD chunk = static_cast<DWORD>(std::min(left, ConsoleChunk));
        if (WriteConsoleW(handle, at, chunk, &written, nullptr) == 0 || written == 0) {
            return;
        }
        at += written;
        left -= written;
    }
}

bool isTerminal(FILE* stream)
{
    return consoleOf(stream) != nullptr;
}

} // namespace ConsoleText
