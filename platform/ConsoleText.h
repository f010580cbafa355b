// ConsoleText: the engine's text (UTF-8, paths included) written to a
// standard stream so that it reads right where it lands. A Windows console
// would read the bytes of a narrow write in its own code page, so there the
// text goes out as UTF-16 through the console's wide call; a pipe or a file
// gets the UTF-8 bytes as they are, as on every other platform.
// platform/ConsoleTextPosix.cpp and platform/ConsoleTextWindows.cpp
// implement it; one of them is built.
#ifndef CORVEX_PLATFORM_CONSOLETEXT_H
#define CORVEX_PLATFORM_CONSOLETEXT_H

#include <cstdio>
#include <string>

namespace ConsoleText {
// Writes text to stream (stdout or stderr), after whatever stream holds.
void write(FILE* stream, const std::string& text);

// Whether the standard stream (stdout or stderr) is a terminal or console,
// where a line that updates itself reads as one.
bool isTerminal(FILE* stream);
} // namespace ConsoleText

#endif
