// ProgressLine: how a long join of many inputs goes, as one line on
// standard error that updates itself: inputs done of all, pages and bytes
// written. Only on a terminal, and only once the job has run for a moment
// (a short job shows nothing); the inputs a job skips are named on lines
// of their own, also when standard error is no terminal.
#ifndef CORVEX_CLI_PROGRESSLINE_H
#define CORVEX_CLI_PROGRESSLINE_H

#include "job/JobProgress.h"

#include <chrono>
#include <string>

class ProgressLine : public JobProgress
{
public:
    // shown: whether the line may be shown at all (not quiet, a terminal).
    explicit ProgressLine(bool shown);

    void update(const ProgressState& state) override;
    void skipped(const std::string& path, const std::string& message) override;
    void finished() override;

private:
    using Clock = std::chrono::steady_clock;
    void clear();

    bool shown;
    Clock::time_point start;
    Clock::time_point lastDrawn;
    size_t drawnLength = 0; // of the line on screen; 0: none
};

#endif
