#include "CorvexComCore.h"

#include "CPdfException.h"
#include "FormatMessage.h"
#include "MergeMessages.h"
#include "PdfMerger.h"

#include <cstdio>
#include <memory>

namespace {
// The ending that makes a first argument a list file; compared exactly.
constexpr const char* ListFileEnding = ".txt";

bool isListFile(const std::string& path)
{
    const std::string ending = ListFileEnding;
    return path.size() >= ending.size() &&
           path.compare(path.size() - ending.size(), ending.size(), ending) == 0;
}

// One job, guarded: "" when it completed, otherwise the failure's text. The
// merger owns the job's files, so they are closed however the job ends.
std::string appendPair(int32_t quiet, const char* first, const char* second, const char* output)
{
    try {
        auto merger = std::make_unique<PdfMerger>();
        if (quiet != 0) {
            merger->isQuiet = 1;
        }
        if (!merger->appendFiles(first, second, output)) {
            return merger->problem();
        }
        return std::string();
    } catch (const CPdfException& failure) {
        return failure.message();
    } catch (...) {
        return MergeMessages::UnexpectedException;
    }
}

// Reads one line of any length; the path ends at its first CR or LF.
bool readListLine(FILE* list, std::string& line)
{
    line.clear();
    int c = std::fgetc(list);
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
        c = std::fgetc(list);
    }
    return true;
}

class ListFile
{
public:
    explicit ListFile(const std::string& path) : file(std::fopen(path.c_str(), "rb")) {}
    ~ListFile()
    {
        if (file != nullptr) {
            std::fclose(file);
        }
    }
    ListFile(const ListFile&) = delete;
    ListFile& operator=(const ListFile&) = delete;
    FILE* file;
};

// Every line of the list is appended in place to target, in turn; the first
// failure stops the list and is the result.
std::string appendList(int32_t quiet, const std::string& list, const std::string& target)
{
    ListFile listFile(list);
    if (listFile.file == nullptr) {
        return formatMessage(MergeMessages::ListOpenError, list.c_str());
    }
    std::string line;
    while (readListLine(listFile.file, line)) {
        std::string message = appendPair(quiet, target.c_str(), line.c_str(), nullptr);
        if (!message.empty()) {
            return message;
        }
    }
    return std::string();
}
} // namespace

std::string CorvexComCore::getCorvexFile(const std::string& first, const std::string& second,
                                         const std::string& output)
{
    if (isListFile(first)) {
        return appendList(m_quiet, first, output);
    }
    std::string outputArgument = !output.empty() && output[0] == '-' ? output : "-o" + output;
    return appendPair(m_quiet, first.c_str(), second.c_str(), outputArgument.c_str());
}

std::string CorvexComCore::getCorvexToFile(const std::string& input, const std::string& output)
{
    if (isListFile(input)) {
        return appendList(m_quiet, input, output);
    }
    return appendPair(m_quiet, output.c_str(), input.c_str(), nullptr);
}
