// Helpers of the merge tests: temporary folders, files, and the peer tools
// (qpdf, mutool, sha256sum) that judge the engine's output from outside.
#ifndef CORVEX_TESTS_MERGE_MERGETESTSUPPORT_H
#define CORVEX_TESTS_MERGE_MERGETESTSUPPORT_H

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace MergeTest {

inline std::string corpus(const std::string& name)
{
    return std::string(CORVEX_CORPUS_DIR) + "/" + name;
}

inline std::string fixture(const std::string& name)
{
    return std::string(CORVEX_MERGE_FIXTURES) + "/" + name;
}

// A hand-written file damaged beyond repair: no startxref, and no catalog a
// scan of the file could find. Refused with "PDF file was damaged".
inline std::string unrepairable()
{
    return std::string(CORVEX_MERGE_FIXTURES) + "/../pdf/unrepairable.pdf";
}

inline bool exists(const std::string& path)
{
    struct stat status;
    return ::stat(path.c_str(), &status) == 0;
}

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

inline std::string quote(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

struct CommandResult
{
    int status = -1;
    std::string output; // standard output and standard error together
};

inline CommandResult runCommand(const std::string& command)
{
    CommandResult result;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) {
        return result;
    }
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        result.output.append(buffer, got);
    }
    int status = ::pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// A fresh folder under the system's temporary folder, removed with its contents.
class TempDir
{
public:
    TempDir()
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/corvex-merge-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (::mkdtemp(name.data()) != nullptr) {
            path = name.data();
        }
    }
    ~TempDir()
    {
        if (!path.empty()) {
            runCommand("chmod -R u+w " + quote(path) + "; rm -rf " + quote(path));
        }
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string file(const std::string& name) const { return path + "/" + name; }
    std::string path;
};

// Runs the current directory elsewhere for the lifetime of the object.
class WorkingDirectory
{
public:
    explicit WorkingDirectory(const std::string& path)
    {
        char buffer[4096];
        if (::getcwd(buffer, sizeof buffer) != nullptr) {
            previous = buffer;
        }
        changed = ::chdir(path.c_str()) == 0;
    }
    ~WorkingDirectory()
    {
        if (changed) {
            (void)::chdir(previous.c_str());
        }
    }
    WorkingDirectory(const WorkingDirectory&) = delete;
    WorkingDirectory& operator=(const WorkingDirectory&) = delete;
    bool changed = false;

private:
    std::string previous;
};

inline std::vector<std::string> listFolder(const std::string& path)
{
    std::vector<std::string> names;
    std::istringstream lines(runCommand("ls -A " + quote(path)).output);
    std::string line;
    while (std::getline(lines, line)) {
        names.push_back(line);
    }
    return names;
}

inline int pageCount(const std::string& path)
{
    CommandResult result = runCommand("qpdf --show-npages " + quote(path));
    return result.status == 0 ? std::atoi(result.output.c_str()) : -1;
}

// "" when qpdf --check finds nothing wrong; otherwise its report.
inline std::string qpdfProblems(const std::string& path)
{
    CommandResult result = runCommand("qpdf --check " + quote(path));
    static const std::string allClear =
        "No syntax or stream encoding errors found; the file may still contain\n"
        "errors that qpdf cannot detect";
    std::string report = result.output;
    size_t clear = report.find(allClear);
    if (result.status != 0 || clear == std::string::npos) {
        return report;
    }
    report.erase(clear, allClear.size());
    for (const char* word : {"WARNING", "rror", "damaged", "reconstruct"}) {
        if (report.find(word) != std::string::npos) {
            return result.output;
        }
    }
    return std::string();
}

// The outline as mutool shows it, one line per item (nesting and title),
// without the destinations, whose page numbers differ between input and output.
inline std::vector<std::string> outlineItems(const std::string& path)
{
    std::vector<std::string> items;
    std::istringstream lines(
        runCommand("mutool show " + quote(path) + " outline 2>/dev/null").output);
    std::string line;
    while (std::getline(lines, line)) {
        size_t open = line.find('"');
        size_t close = line.rfind('"');
        if (open == std::string::npos || close == open || line.compare(0, 7, "warning") == 0) {
            continue;
        }
        items.push_back(line.substr(0, close + 1));
    }
    return items;
}

// The pixels of one page drawn at 30 dpi, or "" when it cannot be drawn.
inline std::string renderPage(const std::string& path, int page, const TempDir& scratch)
{
    std::string image = scratch.file("page.ppm");
    std::remove(image.c_str());
    CommandResult result = runCommand("mutool draw -q -r 30 -F ppm -o " + quote(image) + " " +
                                      quote(path) + " " + std::to_string(page));
    if (result.status != 0) {
        return std::string();
    }
    return readFile(image);
}

inline std::string sha256(const std::string& path)
{
    CommandResult result = runCommand("sha256sum " + quote(path));
    return result.output.substr(0, 64);
}

} // namespace MergeTest

#endif
