// The join of many inputs into a new output, the form users of other PDF
// joiners type:
//   corvex [OPTIONS] -o OUTPUT INPUT [PAGES] [INPUT [PAGES]]...
// An INPUT is a PDF file, a list file (".txt"), a folder (its PDF files in
// natural order) or, in corvex.exe, a pattern with * or ? (its files in
// natural order). PAGES, right after a PDF file, is a page range (PageRange)
// that names no existing file. Options: --quiet, --password=PW,
// --keep-going, --report=FILE, --bookmarks=files; OUTPUT may be written
// -oOUTPUT.
#ifndef CORVEX_CLI_JOINCOMMAND_H
#define CORVEX_CLI_JOINCOMMAND_H

#include "CommandLine.h"

// Exit status of a join that left out inputs it could not join (--keep-going).
constexpr int kExitSkipped = 4;

// True when the merge arguments ask for this form rather than the
// three-argument join or the in-place append.
bool isJoinForm(const Arguments& args);
bool isJoinOption(const std::string& arg);

int runJoinCommand(const Arguments& args);

#endif
