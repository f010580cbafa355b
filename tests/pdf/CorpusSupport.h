// The corpus of real PDF files (tests/corpus) for the reader's tests: its manifest,
// and qpdf, run as an independent reader to compare with.
#ifndef CORVEX_TESTS_PDF_CORPUSSUPPORT_H
#define CORVEX_TESTS_PDF_CORPUSSUPPORT_H

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace corpus {

const std::string kFolder = CORVEX_CORPUS_DIR;

inline std::string pathOf(const std::string& file)
{
    return kFolder + "/" + file;
}

// The manifest columns the tests use: the file, what qpdf --check said of it,
// and what a reader that follows only the cross-reference data should do.
struct ManifestRow
{
    std::string file;
    std::string qpdfCheck;
    std::string expect;
};

inline std::vector<ManifestRow> readManifest()
{
    std::vector<ManifestRow> rows;
    std::ifstream in(kFolder + "/manifest.tsv");
    std::string line;
    std::getline(in, line); // header
    while (std::getline(in, line)) {
        std::vector<std::string> columns;
        std::stringstream fields(line);
        std::string column;
        while (std::getline(fields, column, '\t')) {
            columns.push_back(column);
        }
        if (columns.size() >= 11) {
            rows.push_back({columns[0], columns[9], columns[10]});
        }
    }
    return rows;
}

// Runs a shell command; its standard output byte for byte into output.
// True when the command ended with status 0.
inline bool runCommand(const std::string& command, std::string& output)
{
    output.clear();
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return false;
    }
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        output.append(buffer, n);
    }
    return pclose(pipe) == 0;
}

} // namespace corpus

#endif
