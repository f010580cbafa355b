#include "ListFile.h"

// The ending that makes a first argument a list file.
static constexpr char ListFileEnding[] = ".txt";

bool ListFile::isListFile(const std::string& path)
{
    const std::string ending = ListFileEnding;
    return path.size() >= ending.size() &&
           path.compare(path.size() - ending.size(), ending.size(), ending) == 0;
}

bool ListFile::readLine(std::string& line)
{
    line.clear();
    int c = std::fgetc(file.get());
    if (c == EOF) {
        return false;
    }
    bool ended = false;
    while (c != EOF && c != '\n') {
        if (c == '\r') {
            ended = true;
        } else if (!ended) {
            line += static_cast<char>(c);
        }
        c = std::fgetc(file.get());
    }
    return true;
}
