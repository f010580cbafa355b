#include "InputArguments.h"

#include "FileSystem.h"
#include "NaturalOrder.h"
#include "job/ListFile.h"

#include <algorithm>

namespace {
bool endsWithPdf(const std::string& name)
{
    if (name.size() < 4) {
        return false;
    }
    std::string ending = name.substr(name.size() - 4);
    std::transform(ending.begin(), ending.end(), ending.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
    return ending == ".pdf";
}

std::string inFolder(const std::string& folder, const std::string& name)
{
    if (folder.empty() || folder.back() == '/' || folder.back() == '\\') {
        return folder + name;
    }
#ifdef _WIN32
    return folder + "\\" + name;
#else
    return folder + "/" + name;
#endif
}

bool hasWildcard(const std::string& arg)
{
#ifdef _WIN32
    return arg.find_first_of("*?") != std::string::npos;
#else
    (void)arg;
    return false;
#endif
}

// The files an argument that stands for many stands for; false with problem.
bool expand(const std::string& arg, std::vector<std::string>& paths, std::string& problem)
{
    if (hasWildcard(arg)) {
        if (!FileSystem::findMatches(arg.c_str(), paths)) {
            problem = "no file matches '" + arg + "'";
            return false;
        }
    } else {
        std::vector<std::string> names;
        FileSystem::listFolder(arg.c_str(), names);
        for (const std::string& name : names) {
            std::string path = inFolder(arg, name);
            if (endsWithPdf(name) && FileSystem::pathKind(path.c_str()) == FileSystem::PathKind::File) {
                paths.push_back(path);
            }
        }
        if (paths.empty()) {
            problem = "the folder holds no PDF file: '" + arg + "'";
            return false;
        }
    }
    std::sort(paths.begin(), paths.end(), naturalLess);
    return true;
}
} // namespace

bool readInputs(const Arguments& args, std::vector<JobInput>& inputs, std::string& problem)
{
    // What the argument before was: a PDF file, which a range may follow,
    // or one that stands for many files, which no range may follow.
    enum class Before
    {
        Nothing,
        PdfFile,
        ManyFiles,
    } before = Before::Nothing;
    std::string previous;
    for (const std::string& arg : args) {
        PageRange range;
        bool isRange = arg.empty() ||
                       (PageRange::parse(arg, range) &&
                        FileSystem::pathKind(arg.c_str()) == FileSystem::PathKind::Missing);
        if (arg.empty() && before != Before::PdfFile) {
            problem = "an empty argument, where an INPUT was expected";
            return false;
        }
        if (isRange && before != Before::Nothing) {
            if (before == Before::ManyFiles) {
                problem = "the page range '" + arg + "' follows '" + previous +
                          "', which stands for many files: a range selects pages of one PDF file";
                return false;
            }
            if (arg.empty()) {
                problem = "empty page range after '" + previous + "'";
                return false;
            }
            inputs.back().selects = true;
            inputs.back().pages = range;
            before = Before::Nothing;
            continue;
        }
        previous = arg;
        if (hasWildcard(arg) || FileSystem::pathKind(arg.c_str()) == FileSystem::PathKind::Folder) {
            std::vector<std::string> paths;
            if (!expand(arg, paths, problem)) {
                return false;
            }
            for (const std::string& path : paths) {
                inputs.push_back(JobInput{path, false, PageRange()});
            }
            before = Before::ManyFiles;
            continue;
        }
        inputs.push_back(JobInput{arg, false, PageRange()});
        before = ListFile::isListFile(arg) ? Before::ManyFiles : Before::PdfFile;
    }
    return true;
}
