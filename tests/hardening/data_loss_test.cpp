// Faults during a join that must not lose a file: write, flush, sync, close,
// creation, rename and truncation failures injected at the C library
// (FileFaults.h), a second input that vanishes or shrinks mid-job, and
// read-only targets and folders. An in-place target takes the join as an
// update written after its bytes, or, rewritten, as a new file beside it
// that replaces it (as a two-input join's OUTPUT does): in every case the
// file is left byte for byte as it was, or holds the whole merged file; a
// failure is the job's result, and no temporary file is left.
#include "FileFaults.h"
#include "FileJobSupport.h"
#include "HardeningSupport.h"
#include "LimitedRun.h"

#include <cerrno>
#include <csignal>
#include <sys/resource.h>

using namespace fileJobs;
using fileFaults::Operation;

namespace {

// The user the permission cases run as when the tests run as root, whom
// file permissions do not stop.
constexpr uid_t kNobody = 65534;
constexpr gid_t kNoGroup = 65534;

using DataLoss = FileJobTest;

// A failed write, flush, sync or close fails the job with the output's
// write message and leaves the target as it was, byte for byte: an update,
// written after the target's bytes, is cut off again (also when the sync
// after its last line fails); a rewrite's temporary file is removed. A full
// disk says so (error number 28).
TEST_F(DataLoss, FailedOutputWritesKeepTheTarget)
{
    struct Case
    {
        bool rewrite;
        const char* name;
        Operation operation;
        int nth;
        int error;
        bool largeInput;
    } cases[] = {
        {true, "first write, disk full", Operation::Write, 1, ENOSPC, false},
        {true, "write part way through the output", Operation::Write, 2, ENOSPC, true},
        {true, "last write of a large output", Operation::Write, 3, EIO, true},
        {true, "flush", Operation::Flush, 1, EIO, false},
        {true, "close", Operation::Close, 1, EIO, false},
        {true, "close after a large output", Operation::Close, 1, ENOSPC, true},
        {true, "sync to the disk", Operation::Sync, 1, EIO, false},
        {true, "sync of a large output, disk full", Operation::Sync, 1, ENOSPC, true},
        {false, "first write, disk full", Operation::Write, 1, ENOSPC, false},
        {false, "write part way through the update", Operation::Write, 2, ENOSPC, true},
        {false, "last write of a large update", Operation::Write, 3, EIO, true},
        {false, "flush before the section is named", Operation::Flush, 1, EIO, false},
        {false, "sync before the section is named", Operation::Sync, 1, EIO, false},
        {false, "sync of a large update, disk full", Operation::Sync, 1, ENOSPC, true},
        {false, "sync after the section is named", Operation::Sync, 2, EIO, false},
        // The job's first look at the target opens and closes it: the
        // second close of the target is the update's.
        {false, "close", Operation::Close, 2, EIO, true},
    };
    for (const Case& c : cases) {
        std::string where = std::string(c.rewrite ? "rewrite: " : "update: ") + c.name;
        fileFaults::Armed armed;
        fileFaults::failAt(c.operation, c.rewrite ? "/temp_" : "/target.pdf", c.nth, c.error);
        std::string result = append(c.largeInput ? large : second, c.rewrite);
        EXPECT_EQ(fileFaults::fired(), 1) << where;
        std::string expected = "Write error on output file: '" +
                               (c.rewrite ? dir.path + "/temp_%s.tmp" : target) +
                               "', err no: " + std::to_string(c.error);
        EXPECT_TRUE(hardening::matchesFormat(expected.c_str(), result.c_str()))
            << where << ": " << result;
        expectTargetUntouched(where);
        EXPECT_EQ(temporaries(dir.path), std::vector<std::string>()) << where;
    }
}

// An update that cannot be cut off again after it failed says so beside
// the failure, which stays the result; the target then has bytes after its
// own that no section names, and still opens as it was.
TEST_F(DataLoss, FailedCutBackIsPrinted)
{
    fileFaults::Armed armed;
    fileFaults::failAt(Operation::Write, "/target.pdf", 2, ENOSPC);
    fileFaults::failAt(Operation::Truncate, "/target.pdf", 1, EIO);
    std::string result = append(large);
    EXPECT_EQ(result, "Write error on output file: '" + target + "', err no: 28");
    EXPECT_EQ(printed, "Unable to cut file: '" + target +
                           "' back to its length before the join, err no: 5\r\n");
    std::string after = readFile(target);
    EXPECT_TRUE(after.size() > original.size() && after.compare(0, original.size(), original) == 0);
    EXPECT_EQ(pagesAsEveryReaderOpensThem(target), 1);
}

// The same with a real file-size limit: the first piece of a large output
// is written, the second stops part way (RLIMIT_FSIZE, as a full disk does).
TEST_F(DataLoss, FileSizeLimitPartWayThroughTheOutput)
{
    for (bool rewrite : {false, true}) {
        std::string input = large, path = target;
        hardening::ChildRun run = hardening::runLimited([&] {
            // Past the first 256 KiB piece, short of the whole output.
            struct rlimit size = {400 * 1024, 400 * 1024};
            std::signal(SIGXFSZ, SIG_IGN);
            if (::setrlimit(RLIMIT_FSIZE, &size) != 0) {
                return std::string("cannot set up the limit");
            }
            JobRunner core;
            core.setQuiet(true);
            core.setRewrite(rewrite);
            return core.getCorvexToFile(input, path);
        });
        EXPECT_TRUE(run.completed()) << run.describe();
        std::string expected = "Write error on output file: '" +
                               (rewrite ? dir.path + "/temp_%s.tmp" : target) + "', err no: 27";
        EXPECT_TRUE(hardening::matchesFormat(expected.c_str(), run.result.c_str()))
            << rewrite << ": " << run.result;
        expectTargetUntouched(rewrite ? "file-size limit, rewrite" : "file-size limit, update");
        EXPECT_EQ(temporaries(dir.path), std::vector<std::string>());
    }
}

// When the new file cannot take the target's place, the target stays as it
// was, the problem is printed and is the result, and the new file is gone:
// it holds nothing the target lacks, since the target is intact.
TEST_F(DataLoss, FailedReplacementKeepsTheTarget)
{
    struct Case
    {
        const char* name;
        int error;
        std::string reason;
    } cases[] = {
        {"rename refused", EACCES,
         " - File or directory specified by newname already exists or could not be created "
         "(invalid path); or oldname is a directory and newname specifies a different path."},
        {"another file system (the target a mount of its own)", EXDEV, ""},
        {"input/output error", EIO, ""},
    };
    for (const Case& c : cases) {
        fileFaults::Armed armed;
        fileFaults::failAt(Operation::Rename, "target.pdf", 1, c.error);
        std::string temporary;
        fileFaults::beforeCall(Operation::Sync, "/temp_", 1, [&] {
            std::vector<std::string> made = temporaries(dir.path);
            temporary = made.empty() ? "none" : made[0];
        });
        std::string result = append(second, true);
        EXPECT_EQ(result, "Unable to rename file: '" + dir.path + "/" + temporary + "' to '" +
                              target + "', code: -1" + c.reason + "\nrename error: '" + target +
                              "', " + std::to_string(c.error))
            << c.name;
        EXPECT_EQ(printed, result + "\r\n") << c.name;
        expectTargetUntouched(c.name);
        EXPECT_EQ(temporaries(dir.path), std::vector<std::string>()) << c.name;
    }
}

// A rewrite's temporary file is made beside the target, on the target's
// file system, never in the current folder (which may be another volume,
// read-only, or a caller's folder that has nothing to do with the files).
// An update makes none.
TEST_F(DataLoss, TemporaryFileBesideTheTarget)
{
    std::string elsewhere = dir.file("cwd");
    ASSERT_EQ(::mkdir(elsewhere.c_str(), 0755), 0);
    WorkingDirectory here(elsewhere);
    ASSERT_TRUE(here.changed);
    for (bool list : {false, true}) {
        std::string input = list ? dir.file("list.txt") : second;
        writeFile(dir.file("list.txt"), second + "\n" + large + "\n");
        fileFaults::Armed armed;
        fileFaults::beforeCall(Operation::Create, "/temp_", 1, [] {});
        EXPECT_EQ(append(input), "") << list;
        EXPECT_EQ(fileFaults::fired(), 0) << list;
    }
    writeFile(target, original);
    for (bool list : {false, true}) {
        fileFaults::Armed armed;
        std::vector<std::string> beside, current;
        fileFaults::beforeCall(Operation::Write, "/temp_", 1, [&] {
            beside = temporaries(dir.path);
            current = temporaries(elsewhere);
        });
        std::string input = second;
        if (list) {
            input = dir.file("list.txt");
            writeFile(input, second + "\n" + large + "\n");
        }
        EXPECT_EQ(append(input, true), "") << list;
        EXPECT_EQ(fileFaults::fired(), 1) << list;
        EXPECT_EQ(beside.size(), 1u) << list;
        EXPECT_EQ(current, std::vector<std::string>()) << list;
        EXPECT_EQ(temporaries(dir.path), std::vector<std::string>()) << list;
    }
    expectMerged(target, 4, "pair, then a list of two");
}

// The second input removed or cut short after the reader has opened it and
// read its cross-reference, before its objects are copied (the output file
// is made in between). The job reads what its one handle still sees: it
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
        fileFaults::beforeCall(Operation::Create, "/temp_", 1, [&] { c.change(path); });
        std::string result = join(target, second, output);
        EXPECT_EQ(fileFaults::fired(), 1) << c.name;
        if (result.empty()) {
            expectMerged(output, 2, c.name);
        } else {
            EXPECT_TRUE(hardening::isSystemResult(result)) << c.name << ": " << result;
            EXPECT_FALSE(exists(output)) << c.name;
        }
        EXPECT_EQ(temporaries(dir.path), std::vector<std::string>()) << c.name;
        std::remove(output.c_str());
    }
}

