// Jobs killed at every point where they write, flush to the disk or rename:
// the file the caller named (a two-input join's existing OUTPUT, an in-place
// target, a list's target, a missing target that a copy makes) is at every
// moment either as it was or the whole new file, never part of one. What a
// killed job leaves is one temporary file beside that file, which the next
// job there removes; that job's result is the one a job never killed gives.
#include "FileFaults.h"
#include "FileJobSupport.h"
#include "LimitedRun.h"

#include <csignal>

using namespace fileJobs;
using fileFaults::Operation;

namespace {

class KilledJobs : public FileJobTest
{
protected:
    void SetUp() override
    {
        FileJobTest::SetUp();
        // About a dozen pieces of output, each a point to be killed at.
        big = dir.file("big.pdf");
        writeFile(big, largeDocument(3 * 1024 * 1024));
    }

    std::string big;
};

struct KillPoint
{
    Operation operation;
    std::string path;
    int nth;
    bool afterRename; // the new file has replaced the protected one
};

// The job killed (SIGKILL, as a user or the system may) right before the call.
hardening::ChildRun killedAt(const KillPoint& point, const std::function<std::string()>& job)
{
    fileFaults::Armed armed;
    fileFaults::beforeCall(point.operation, point.path, point.nth, [] { ::raise(SIGKILL); });
    return hardening::runLimited(job);
}

TEST_F(KilledJobs, LeaveTheNamedFileWholeAndTheirTemporaryFileForTheNextJob)
{
    std::string output = dir.file("out.pdf"), list = dir.file("list.txt");
    writeFile(list, big + "\n" + second + "\n");
    struct Form
    {
        const char* name;
        std::string protectedFile; // the file the caller named
        bool missingBefore;        // the job makes it
        std::function<std::string()> job;
        int pages; // of the finished file
    } forms[] = {
        {"join into an existing OUTPUT", output, false, [&] { return join(big, second, output); },
         2},
        {"in-place append", target, false, [&] { return append(big); }, 2},
        {"list appended in place", target, false, [&] { return append(list); }, 3},
        {"copy that makes a missing target", target, true, [&] { return append(big); }, 1},
    };
    int kills = 0;
    for (const Form& form : forms) {
        auto reset = [&] {
            std::remove(form.protectedFile.c_str());
            if (!form.missingBefore) {
                writeFile(form.protectedFile, original);
            }
        };
        // What the job gives when nothing stops it.
        reset();
        ASSERT_EQ(form.job(), "") << form.name;
        std::string finished = readFile(form.protectedFile);
        expectMerged(form.protectedFile, form.pages, form.name);

        std::vector<KillPoint> points;
        for (int nth = 1; nth <= 40; ++nth) {
            points.push_back({Operation::Write, "/temp_", nth, false});
        }
        points.push_back({Operation::Create, "/temp_", 1, false});
        points.push_back({Operation::Sync, "/temp_", 1, false});
        points.push_back({Operation::Rename, form.protectedFile, 1, false});
        // The folder's sync, after the rename.
        points.push_back({Operation::Sync, dir.path, 2, true});
        for (const KillPoint& point : points) {
            reset();
            hardening::ChildRun run = killedAt(point, form.job);
            std::string where = std::string(form.name) + ", call " +
                                std::to_string(static_cast<int>(point.operation)) + " #" +
                                std::to_string(point.nth);
            if (run.completed()) {
                // No such call: the writes of this form are all done.
                EXPECT_EQ(point.operation, Operation::Write) << where;
                continue;
            }
            ASSERT_EQ(run.signal, SIGKILL) << where << ": " << run.describe();
            ++kills;
            if (point.afterRename) {
                EXPECT_TRUE(readFile(form.protectedFile) == finished) << where;
            } else if (form.missingBefore) {
                EXPECT_FALSE(exists(form.protectedFile)) << where;
            } else {
                EXPECT_TRUE(readFile(form.protectedFile) == original) << where;
            }
            EXPECT_LE(temporaries(dir.path).size(), 1u) << where;

            // The next job finds the dead one's file and removes it.
            reset();
            EXPECT_EQ(form.job(), "") << where;
            EXPECT_TRUE(readFile(form.protectedFile) == finished) << where;
            EXPECT_EQ(temporaries(dir.path), std::vector<std::string>()) << where;
        }
    }
    RecordProperty("kills", kills);
    EXPECT_GT(kills, 4 * 12);
}

} // namespace
