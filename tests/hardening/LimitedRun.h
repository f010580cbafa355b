// Runs one piece of work in a forked child under resource limits, so that a
// crash, a hang or a memory blow-up fails the case that caused it instead of
// the whole test program. The child sends back the text the work returned;
// the parent learns how the child ended and its peak resident memory.
//
// Limits: CPU time through RLIMIT_CPU (a busy loop is killed by SIGXCPU), a
// wall-clock alarm for work that blocks, and the address space through
// RLIMIT_AS. The address-space limit is left off under the sanitizers, whose
// shadow memory reserves terabytes of addresses; there the peak resident
// memory is not judged either, since the sanitizer's own bookkeeping counts.
#ifndef CORVEX_TESTS_HARDENING_LIMITEDRUN_H
#define CORVEX_TESTS_HARDENING_LIMITEDRUN_H

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define CORVEX_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define CORVEX_TEST_SANITIZED 1
#endif
#endif
#ifndef CORVEX_TEST_SANITIZED
#define CORVEX_TEST_SANITIZED 0
#endif

namespace hardening {

struct Limits
{
    // CPU seconds: the work must answer within one second; the margin is for
    // slow machines. The sanitizers' debug builds run several times slower,
    // so there the limit only catches work that does not end.
    unsigned cpuSeconds = CORVEX_TEST_SANITIZED ? 30 : 3;
    // Wall-clock seconds for work that waits instead of computing; generous,
    // since the machine may be busy with other work.
    unsigned wallSeconds = CORVEX_TEST_SANITIZED ? 300 : 60;
    // Address space of the child, in bytes: large enough for the test program
    // itself, small enough that a run-away allocation fails at once.
    unsigned long long addressSpace = 1ULL << 30;
};

// Peak resident memory a case may reach, in KiB, above what the test program
// had when it forked: the work on an input under 1 MiB must stay under 64 MiB.
constexpr long kPeakMemoryKiB = 64 * 1024;

struct ChildRun
{
    bool exited = false;    // ended by itself through _exit
    int exitStatus = -1;    // its status when it exited
    int signal = 0;         // the signal that ended it otherwise
    long peakMemoryKiB = 0; // peak resident memory it added to what it inherited
    std::string result;     // what the work returned

    bool completed() const { return exited && exitStatus == 0; }

    // How the child ended, for failure messages.
    std::string describe() const
    {
        if (exited) {
            return "exited with status " + std::to_string(exitStatus) + ", result '" + result +
                   "', peak " + std::to_string(peakMemoryKiB) + " KiB";
        }
        std::string name = signal == SIGXCPU   ? "SIGXCPU (CPU time limit)"
                           : signal == SIGALRM ? "SIGALRM (wall-clock limit)"
                           : signal == SIGKILL ? "SIGKILL (memory or time)"
                                               : strsignal(signal);
        return "killed by " + name;
    }

    // Whether the memory it used fits the bound (always, where it is not judged).
    bool memoryWithinBound() const
    {
        return CORVEX_TEST_SANITIZED || peakMemoryKiB < kPeakMemoryKiB;
    }
};

inline long peakResidentKiB()
{
    struct rusage usage;
    return ::getrusage(RUSAGE_SELF, &usage) == 0 ? usage.ru_maxrss : 0;
}

// Runs work() (returning std::string) in a child under the limits.
template <typename Work> ChildRun runLimited(Work work, const Limits& limits = Limits())
{
    ChildRun run;
    int channel[2];
    if (::pipe(channel) != 0) {
        run.result = "pipe failed";
        return run;
    }
    std::fflush(nullptr);
    pid_t child = ::fork();
    if (child < 0) {
        ::close(channel[0]);
        ::close(channel[1]);
        run.result = "fork failed";
        return run;
    }
    if (child == 0) {
        ::close(channel[0]);
        long inherited = peakResidentKiB();
        struct rlimit cpu = {limits.cpuSeconds, limits.cpuSeconds + 1};
        ::setrlimit(RLIMIT_CPU, &cpu);
        if (!CORVEX_TEST_SANITIZED) {
            struct rlimit space = {limits.addressSpace, limits.addressSpace};
            ::setrlimit(RLIMIT_AS, &space);
        }
        ::alarm(limits.wallSeconds);
        std::string result = work();
        long added = peakResidentKiB() - inherited;
        std::string message = std::to_string(added) + "\n" + result;
        const char* bytes = message.data();
        size_t left = message.size();
        while (left > 0) {
            ssize_t done = ::write(channel[1], bytes, left);
            if (done <= 0) {
                break;
            }
            bytes += done;
            left -= static_cast<size_t>(done);
        }
        std::fflush(nullptr);
        ::_exit(0);
    }
    ::close(channel[1]);
    std::string message;
    char buffer[4096];
    for (;;) {
        ssize_t got = ::read(channel[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        message.append(buffer, static_cast<size_t>(got));
    }
    ::close(channel[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) {
        run.exited = true;
        run.exitStatus = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        run.signal = WTERMSIG(status);
    }
    size_t lineEnd = message.find('\n');
    if (lineEnd != std::string::npos) {
        run.peakMemoryKiB = std::stol(message.substr(0, lineEnd));
        run.result = message.substr(lineEnd + 1);
    }
    return run;
}

} // namespace hardening

#endif