// Permissions, as an unprivileged user in a child (root is not stopped by
// them): a read-only current folder does not matter, a read-only target
// folder cannot hold a rewrite's new file (an update needs none), and a
// read-only target is not written.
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

    // An update writes the target only, a rewrite makes a file beside it.
    std::string readOnly =
        "Unable to remove file: '" + open + "/target.pdf', code: -1 - The path specifies a read-only file.";
    struct Case
    {
        const char* name;
        bool rewrite;
        std::string folder;  // holds the target
        std::string current; // the current folder
        mode_t targetMode;
        std::string result; // format of the expected result
        bool replaced;      // the target holds the merged file afterwards
    } cases[] = {
        {"read-only current folder", false, open, locked, 0644, "", true},
        {"read-only target folder", false, locked, work, 0644, "", true},
        {"read-only target in a writable folder", false, open, work, 0444, readOnly, false},
        {"read-only current folder, rewrite", true, open, locked, 0644, "", true},
        {"read-only target folder, rewrite", true, locked, work, 0644,
         "Unable to create temporary file: '" + locked + "/temp_%s.tmp', err no: 13", false},
        {"read-only target in a writable folder, rewrite", true, open, work, 0444, readOnly,
         false},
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
        bool rewrite = c.rewrite;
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
            core.setRewrite(rewrite);
            return core.getCorvexToFile(input, path);
        });
        EXPECT_TRUE(run.completed()) << c.name << ": " << run.describe();
        EXPECT_TRUE(hardening::matchesFormat(c.result.c_str(), run.result.c_str()))
            << c.name << ": " << run.result;
        if (c.replaced) {
            expectMerged(path, 2, c.name);
        } else {
            EXPECT_TRUE(readFile(path) == original) << c.name << ": the target changed";
        }
        for (const std::string& folder : {c.folder, c.current}) {
            EXPECT_EQ(temporaries(folder), std::vector<std::string>()) << c.name;
        }
    }
}

