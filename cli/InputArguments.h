// InputArguments: the INPUT and PAGES arguments of a join of many inputs
// made into the job's inputs. A folder stands for its PDF files (ending in
// ".pdf", any case) in natural order; in corvex.exe an argument with * or ?
// stands for the files it matches, in natural order, since cmd.exe leaves
// that to the program. An argument right after a PDF file that is a page
// range and names no existing file is that file's range.
#ifndef CORVEX_CLI_INPUTARGUMENTS_H
#define CORVEX_CLI_INPUTARGUMENTS_H

#include "CommandLine.h"
#include "job/JoinRequest.h"

#include <string>
#include <vector>

// False with problem set (naming the argument) when an argument cannot be
// made into inputs: an empty page range, a range after a folder, a list
// file or a pattern, a folder with no PDF file, a pattern matching nothing.
bool readInputs(const Arguments& args, std::vector<JobInput>& inputs, std::string& problem);

#endif
