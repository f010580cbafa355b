// Merge commands: the component's work from the command line.
//   corvex [OPTIONS] -o OUTPUT INPUT [PAGES]...               many inputs (JoinCommand)
//   corvex [--quiet] [--password=PW] FIRST SECOND OUTPUT     pages of FIRST then SECOND
//   corvex [--quiet] [--password=PW] --append INPUT TARGET   INPUT appended to TARGET
// A FIRST or INPUT ending in ".txt" is a list file of paths to append in turn.
#ifndef CORVEX_CLI_MERGECOMMANDS_H
#define CORVEX_CLI_MERGECOMMANDS_H

#include "CommandLine.h"

extern const char* const kMergeUsage;
extern const char* const kMergeHelp;

// Exit status of a merge whose result string is not empty.
constexpr int kExitMergeFailed = 1;

// True when the arguments ask for a merge (everything that is not an option
// of another family: --quiet, --append, --password=, the options of the
// join of many inputs, -o or plain paths).
bool isMergeCommand(const Arguments& args);

// Runs it: the engine's console text on standard output, a non-empty result
// on standard error with exit status 1; usage errors exit 2.
int runMergeCommand(const Arguments& args);

#endif
