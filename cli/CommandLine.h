// What the command families of corvex share: exit statuses and the usage
// error. Each family (DiagnosticCommands, ...) recognises its own arguments
// and runs them; main.cpp only dispatches.
#ifndef CORVEX_CLI_COMMANDLINE_H
#define CORVEX_CLI_COMMANDLINE_H

#include <string>
#include <vector>

using Arguments = std::vector<std::string>;

constexpr int kExitSuccess = 0;
constexpr int kExitUsage = 2;
// A diagnostic command on a file the reader refuses.
constexpr int kExitRefused = 2;
// --check on a file that opens only once its cross-reference is repaired.
constexpr int kExitRepaired = 3;

// Prints "corvex: problem" and the usage lines to standard error; returns kExitUsage.
int usageError(const std::string& problem);

// Prints line and a line end to standard error, readable in a console
// whatever the paths in it (ConsoleText).
void printError(const std::string& line);

// --password=PW, which every family takes: the password tried on every
// encrypted input, as its owner and as its user password.
constexpr char kPasswordOption[] = "--password=";
constexpr size_t kPasswordOptionLength = sizeof kPasswordOption - 1;
inline bool isPasswordOption(const std::string& arg)
{
    return arg.compare(0, kPasswordOptionLength, kPasswordOption) == 0;
}

#endif
