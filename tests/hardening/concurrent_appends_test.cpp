// Two in-place appends to one target at once, in two processes: the second
// waits while the first holds the target, then appends to its result, so
// the target ends with the pages of both (no update lost, both reporting
// success). The first job is stopped inside its lock (at its first write of
// an update, or at the making of a temporary file: a rewrite's, or the copy
// that makes a missing target) until the second has started and is seen
// waiting.
#include "FileFaults.h"
#include "FileJobSupport.h"

#include <chrono>
#include <thread>

using namespace fileJobs;
using fileFaults::Operation;

namespace {

using ConcurrentAppends = FileJobTest;

TEST_F(ConcurrentAppends, TheSecondWaitsAndAppendsToTheFirstsResult)
{
    std::string listA = dir.file("a.txt"), listB = dir.file("b.txt");
    writeFile(listA, second + "\n" + large + "\n");
    writeFile(listB, large + "\n" + second + "\n" + second + "\n");
    struct Case
    {
        const char* name;
        std::string first, then; // the inputs of the two jobs
        bool missingTarget;      // the first job makes the target by a copy
        bool rewrite;
        Operation pause; // the first job stops at its first such call
        const char* pausePath;
        int pages; // of the target at the end
    } cases[] = {
        {"two files", second, large, false, false, Operation::Write, "/target.pdf", 3},
        {"two files, rewritten", second, large, false, true, Operation::Create, "/temp_", 3},
        {"two lists", listA, listB, false, false, Operation::Write, "/target.pdf", 1 + 2 + 3},
        {"a list, then a file", listA, second, false, false, Operation::Write, "/target.pdf", 4},
        {"two files to a missing target", large, second, true, false, Operation::Create,
         "/temp_", 2},
        // The first job has made the target and goes on appending to it: the
        // lock has passed from the folder to the new file.
        {"a list to a missing target, then a file", listA, second, true, false,
         Operation::Write, "/target.pdf", 3},
    };
    for (const Case& c : cases) {
        std::remove(target.c_str());
        if (!c.missingTarget) {
            writeFile(target, original);
        }
        Gate gate;
        std::string result;
        fileFaults::Armed armed;
        fileFaults::beforeCall(c.pause, c.pausePath, 1, [&] { gate.arrive(); });
        ChildJob first([&] { return append(c.first, c.rewrite); });
        ASSERT_TRUE(first.started()) << c.name;
        ASSERT_TRUE(gate.waitArrival()) << c.name;
        fileFaults::disarm();

        ChildJob then([&] { return append(c.then, c.rewrite); });
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_TRUE(then.stillRunning()) << c.name << ": the second job did not wait";
        gate.open();
        EXPECT_TRUE(first.finish()) << c.name;
        EXPECT_TRUE(then.finish()) << c.name;
        EXPECT_EQ(first.result, "") << c.name;
        EXPECT_EQ(then.result, "") << c.name;
        expectMerged(target, c.pages, c.name);
        EXPECT_EQ(temporaries(dir.path), std::vector<std::string>()) << c.name;
    }
}

} // namespace
