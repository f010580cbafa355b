// ListFile: a plain-text list of paths, one per line, that names the files
// to append in turn. A path ends at its line's first CR or LF, so lists with
// either line end work; a line may be of any length.
//
// Paths are UTF-8 in the engine. A line that is valid UTF-8 is taken as it
// is (a byte-order mark before the first line is dropped); any other line
// was written in the system's ANSI code page, as lists were before, and is
// converted from it (Utf8Paths::fromAnsiCodePage), so old lists keep working.
#ifndef CORVEX_MERGE_JOB_LISTFILE_H
#define CORVEX_MERGE_JOB_LISTFILE_H

#include "FileHandle.h"
#include "Utf8Paths.h"

#include <string>

class ListFile
{
public:
    // True when a first argument names a list file: it ends in ".txt"
    // (compared exactly, so "LIST.TXT" is a PDF).
    static bool isListFile(const std::string& path);
    // True when line is well-formed UTF-8 (RFC 3629: no overlong forms, no
    // surrogates, nothing above U+10FFFF). A line in an ANSI code page with
    // any byte above 0x7F almost never is, so this tells the two apart.
    static bool isUtf8(const std::string& line);

    explicit ListFile(const std::string& path) : file(Utf8Paths::openFile(path, "rb")) {}
    bool isOpen() const { return file != nullptr; }
    // The next path, in UTF-8; false at the end of the list.
    bool readLine(std::string& line);

private:
    FileHandle file;
    bool firstLine = true;
};

#endif
