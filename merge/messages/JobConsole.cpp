#include "messages/JobConsole.h"

#include "ConsoleText.h"
#include "messages/MergeMessages.h"

#include <cstdio>

// Searches per progress dot: one dot after every 5001 text searches.
static constexpr int32_t SearchesPerDot = 5000;

void JobConsole::print(const std::string& text) const
{
    ConsoleText::write(stdout, text);
    std::fflush(stdout);
}

void JobConsole::printProgress(const std::string& text) const
{
    if (!quiet) {
        print(text);
    }
}

void JobConsole::countSearch()
{
    if (++searchCount > SearchesPerDot) {
        printProgress(MergeMessages::ProgressDot);
        searchCount = 0;
    }
}

bool JobConsole::reportProblem(const std::string& text)
{
    print(text);
    problemText = text;
    while (!problemText.empty() && (problemText.back() == '\n' || problemText.back() == '\r')) {
        problemText.pop_back();
    }
    return false;
}
