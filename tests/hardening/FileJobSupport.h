// What the tests of jobs that must never lose or change a user's file share:
// a folder with a target of one page and inputs to append to it, a large
// input whose output is written in many pieces, quiet jobs through the
// component's work, the temporary files a folder holds, and jobs run in a
// child process while the test goes on (to kill them at a chosen call, or to
// run a second job beside them).
#ifndef CORVEX_TESTS_HARDENING_FILEJOBSUPPORT_H
#define CORVEX_TESTS_HARDENING_FILEJOBSUPPORT_H

#include "MergeTestSupport.h"
#include "PdfBuilder.h"
#include "CPdfException.h"
#include "PeerTools.h"
#include "io/MergeInput.h"
#include "job/JobRunner.h"

#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fileJobs {

using namespace MergeTest;

// A document of one page whose content stream holds about contentBytes, so
// that its join is written in pieces (the output buffer is 256 KiB).
inline std::string largeDocument(size_t contentBytes)
{
    std::string content;
    while (content.size() < contentBytes) {
        content += "0 0 m 100 100 l S\n";
    }
    std::string body = "%PDF-1.4\n"
                       "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
                       "2 0 obj\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n"
                       "3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] "
                       "/Contents 4 0 R >>\nendobj\n" +
                       pdfbuilder::streamObject(4, "", content);
    return pdfbuilder::withClassicXref(body, "/Root 1 0 R");
}

// The page count of path as qpdf, mutool and this program's reader each
// open it, rebuilding its cross-reference where they must (as they do for a
// file whose update was cut short): that count when all three open it and
// agree, else -1.
inline int pagesAsEveryReaderOpensThem(const std::string& path)
{
    // qpdf's count is the line of digits among its warnings.
    CommandResult qpdf = runCommand("qpdf --show-npages " + quote(path));
    std::istringstream lines(qpdf.output);
    std::string line;
    int count = -1;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos) {
            count = std::atoi(line.c_str());
        }
    }
    CommandResult mutool = runCommand("mutool info " + quote(path));
    size_t at = mutool.output.find("\nPages: ");
    int own = -1;
    try {
        MergeInput input;
        input.open(path, std::string());
        input.findPagesRoot();
        own = static_cast<int>(input.pageCount());
    } catch (const CPdfException&) {
    }
    if ((qpdf.status != 0 && qpdf.status != 3) || mutool.status != 0 ||
        at == std::string::npos) {
        return -1;
    }
    return count == std::atoi(mutool.output.c_str() + at + 8) && count == own ? count : -1;
}

// The files of a folder whose names start with "temp_".
inline std::vector<std::string> temporaries(const std::string& folder)
{
    std::vector<std::string> found;
    for (const std::string& name : listFolder(folder)) {
        if (name.compare(0, 5, "temp_") == 0) {
            found.push_back(name);
        }
    }
    return found;
}

inline ino_t fileNumber(const std::string& path)
{
    struct stat status;
    return ::stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

class FileJobTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(dir.path.empty());
        // Open to the unprivileged user of the permission cases.
        ASSERT_EQ(::chmod(dir.path.c_str(), 0755), 0);
        target = dir.file("target.pdf");
        second = dir.file("second.pdf");
        large = dir.file("large.pdf");
        writeFile(target, readFile(fixture("plain-a.pdf")));
        writeFile(second, readFile(fixture("plain-b.pdf")));
        writeFile(large, largeDocument(700 * 1024));
        original = readFile(target);
    }

    // A quiet in-place append of input to the target; what it printed is
    // kept. rewrite: the target rewritten whole into a new file beside it,
    // where it would otherwise take the join as an update.
    std::string append(const std::string& input, bool rewrite = false)
    {
        JobRunner core;
        core.setQuiet(true);
        core.setRewrite(rewrite);
        ::testing::internal::CaptureStdout();
        std::string result = core.getCorvexToFile(input, target);
        printed = ::testing::internal::GetCapturedStdout();
        return result;
    }

    std::string join(const std::string& first, const std::string& second, const std::string& output)
    {
        JobRunner core;
        core.setQuiet(true);
        ::testing::internal::CaptureStdout();
        std::string result = core.getCorvexFile(first, second, output);
        printed = ::testing::internal::GetCapturedStdout();
        return result;
    }

    void expectTargetUntouched(const std::string& where)
    {
        EXPECT_TRUE(readFile(target) == original) << where << ": the target changed";
    }

    // A valid merged file of the pages given.
    static void expectMerged(const std::string& path, int pages, const std::string& where)
    {
        ASSERT_TRUE(peerToolInstalled("qpdf")) << where;
        EXPECT_EQ(pageCount(path), pages) << where;
        EXPECT_EQ(qpdfProblems(path), "") << where;
    }

    TempDir dir;
    std::string target, second, large, original, printed;
};

// A job in a child process, started at once; the test goes on beside it.
class ChildJob
{
public:
    explicit ChildJob(const std::function<std::string()>& work)
    {
        int channel[2];
        if (::pipe(channel) != 0) {
            return;
        }
        std::fflush(nullptr);
        child = ::fork();
        if (child == 0) {
            ::close(channel[0]);
            std::string result = work();
            (void)!::write(channel[1], result.data(), result.size());
            ::_exit(0);
        }
        ::close(channel[1]);
        output = channel[0];
    }
    ~ChildJob()
    {
        if (child > 0 && !ended) {
            ::kill(child, SIGKILL);
            finish();
        }
    }
    ChildJob(const ChildJob&) = delete;
    ChildJob& operator=(const ChildJob&) = delete;

    bool started() const { return child > 0; }
    bool stillRunning() { return child > 0 && !ended && ::waitpid(child, &status, WNOHANG) == 0; }

    // Waits for the end: true when the job returned (result holds its text),
    // false when a signal ended it (signal says which).
    bool finish()
    {
        char buffer[4096];
        ssize_t got;
        while ((got = ::read(output, buffer, sizeof buffer)) > 0) {
            result.append(buffer, static_cast<size_t>(got));
        }
        ::close(output);
        if (!ended) {
            while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
            ended = true;
        }
        signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    std::string result;
    int signal = 0;

private:
    pid_t child = -1;
    int output = -1;
    int status = 0;
    bool ended = false;
};

// A point where a child's job stops until the test lets it go on: the child
// calls arrive() (from a fault's action), the test waits for that, then opens.
class Gate
{
public:
    Gate() { ok = ::pipe(arrived) == 0 && ::pipe(go) == 0; }
    ~Gate()
    {
        for (int end : {arrived[0], arrived[1], go[0], go[1]}) {
            ::close(end);
        }
    }
    Gate(const Gate&) = delete;
    Gate& operator=(const Gate&) = delete;

    void arrive()
    {
        char byte = 1;
        (void)!::write(arrived[1], &byte, 1);
        (void)!::read(go[0], &byte, 1);
    }
    bool waitArrival()
    {
        char byte = 0;
        return ok && ::read(arrived[0], &byte, 1) == 1;
    }
    void open()
    {
        char byte = 1;
        (void)!::write(go[1], &byte, 1);
    }

private:
    bool ok = false;
    int arrived[2] = {-1, -1}, go[2] = {-1, -1};
};

} // namespace fileJobs

#endif
