#include "MergeCommands.h"

#include "JoinCommand.h"
#include "job/JobRunner.h"
#include "job/ListFile.h"

#include <cstdio>

const char* const kMergeUsage =
    "usage: corvex [OPTIONS] -o OUTPUT INPUT [PAGES] [INPUT [PAGES]]...\n"
    "       corvex [--quiet] [--password=PW] [--compact] FIRST SECOND OUTPUT\n"
    "       corvex [--quiet] [--password=PW] [--compact] --append [--rewrite] INPUT TARGET\n";

const char* const kMergeHelp =
    "  -o OUTPUT INPUT [PAGES] [INPUT [PAGES]]...\n"
    "                          write OUTPUT with the pages of every INPUT in turn, in\n"
    "                          one pass; OUTPUT is replaced only once all are joined.\n"
    "                          An INPUT is a PDF file, a list file (.txt), a folder (its\n"
    "                          PDF files in natural order: 2.pdf before 10.pdf) or, in\n"
    "                          corvex.exe, a pattern with * or ?\n"
    "  PAGES                   after a PDF file, the pages to take, in order: 7, 3-9,\n"
    "                          z (the last), r2 (the second from the end), z-1\n"
    "                          (backwards), lists such as 1-3,7,z, and :odd or :even\n"
    "                          after a range; outline items, links, named destinations,\n"
    "                          fields and labels of the pages left out go with them\n"
    "  --bookmarks=files       one top-level bookmark per INPUT (its title, or its file\n"
    "                          name) over the INPUT's own bookmarks\n"
    "  --keep-going            skip an INPUT that cannot be joined, name it on standard\n"
    "                          error, join the rest, and exit with status 4\n"
    "  --report=FILE           write an account of the join to FILE, in JSON\n"
    "  On a terminal a long join shows how it goes on one line of standard error\n"
    "  (not with --quiet).\n"
    "  FIRST SECOND OUTPUT     write OUTPUT with the pages of FIRST followed by those of\n"
    "                          SECOND; OUTPUT may also be given as -oOUTPUT\n"
    "  --append INPUT TARGET   append the pages of INPUT to TARGET in place; a TARGET\n"
    "                          that does not exist becomes a copy of INPUT. TARGET's bytes\n"
    "                          stay as they are and the join follows them as an update\n"
    "                          (its signatures stay valid), unless TARGET is encrypted or\n"
    "                          needs its cross-reference data repaired, or --compact asks\n"
    "                          for a compact file: then it is rewritten whole\n"
    "  --rewrite               with --append: TARGET rewritten whole, never updated\n"
    "  --quiet                 no progress or success text (problems are still printed)\n"
    "  --password=PW           the password of encrypted inputs (owner or user password);\n"
    "                          without it only those that open without one are joined, and\n"
    "                          an input that forbids assembly needs its owner password\n"
    "  --compact               a smaller output: objects that are no streams go into\n"
    "                          compressed object streams, the table into a\n"
    "                          cross-reference stream (PDF 1.5)\n"
    "  A FIRST or INPUT ending in \".txt\" is a list file: one path per line (LF or CR LF);\n"
    "  each is appended in turn to OUTPUT or TARGET, and the first failure ends the list.\n"
    "  A list as FIRST takes no SECOND (give \"\" or use --append).\n"
    "  The merge's progress text goes to standard output. Exit status: 0 when the merge\n"
    "  completed, 1 when it failed (its message goes to standard error; a join into\n"
    "  -o OUTPUT then writes nothing), 2 for a usage error or an INPUT or PAGES that\n"
    "  cannot be joined as asked (nothing is written), 4 when --keep-going left out\n"
    "  INPUTs.\n";

bool isMergeCommand(const Arguments& args)
{
    for (const std::string& arg : args) {
        if (arg == "--quiet" || arg == "--append" || arg == "--compact" || arg == "--rewrite" ||
            isPasswordOption(arg) || isJoinOption(arg)) {
            continue;
        }
        if (arg.size() > 1 && arg[0] == '-' && arg[1] == '-') {
            return false; // another family's option
        }
    }
    return !args.empty();
}

int runMergeCommand(const Arguments& args)
{
    if (isJoinForm(args)) {
        return runJoinCommand(args);
    }
    bool quiet = false;
    bool append = false;
    bool compact = false;
    bool rewrite = false;
    std::string password;
    Arguments paths;
    for (const std::string& arg : args) {
        if (arg == "--quiet") {
            quiet = true;
        } else if (arg == "--append") {
            append = true;
        } else if (arg == "--compact") {
            compact = true;
        } else if (arg == "--rewrite") {
            rewrite = true;
        } else if (isPasswordOption(arg)) {
            password = arg.substr(kPasswordOptionLength);
        } else if (isJoinOption(arg)) {
            return usageError(arg + " is for joins into -o OUTPUT");
        } else {
            paths.push_back(arg);
        }
    }
    if (rewrite && !append) {
        return usageError("--rewrite goes with --append");
    }
    if (append && paths.size() != 2) {
        return usageError("--append takes INPUT and TARGET");
    }
    if (!append && paths.size() != 3) {
        return usageError("a merge takes FIRST, SECOND and OUTPUT");
    }
    if (!append && ListFile::isListFile(paths[0]) && !paths[1].empty()) {
        return usageError("a list file as FIRST takes no SECOND: name SECOND in the list, and "
                          "append the list with --append LIST OUTPUT");
    }
    JobRunner runner;
    runner.setQuiet(quiet);
    runner.setPassword(password);
    runner.setCompact(compact);
    runner.setRewrite(rewrite);
    std::string result = append ? runner.getCorvexToFile(paths[0], paths[1])
                                : runner.getCorvexFile(paths[0], paths[1], paths[2]);
    std::fflush(stdout);
    if (!result.empty()) {
        printError(result.back() == '\n' ? result.substr(0, result.size() - 1) : result);
        return kExitMergeFailed;
    }
    return kExitSuccess;
}
