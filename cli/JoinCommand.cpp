#include "JoinCommand.h"

#include "ConsoleText.h"
#include "FileSystem.h"
#include "InputArguments.h"
#include "MergeCommands.h"
#include "ProgressLine.h"
#include "ReportJson.h"
#include "Utf8Paths.h"
#include "job/JobRunner.h"

#include <cerrno>
#include <cstdio>

namespace {
constexpr char OutputOption[] = "-o";
constexpr char KeepGoingOption[] = "--keep-going";
constexpr char ReportOption[] = "--report=";
constexpr char BookmarksOption[] = "--bookmarks=";
constexpr char FileBookmarks[] = "files";

bool startsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

// One line naming the argument at fault, exit status 2, nothing written.
int refuse(const std::string& problem)
{
    printError("corvex: " + problem);
    return kExitUsage;
}

struct JoinArguments
{
    JoinRequest request;
    bool hasOutput = false;
    std::string reportPath;
    Arguments inputs; // INPUT and PAGES arguments, in order
};

// The options; false with problem set when one is wrong.
bool readOptions(const Arguments& args, JoinArguments& parsed, std::string& problem)
{
    JoinRequest& request = parsed.request;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--quiet") {
            request.quiet = true;
        } else if (arg == "--compact") {
            request.compact = true;
        } else if (isPasswordOption(arg)) {
            request.password = arg.substr(kPasswordOptionLength);
        } else if (arg == KeepGoingOption) {
            request.keepGoing = true;
        } else if (startsWith(arg, ReportOption)) {
            parsed.reportPath = arg.substr(sizeof ReportOption - 1);
            if (parsed.reportPath.empty()) {
                problem = "--report needs a file: --report=FILE";
                return false;
            }
        } else if (startsWith(arg, BookmarksOption)) {
            if (arg.substr(sizeof BookmarksOption - 1) != FileBookmarks) {
                problem = "unknown bookmarks: '" + arg + "' (only --bookmarks=files)";
                return false;
            }
            request.fileBookmarks = true;
        } else if (startsWith(arg, OutputOption)) {
            std::string output = arg.size() > 2 ? arg.substr(2) : std::string();
            if (arg.size() == 2) {
                if (i + 1 == args.size()) {
                    problem = "-o needs an OUTPUT";
                    return false;
                }
                output = args[++i];
            }
            if (parsed.hasOutput) {
                problem = "-o given twice: '" + request.output + "' and '" + output + "'";
                return false;
            }
            parsed.hasOutput = true;
            request.output = output;
        } else {
            parsed.inputs.push_back(arg);
        }
    }
    if (!parsed.hasOutput) {
        problem = "no OUTPUT given: name it with -o OUTPUT";
        return false;
    }
    if (parsed.inputs.empty()) {
        problem = "no INPUT given to join into '" + request.output + "'";
        return false;
    }
    FileSystem::PathKind kind = FileSystem::pathKind(request.output.c_str());
    if (kind == FileSystem::PathKind::Folder || kind == FileSystem::PathKind::Other) {
        problem = "the OUTPUT is not a file: '" + request.output + "'";
        return false;
    }
    return true;
}

bool writeReport(const std::string& path, const JobReport& report)
{
    errno = 0;
    FILE* file = Utf8Paths::openFile(path, "wb");
    if (file == nullptr) {
        printError("corvex: cannot write the report: '" + path + "', err no: " +
                   std::to_string(errno));
        return false;
    }
    std::string json = reportJson(report);
    bool written = std::fwrite(json.data(), 1, json.size(), file) == json.size();
    written = std::fclose(file) == 0 && written;
    if (!written) {
        printError("corvex: cannot write the report: '" + path + "'");
    }
    return written;
}
} // namespace

bool isJoinOption(const std::string& arg)
{
    return arg == KeepGoingOption || startsWith(arg, ReportOption) ||
           startsWith(arg, BookmarksOption);
}

bool isJoinForm(const Arguments& args)
{
    Arguments paths;
    for (const std::string& arg : args) {
        if (arg == "--append") {
            return false;
        }
        if (isJoinOption(arg) || arg == OutputOption) {
            return true;
        }
        if (arg != "--quiet" && arg != "--compact" && !isPasswordOption(arg)) {
            paths.push_back(arg);
        }
    }
    // The three-argument join keeps its form, OUTPUT last (also as -oOUTPUT).
    for (size_t i = 0; i < paths.size(); ++i) {
        if (startsWith(paths[i], OutputOption) && !(paths.size() == 3 && i == 2)) {
            return true;
        }
    }
    return paths.size() > 3;
}

int runJoinCommand(const Arguments& args)
{
    JoinArguments parsed;
    std::string problem;
    if (!readOptions(args, parsed, problem) ||
        !readInputs(parsed.inputs, parsed.request.inputs, problem)) {
        return refuse(problem);
    }
    JoinRequest& request = parsed.request;
    ProgressLine progress(!request.quiet && ConsoleText::isTerminal(stderr));
    request.progress = &progress;
    JobRunner runner;
    JoinOutcome outcome = runner.joinInputs(request);
    std::fflush(stdout);
    if (outcome.status == JoinOutcome::Status::Refused) {
        printError(outcome.message);
        return kExitUsage;
    }
    bool reported = parsed.reportPath.empty() || writeReport(parsed.reportPath, outcome.report);
    if (outcome.status == JoinOutcome::Status::Failed) {
        printError(outcome.message);
        return kExitMergeFailed;
    }
    if (!reported) {
        return kExitMergeFailed;
    }
    return outcome.status == JoinOutcome::Status::DoneWithoutSome ? kExitSkipped : kExitSuccess;
}
