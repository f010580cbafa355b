// ListFile: a plain-text list of paths, one per line, that names the files
// to append in turn. A path ends at its line's first CR or LF, so lists with
// either line end work; a line may be of any length.
#ifndef CORVEX_MERGE_LISTFILE_H
#define CORVEX_MERGE_LISTFILE_H

#include "FileHandle.h"

#include <string>

class ListFile
{
public:
    // True when a first argument names a list file: it ends in ".txt"
    // (compared exactly, so "LIST.TXT" is a PDF).
    static bool isListFile(const std::string& path);

    explicit ListFile(const std::string& path) : file(std::fopen(path.c_str(), "rb")) {}
    bool isOpen() const { return file != nullptr; }
    // The next path; false at the end of the list.
    bool readLine(std::string& line);

private:
    FileHandle file;
};

#endif
