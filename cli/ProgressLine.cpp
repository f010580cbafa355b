#include "ProgressLine.h"

#include "CommandLine.h"
#include "ConsoleText.h"

#include <cinttypes>
#include <cstdio>

namespace {
// A job shorter than this shows no line; the line changes at most this often.
constexpr std::chrono::milliseconds QuietStart(500);
constexpr std::chrono::milliseconds RedrawInterval(100);

std::string bytesText(uint64_t bytes)
{
    char text[32];
    if (bytes < 1024 * 1024) {
        std::snprintf(text, sizeof text, "%" PRIu64 " KB", bytes / 1024);
    } else if (bytes < 1024ULL * 1024 * 1024) {
        std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / (1024 * 1024));
    } else {
        std::snprintf(text, sizeof text, "%.2f GB",
                      static_cast<double>(bytes) / (1024.0 * 1024 * 1024));
    }
    return text;
}
} // namespace

ProgressLine::ProgressLine(bool shown) : shown(shown), start(Clock::now()) {}

void ProgressLine::update(const ProgressState& state)
{
    if (!shown) {
        return;
    }
    Clock::time_point now = Clock::now();
    if (now - start < QuietStart || (drawnLength != 0 && now - lastDrawn < RedrawInterval)) {
        return;
    }
    lastDrawn = now;
    char text[160];
    std::snprintf(text, sizeof text, "corvex: %zu of %zu inputs, %" PRId64 " pages, %s written",
                  state.inputsDone, state.inputs, state.pages,
                  bytesText(state.bytesWritten).c_str());
    std::string line = "\r" + std::string(text);
    size_t length = line.size() - 1;
    if (length < drawnLength) {
        line += std::string(drawnLength - length, ' ');
    }
    // The engine's progress text on standard output comes first.
    std::fflush(stdout);
    ConsoleText::write(stderr, line);
    std::fflush(stderr);
    drawnLength = length;
}

void ProgressLine::clear()
{
    if (drawnLength != 0) {
        ConsoleText::write(stderr, "\r" + std::string(drawnLength, ' ') + "\r");
        drawnLength = 0;
    }
}

void ProgressLine::skipped(const std::string& path, const std::string& message)
{
    clear();
    std::fflush(stdout);
    printError("corvex: skipped '" + path + "': " + message);
}

void ProgressLine::finished()
{
    clear();
    std::fflush(stderr);
}
