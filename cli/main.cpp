// corvex: the command line over the merge engine and the reader.
// main only dispatches: every command family recognises its own arguments.
#include "CommandLine.h"
#include "ConsoleText.h"
#include "DiagnosticCommands.h"
#include "LargeHeapPages.h"
#include "MergeCommands.h"
#include "Utf8Paths.h"

#include <cstdio>
#include <cstring>
#include <cwchar>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace {

struct CommandFamily
{
    bool (*recognises)(const Arguments& args);
    int (*run)(const Arguments& args);
    const char* usage; // usage lines
    const char* help;  // what the options do, for --help
};

// Add a family here; the first that recognises the arguments runs them.
// The joins come first in the usage lines, the forms people type most.
const CommandFamily kFamilies[] = {
    {isMergeCommand, runMergeCommand, kMergeUsage, kMergeHelp},
    {isDiagnosticCommand, runDiagnosticCommand, kDiagnosticUsage, kDiagnosticHelp},
};

void printUsage(FILE* out)
{
    for (const CommandFamily& family : kFamilies) {
        std::fputs(family.usage, out);
    }
    std::fputs("       corvex --help | --version\n", out);
}

void printHelp()
{
    std::fputs("corvex: joins PDF files, and shows what its reader makes of one.\n\n", stdout);
    printUsage(stdout);
    for (const CommandFamily& family : kFamilies) {
        std::fputs("\n", stdout);
        std::fputs(family.help, stdout);
    }
    std::fputs("\n  --help, --version       this text, the version\n"
               "A usage error exits with status 2.\n",
               stdout);
}

} // namespace

void printError(const std::string& line)
{
    ConsoleText::write(stderr, line + "\n");
}

int usageError(const std::string& problem)
{
    printError("corvex: " + problem);
    printUsage(stderr);
    return kExitUsage;
}

namespace {

int run(const Arguments& args)
{
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        printHelp();
        return kExitSuccess;
    }
    if (args.size() == 1 && args[0] == "--version") {
        std::printf("corvex %s\n", CORVEX_VERSION);
        return kExitSuccess;
    }
    if (args.empty()) {
        return usageError("no command given");
    }
    for (const CommandFamily& family : kFamilies) {
        if (family.recognises(args)) {
            return family.run(args);
        }
    }
    return usageError("unknown command: " + args[0]);
}

} // namespace

#ifdef _WIN32
// The arguments as UTF-16 (linked with -municode): the narrow ones would be
// in the ANSI code page, which cannot spell every file name. They become
// UTF-8, as every path in the engine is, here and nowhere else.
int wmain(int argc, wchar_t** argv)
{
    useLargeHeapPages();
    // Decoded stream data and line ends go out byte for byte.
    _setmode(_fileno(stdout), _O_BINARY);
    Arguments args;
    for (int n = 1; n < argc; ++n) {
        args.push_back(Utf8Paths::fromWide(argv[n], std::wcslen(argv[n])));
    }
    return run(args);
}
#else
int main(int argc, char** argv)
{
    useLargeHeapPages();
    return run(Arguments(argv + 1, argv + argc));
}
#endif
