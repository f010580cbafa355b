#include "JobRunner.h"

#include "CPdfException.h"
#include "FormatMessage.h"
#include "ListFile.h"
#include "MergeMessages.h"
#include "PdfMerger.h"

namespace {
// The prefix by which an output argument may be marked; an argument that
// starts with '-' must carry it.
constexpr char OutputOption[] = "-o";
constexpr size_t OutputOptionLength = sizeof OutputOption - 1;
} // namespace

std::string JobRunner::getCorvexFile(const std::string& first, const std::string& second,
                                     const std::string& output)
{
    if (ListFile::isListFile(first)) {
        return appendList(first, output);
    }
    std::string outputPath = output;
    if (!output.empty() && output[0] == '-') {
        if (output.compare(0, OutputOptionLength, OutputOption) != 0) {
            return MergeMessages::WrongOutputArgument;
        }
        outputPath = output.substr(OutputOptionLength);
    }
    return appendPair(MergeRequest::twoInputs(first, second, outputPath));
}

std::string JobRunner::getCorvexToFile(const std::string& input, const std::string& target)
{
    if (ListFile::isListFile(input)) {
        return appendList(input, target);
    }
    return appendPair(MergeRequest::inPlace(input, target));
}

// One job, guarded: "" when it completed, otherwise the failure's text. The
// job owns its files, so they are closed however it ends.
std::string JobRunner::appendPair(MergeRequest request)
{
    request.password = password;
    try {
        PdfMerger merger(quiet);
        if (!merger.appendFiles(request)) {
            return merger.problem();
        }
        return std::string();
    } catch (const CPdfException& failure) {
        return failure.message();
    } catch (...) {
        return MergeMessages::UnexpectedException;
    }
}

// Every line of the list is appended in place to target, in turn; the first
// failure stops the list and is the result.
std::string JobRunner::appendList(const std::string& list, const std::string& target)
{
    ListFile listFile(list);
    if (!listFile.isOpen()) {
        return formatMessage(MergeMessages::ListOpenError, list.c_str());
    }
    std::string line;
    while (listFile.readLine(line)) {
        std::string message = appendPair(MergeRequest::inPlace(line, target));
        if (!message.empty()) {
            return message;
        }
    }
    return std::string();
}
