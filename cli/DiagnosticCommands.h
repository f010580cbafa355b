// Diagnostic commands: show what the reader makes of one file, in the forms
// that users of PDF tools know, so it can be compared with another reader.
//   [--password=PW] --show-xref FILE
//   [--password=PW] --show-object=N FILE
//   [--password=PW] --show-object=N --filtered-stream-data FILE
//   [--password=PW] --check FILE
// An encrypted file that opens shows its objects decrypted.
#ifndef CORVEX_CLI_DIAGNOSTICCOMMANDS_H
#define CORVEX_CLI_DIAGNOSTICCOMMANDS_H

#include "CommandLine.h"

#include <string>

class PdfObject;

extern const char* const kDiagnosticUsage;
extern const char* const kDiagnosticHelp;

// True when the arguments ask for a diagnostic command.
bool isDiagnosticCommand(const Arguments& args);

// Runs it: output on standard output; the reader's message on standard error
// and kExitRefused when the file is refused.
int runDiagnosticCommand(const Arguments& args);

// One object in PDF syntax on one line: dictionary keys in byte order,
// strings in hexadecimal, streams as their dictionary.
std::string formatObject(const PdfObject& object);

#endif
