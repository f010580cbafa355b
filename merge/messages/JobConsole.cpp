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

// Searches per tick of a caller's display: often enough for a display
// updated a few times a second, rare enough to cost nothing.
static constexpr int32_t SearchesPerTick = 512;

void JobConsole::countSearch()
{
    if (ticker && searchCount % SearchesPerTick == 0) {
        ticker();
    }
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