// A missing target becomes a copy of the input, made beside it and renamed
// into place: a copy that fails at any step leaves no target and no
// temporary file.
TEST_F(DataLoss, FailedCopyLeavesNoTarget)
{
    struct Case
    {
        Operation operation;
        const char* path;
    } cases[] = {{Operation::Create, "/temp_"}, {Operation::Write, "/temp_"},
                 {Operation::Flush, "/temp_"},  {Operation::Close, "/temp_"},
                 {Operation::Sync, "/temp_"},   {Operation::Rename, "/target.pdf"}};
    for (const Case& c : cases) {
        std::remove(target.c_str());
        fileFaults::Armed armed;
        fileFaults::failAt(c.operation, c.path, 1, ENOSPC);
        std::string result = append(large);
        EXPECT_EQ(fileFaults::fired(), 1) << static_cast<int>(c.operation);
        std::string text = c.operation == Operation::Create ? "Error opening output file: '"
                                                            : "Error writing output file: '";
        EXPECT_EQ(result, text + target + "', err no: 28") << static_cast<int>(c.operation);
        EXPECT_FALSE(exists(target));
        EXPECT_EQ(temporaries(dir.path), std::vector<std::string>());
    }
}

// A two-input join is written beside OUTPUT and replaces it at the end: a
// job that fails, wherever it fails, leaves an existing OUTPUT as it was and
// makes none where there was none. A device is written directly.
TEST_F(DataLoss, FailedJoinKeepsTheOutput)
{
    std::string output = dir.file("out.pdf");
    struct Case
    {
        const char* name;
        Operation operation;
        const char* path;
        int error;
        std::string second;
        std::string result;
    } cases[] = {
        {"the new file cannot be made", Operation::Create, "/temp_", ENOSPC, second,
         "File output error: '" + output + "', err no: 28"},
        {"write fails part way", Operation::Write, "/temp_", ENOSPC, large,
         "Write error on output file: '" + output + "', err no: 28"},
        {"close fails", Operation::Close, "/temp_", EIO, second,
         "Write error on output file: '" + output + "', err no: 5"},
        {"sync fails", Operation::Sync, "/temp_", EIO, second,
         "Write error on output file: '" + output + "', err no: 5"},
        {"rename fails", Operation::Rename, "/out.pdf", EIO, second,
         "Unable to rename file: '" + dir.path + "/temp_%s.tmp' to '" + output +
             "', code: -1\nrename error: '" + output + "', 5"},
        {"second input refused before the output is made", Operation::Write, "", 0, unrepairable(),
         "PDF file was damaged: '" + unrepairable() + "'"},
    };
    for (const Case& c : cases) {
        for (bool existing : {true, false}) {
            std::remove(output.c_str());
            if (existing) {
                writeFile(output, "kept");
            }
            fileFaults::Armed armed;
            if (c.error != 0) {
                fileFaults::failAt(c.operation, c.path, 1, c.error);
            }
            std::string result = join(target, c.second, output);
            EXPECT_TRUE(hardening::matchesFormat(c.result.c_str(), result.c_str()))
                << c.name << ": " << result;
            if (existing) {
                EXPECT_EQ(readFile(output), "kept") << c.name;
            } else {
                EXPECT_FALSE(exists(output)) << c.name;
            }
            EXPECT_EQ(temporaries(dir.path), std::vector<std::string>()) << c.name;
        }
    }
    EXPECT_EQ(join(target, second, "/dev/null"), "");
}

} // namespace
