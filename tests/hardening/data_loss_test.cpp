// Faults during an in-place append (getCorvexToFile) that must not lose a
// file: write, flush, close and rename failures injected at the C library
// (FileFaults.h), a second input that vanishes or shrinks mid-job, the
// temporary file on another file system than the target, and a read-only
// target, target folder or current folder. In every case the target is left
// byte for byte as it was, or is replaced whole by a valid merged file; a
// failure is the job's result, and no partial file is left behind.
#include "FileFaults.h"
#include "HardeningSupport.h"
#include "LimitedRun.h"
#include "MergeTestSupport.h"
#include "PdfBuilder.h"
#include "PeerTools.h"
#include "job/JobRunner.h"

#include <cerrno>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace MergeTest;
using fileFaults::Operation;

namespace {

// The user the permission cases run as when the tests run as root, whom
// file permissions do not stop.
constexpr uid_t kNobody = 65534;
constexpr gid_t kNoGroup = 65534;

// A document of one page whose content stream is large enough that the
// merged output is written in several pieces (the output buffer is 256 KiB).
std::string largeDocument()
{
    std::string content;
    while (content.size() < 700 * 1024) {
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

class DataLoss : public ::testing::Test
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
        writeFile(large, largeDocument());
        original = readFile(target);
    }

    // A quiet in-place append of input to the target, with the current
    // folder where the temporary file is made.
    std::string append(const std::string& input, const std::string& folder)
    {
        WorkingDirectory here(folder);
        EXPECT_TRUE(here.changed);
        JobRunner core;
        core.setQuiet(true);
        ::testing::internal::CaptureStdout();
        std::string result = core.getCorvexToFile(input, target);
        printed = ::testing::internal::GetCapturedStdout();
        return result;
    }

    void expectTargetUntouched(const std::string& where)
    {
        EXPECT_TRUE(readFile(target) == original) << where << ": the target changed";
    }

    // A valid merged file of the first input's page and those of another.
    void expectMerged(const std::string& path, int pages, const std::string& where)
    {
        ASSERT_TRUE(peerToolInstalled("qpdf")) << where;
        EXPECT_EQ(pageCount(path), pages) << where;
        EXPECT_EQ(qpdfProblems(path), "") << where;
    }

    // The files of a folder whose names start with "temp_".
    static std::vector<std::string> temporaries(const std::string& folder)
    {
        std::vector<std::string> found;
        for (const std::string& name : listFolder(folder)) {
            if (name.compare(0, 5, "temp_") == 0) {
                found.push_back(name);
            }
        }
        return found;
    }

    TempDir dir;
    std::string target, second, large, original, printed;
};

// A failed write, flush or close of the temporary file fails the job with
// the output's write message; the target is as it was and the partial
// temporary file is removed.
TEST_F(DataLoss, FailedOutputWritesKeepTheTarget)
{
    struct Case
    {
        const char* name;
        Operation operation;
        int nth;
        int error;
        bool largeInput;
    } cases[] = {
        {"first write, disk full", Operation::Write, 1, ENOSPC, false},
        {"write part way through the output", Operation::Write, 2, ENOSPC, true},
        {"last write of a large output", Operation::Write, 3, EIO, true},
        {"flush", Operation::Flush, 1, EIO, false},
        {"close", Operation::Close, 1, EIO, false},
        {"close after a large output", Operation::Close, 1, ENOSPC, true},
    };
    for (const Case& c : cases) {
        fileFaults::Armed armed;
        fileFaults::failAt(c.operation, "/temp_", c.nth, c.error);
        std::string result = append(c.largeInput ? large : second, dir.path);
        EXPECT_EQ(fileFaults::fired(), 1) << c.name;
        std::string expected =
            "Write error on output file: 'temp_%s.tmp', err no: " + std::to_string(c.error);
        EXPECT_TRUE(hardening::matchesFormat(expected.c_str(), result.c_str()))
            << c.name << ": " << result;
        expectTargetUntouched(c.name);
        EXPECT_EQ(temporaries(dir.path), std::vector<std::string>()) << c.name;
    }
}

// The same with a real file-size limit: the first piece of a large output
// is written, the second stops part way (RLIMIT_FSIZE, as a full disk does).
TEST_F(DataLoss, FileSizeLimitPartWayThroughTheOutput)
{
    std::string input = large, folder = dir.path, path = target;
    hardening::ChildRun run = hardening::runLimited([&] {
        // Past the first 256 KiB piece, short of the whole output.
        struct rlimit size = {400 * 1024, 400 * 1024};
        std::signal(SIGXFSZ, SIG_IGN);
        if (::setrlimit(RLIMIT_FSIZE, &size) != 0 || ::chdir(folder.c_str()) != 0) {
            return std::string("cannot set up the limit");
        }
        JobRunner core;
        core.setQuiet(true);
        return core.getCorvexToFile(input, path);
    });
    EXPECT_TRUE(run.completed()) << run.describe();
    EXPECT_TRUE(hardening::matchesFormat("Write error on output file: 'temp_%s.tmp', err no: 27",
                                         run.result.c_str()))
        << run.result;
    expectTargetUntouched("file-size limit");
    EXPECT_EQ(temporaries(dir.path), std::vector<std::string>());
}

// When the temporary file cannot take the target's place, the target stays
// as it was and the merged result stays whole in the temporary file.
TEST_F(DataLoss, FailedReplacementKeepsBothFiles)
{
    struct Case
    {
        const char* name;
        int renameError;
        // A second fault, in the copy beside the target that stands in for
        // a rename across file systems: the operation and its error.
        Operation copyFault;
        int copyError;
        std::string reason;
        int reported;
    } cases[] = {
        {"rename refused", EACCES, Operation::Open, 0,
         " - File or directory specified by newname already exists or could not be created "
         "(invalid path); or oldname is a directory and newname specifies a different path.",
         EACCES},
        {"another file system, copy beside the target fails to write", EXDEV, Operation::Write,
         ENOSPC, "", ENOSPC},
        {"another file system, copy beside the target fails to close", EXDEV, Operation::Close, EIO,
         "", EIO},
        {"another file system, final rename beside the target fails", EXDEV, Operation::Rename, EIO,
         "", EIO},
    };
    for (const Case& c : cases) {
        fileFaults::Armed armed;
        fileFaults::failAt(Operation::Rename, "target.pdf", 1, c.renameError);
        if (c.copyError != 0) {
            // The copy is a temporary file in the target's folder, then
            // renamed onto the target.
            fileFaults::failAt(
                c.copyFault, c.copyFault == Operation::Rename ? "target.pdf" : dir.path + "/temp_",
                1, c.copyError);
        }
        std::string scratch = dir.file("cwd");
        ASSERT_EQ(::mkdir(scratch.c_str(), 0755), 0);
        std::string result = append(second, scratch);
        std::vector<std::string> left = temporaries(scratch);
        ASSERT_EQ(left.size(), 1u) << c.name << ": " << result;
        std::string temporary = "temp_" + left[0].substr(5);
        EXPECT_EQ(result, "Unable to rename file: '" + temporary + "' to '" + target +
                              "', code: -1" + c.reason + "\nrename error: '" + target + "', " +
                              std::to_string(c.reported))
            << c.name;
        EXPECT_EQ(printed, result + "\r\n") << c.name;
        expectTargetUntouched(c.name);
        expectMerged(scratch + "/" + temporary, 2, c.name);
        EXPECT_EQ(temporaries(dir.path), std::vector<std::string>()) << c.name;
        runCommand("rm -rf " + quote(scratch));
    }
}

// The temporary file made in a current folder on another file system than
// the target's: the target is still replaced whole, and no temporary file
// is left in either folder.
TEST_F(DataLoss, TemporaryFileOnAnotherFileSystem)
{
    struct stat here, shm;
    if (::stat(dir.path.c_str(), &here) != 0 || ::stat("/dev/shm", &shm) != 0 ||
        here.st_dev == shm.st_dev) {
        GTEST_SKIP() << "/dev/shm is no file system of its own beside " << dir.path;
    }
    char pattern[] = "/dev/shm/corvex-harden-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    std::string other = pattern;

    // The current folder elsewhere, the target here.
    EXPECT_EQ(append(second, other), "");
    expectMerged(target, 2, "current folder on /dev/shm");
    EXPECT_EQ(temporaries(other), std::vector<std::string>());
    EXPECT_EQ(temporaries(dir.path), std::vector<std::string>());

    // The target elsewhere, the current folder here.
    std::string moved = other + "/target.pdf";
    writeFile(moved, original);
    target = moved;
    EXPECT_EQ(append(second, dir.path), "");
    expectMerged(target, 2, "target on /dev/shm");
    EXPECT_EQ(temporaries(other), std::vector<std::string>());
    EXPECT_EQ(temporaries(dir.path), std::vector<std::string>());
    runCommand("rm -rf " + quote(other));
}

// The second input removed or cut short after the reader has opened it and
// read its cross-reference, before its objects are copied (the output file
// is opened in between). The job reads what its one handle still sees: it
// fails with the system's message and leaves no output, or it writes a
// valid file; never a broken one.
TEST_F(DataLoss, SecondInputThatChangesMidJob)
{
    struct Case
    {
        const char* name;
        std::function<void(const std::string&)> change;
    } cases[] = {
        {"removed", [](const std::string& path) { std::remove(path.c_str()); }},
        {"cut to half",
         [](const std::string& path) {
             std::string bytes = readFile(path);
             writeFile(path, bytes.substr(0, bytes.size() / 2));
         }},
        {"emptied", [](const std::string& path) { writeFile(path, ""); }},
    };
    std::string output = dir.file("out.pdf");
    for (const Case& c : cases) {
        writeFile(second, readFile(fixture("plain-b.pdf")));
        fileFaults::Armed armed;
        std::string path = second;
        fileFaults::beforeOpen("out.pdf", 1, [&] { c.change(path); });
        JobRunner runner;
        runner.setQuiet(true);
        std::string result = runner.getCorvexFile(target, second, output);
        EXPECT_EQ(fileFaults::fired(), 1) << c.name;
        if (result.empty()) {
            expectMerged(output, 2, c.name);
        } else {
            EXPECT_TRUE(hardening::isSystemResult(result)) << c.name << ": " << result;
            EXPECT_FALSE(exists(output)) << c.name;
        }
        std::remove(output.c_str());
    }
}

// Permissions, as an unprivileged user in a child (root is not stopped by
// them): a read-only current folder, a read-only target folder, and a
// read-only target in a writable folder.
TEST_F(DataLoss, ReadOnlyPlaces)
{
    bool root = ::geteuid() == 0;
    std::string work = dir.file("work"), locked = dir.file("locked"), open = dir.file("open");
    for (const std::string& folder : {work, locked, open}) {
        ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    }
    // The user writes in work and open only.
    auto ownFolder = [&](const std::string& folder) {
        return !root || ::chown(folder.c_str(), kNobody, kNoGroup) == 0;
    };
    ASSERT_TRUE(ownFolder(work) && ownFolder(open));

    struct Case
    {
        const char* name;
        std::string folder;  // holds the target
        std::string current; // the current folder
        mode_t targetMode;
        const char* result; // format of the expected result
        bool replaced;      // the target holds the merged file afterwards
    } cases[] = {
        {"read-only current folder", open, locked, 0644,
         "Unable to create temporary file: 'temp_%s.tmp', err no: 13", false},
        {"read-only target folder", locked, work, 0644,
         "Unable to rename file: 'temp_%s.tmp' to '%s', code: -1 - File or directory specified "
         "by newname already exists or could not be created (invalid path); or oldname is a "
         "directory and newname specifies a different path.\nrename error: '%s', 13",
         false},
        // Replacing a file is up to its folder, not to the file's own mode.
        {"read-only target in a writable folder", open, work, 0444, "", true},
    };
    for (const Case& c : cases) {
        std::string path = c.folder + "/target.pdf";
        ASSERT_EQ(::chmod(locked.c_str(), 0755), 0);
        std::remove(path.c_str());
        writeFile(path, original);
        ASSERT_EQ(::chmod(path.c_str(), c.targetMode), 0);
        if (root) {
            ASSERT_EQ(::chown(path.c_str(), kNobody, kNoGroup), 0);
        } else {
            ASSERT_EQ(::chmod(locked.c_str(), 0555), 0);
        }
        std::string input = second, current = c.current;
        hardening::ChildRun run = hardening::runLimited([&] {
            if (root && (::setgid(kNoGroup) != 0 || ::setuid(kNobody) != 0)) {
                return std::string("cannot become an unprivileged user");
            }
            if (std::freopen("/dev/null", "w", stdout) == nullptr ||
                ::chdir(current.c_str()) != 0) {
                return std::string("cannot enter the current folder");
            }
            JobRunner core;
            core.setQuiet(true);
            return core.getCorvexToFile(input, path);
        });
        EXPECT_TRUE(run.completed()) << c.name << ": " << run.describe();
        EXPECT_TRUE(hardening::matchesFormat(c.result, run.result.c_str()))
            << c.name << ": " << run.result;
        if (c.replaced) {
            expectMerged(path, 2, c.name);
        } else {
            EXPECT_TRUE(readFile(path) == original) << c.name << ": the target changed";
        }
        EXPECT_EQ(temporaries(c.folder), std::vector<std::string>()) << c.name;
        runCommand("rm -f " + quote(work) + "/temp_*");
    }
}

// A missing target becomes a copy of the input; a copy that fails to write
// is removed, not left half written.
TEST_F(DataLoss, FailedCopyLeavesNoTarget)
{
    for (Operation operation : {Operation::Write, Operation::Flush, Operation::Close}) {
        std::remove(target.c_str());
        fileFaults::Armed armed;
        fileFaults::failAt(operation, "target.pdf", 1, ENOSPC);
        std::string result = append(large, dir.path);
        EXPECT_EQ(result, "Error writing output file: '" + target + "', err no: 28");
        EXPECT_FALSE(exists(target));
    }
}

// The two-input form writes its output file directly: a job that fails
// after opening it removes what it wrote, while an output that a job fails
// before reaching keeps what it held.
TEST_F(DataLoss, FailedJobLeavesNoPartialOutput)
{
    std::string output = dir.file("out.pdf");
    struct Case
    {
        const char* name;
        Operation operation;
        int error;
        std::string second;
        std::string result;
        bool outputRemains;
    } cases[] = {
        {"write fails part way", Operation::Write, ENOSPC, large,
         "Write error on output file: '" + output + "', err no: 28", false},
        {"close fails", Operation::Close, EIO, second,
         "Write error on output file: '" + output + "', err no: 5", false},
        {"second input refused before the output is opened", Operation::Write, 0,
         unrepairable(), "PDF file was damaged", true},
    };
    for (const Case& c : cases) {
        writeFile(output, "kept");
        fileFaults::Armed armed;
        if (c.error != 0) {
            fileFaults::failAt(c.operation, "/out.pdf", 1, c.error);
        }
        JobRunner core;
        core.setQuiet(true);
        EXPECT_EQ(core.getCorvexFile(target, c.second, output), c.result) << c.name;
        if (c.outputRemains) {
            EXPECT_EQ(readFile(output), "kept") << c.name;
        } else {
            EXPECT_FALSE(exists(output)) << c.name;
        }
    }
}

} // namespace
