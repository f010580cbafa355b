// JobConsole: what one job prints on standard output. Progress and success
// lines are left out when the job is quiet; problems that the job only
// prints (a failed copy or replacement) always appear, and the last of them
// is kept as the job's result. Progress dots count the job's text searches:
// one dot after every 5001.
#ifndef CORVEX_MERGE_MESSAGES_JOBCONSOLE_H
#define CORVEX_MERGE_MESSAGES_JOBCONSOLE_H

#include <cstdint>
#include <functional>
#include <string>

class JobConsole
{
public:
    explicit JobConsole(bool quiet) : quiet(quiet) {}

    bool isQuiet() const { return quiet; }
    void print(const std::string& text) const;
    void printProgress(const std::string& text) const;
    // One text search of the job, toward the progress dots.
    void countSearch();
    // Called every few searches, for a caller's display of how the job goes.
    void setTicker(std::function<void()> tick) { ticker = std::move(tick); }
    // Prints a problem that does not fail the job and keeps it, without its
    // final line end, as the job's result. Returns false for the caller to pass on.
    bool reportProblem(const std::string& text);
    const std::string& problem() const { return problemText; }

private:
    bool quiet;
    int32_t searchCount = 0;
    std::function<void()> ticker;
    std::string problemText;
};

#endif
