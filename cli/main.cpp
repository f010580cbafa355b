// corvex: the command line over the merge engine and the reader.
// main only dispatches: every command family recognises its own arguments.
#include "CommandLine.h"
#include "DiagnosticCommands.h"
#include "LargeHeapPages.h"
#include "MergeCommands.h"

#include <cstdio>
#include <cstring>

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
const CommandFamily kFamilies[] = {
    {isDiagnosticCommand, runDiagnosticCommand, kDiagnosticUsage, kDiagnosticHelp},
    {isMergeCommand, runMergeCommand, kMergeUsage, kMergeHelp},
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

int usageError(const std::string& problem)
{
    std::fprintf(stderr, "corvex: %s\n", problem.c_str());
    printUsage(stderr);
    return kExitUsage;
}

int main(int argc, char** argv)
{
    useLargeHeapPages();
#ifdef _WIN32
    // Decoded stream data and line ends go out byte for byte.
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    Arguments args(argv + 1, argv + argc);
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
