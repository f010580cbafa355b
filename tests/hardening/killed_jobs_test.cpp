// Jobs killed at every point where they write, flush to the disk or rename.
// A file that a join replaces (a two-input join's existing OUTPUT, a
// rewritten in-place target or list target, a missing target that a copy
// makes) is at every moment either as it was or the whole new file, never
// part of one; what a killed job leaves is one temporary file beside it,
// which the next job there removes, and that job's result is the one a job
// never killed gives. An in-place target that takes the join as an update
// keeps its bytes whatever the moment, and every reader opens it as the
// document it was or the document the update makes.
#include "FileFaults.h"
#include "FileJobSupport.h"
#include "LimitedRun.h"

#include <csignal>
#include <functional>
#include <random>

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
        {"join into an existing OUTPUT", output, false,
         [&] { return join(big, second, output); }, 2},
        {"in-place append, rewritten", target, false, [&] { return append(big, true); }, 2},
        {"list appended in place, rewritten", target, false, [&] { return append(list, true); },
         3},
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

// An update killed before each of its writes, part way through each (at a
// fraction of its bytes drawn at random), and at the syncs before and after
// the last lines that name its section: the target starts with its own
// bytes, and qpdf, mutool and this program's reader all open it as the old
// document or the new one (rebuilding the table of an update cut short,
// whose objects no section names yet). The next job appends to what it
// finds.
TEST_F(KilledJobs, UpdatesOpenAsTheOldDocumentOrTheNew)
{
    ASSERT_TRUE(peerToolInstalled("qpdf"));
    ASSERT_TRUE(peerToolInstalled("mutool"));
    std::string list = dir.file("list.txt");
    writeFile(list, big + "\n" + second + "\n");
    struct Form
    {
        const char* name;
        std::string input;
        int added; // pages
    } forms[] = {{"update", big, 1}, {"list as one update", list, 2}};
    std::mt19937 random(21);
    std::uniform_real_distribution<double> fraction(0.05, 0.95);
    int oldPages = pageCount(target);
    for (const Form& form : forms) {
        std::vector<std::function<void()>> points;
        for (int nth = 1; nth <= 24; ++nth) {
            points.push_back([nth] { fileFaults::killWithin("/target.pdf", nth, 0); });
            double part = fraction(random);
            points.push_back([nth, part] { fileFaults::killWithin("/target.pdf", nth, part); });
        }
        for (int nth = 1; nth <= 2; ++nth) {
            points.push_back([nth] {
                fileFaults::beforeCall(Operation::Sync, "/target.pdf", nth, [] { ::raise(SIGKILL); });
            });
        }
        int kills = 0;
        for (size_t i = 0; i < points.size(); ++i) {
            writeFile(target, original);
            std::string input = form.input;
            hardening::ChildRun run;
            {
                fileFaults::Armed armed;
                points[i]();
                run = hardening::runLimited([&] { return append(input); });
            }
            std::string where = std::string(form.name) + ", point " + std::to_string(i);
            if (run.completed()) {
                continue; // no such write: the update is done before it
            }
            ASSERT_EQ(run.signal, SIGKILL) << where << ": " << run.describe();
            ++kills;
            std::string after = readFile(target);
            EXPECT_EQ(after.compare(0, original.size(), original), 0) << where;
            int pages = pagesAsEveryReaderOpensThem(target);
            EXPECT_TRUE(pages == oldPages || pages == oldPages + form.added)
                << where << ": " << pages << " pages";
            EXPECT_EQ(append(second), "") << where;
            EXPECT_EQ(pageCount(target), pages + 1) << where;
        }
        RecordProperty(form.name, kills);
        EXPECT_GE(kills, 20) << form.name;
    }
}

} // namespace
