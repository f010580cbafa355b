// Two jobs at once in one process, each on its own thread with its own
// component core (and so its own merger, readers and file handles): every
// output must equal the output of the same job run alone. Runs under
// ThreadSanitizer in the CORVEX_TSAN build.
#include "MergeTestSupport.h"
#include "job/JobRunner.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using namespace MergeTest;

namespace {

// Rounds of jobs per thread: enough that the jobs overlap in every phase.
constexpr int kRounds = 3;

struct Job
{
    std::string first, second; // the second is unused for an in-place list append
    std::string output;
    bool inPlace = false;
    std::string expected; // the output of the job run alone
    std::string result;   // the job's result text when run beside another
};

std::string run(Job& job)
{
    JobRunner core;
    core.setQuiet(true);
    if (job.inPlace) {
        std::remove(job.output.c_str());
        return core.getCorvexToFile(job.first, job.output);
    }
    return core.getCorvexFile(job.first, job.second, job.output);
}

// Runs the two lists of jobs on two threads started together.
void runSideBySide(std::vector<Job>& a, std::vector<Job>& b)
{
    std::atomic<int> ready{0};
    auto worker = [&ready](std::vector<Job>& jobs) {
        ready.fetch_add(1);
        while (ready.load() < 2) {
            std::this_thread::yield();
        }
        for (int round = 0; round < kRounds; ++round) {
            for (Job& job : jobs) {
                job.result = run(job);
                if (job.result.empty() && readFile(job.output) != job.expected) {
                    job.result = "output differs from the job run alone";
                }
            }
        }
    };
    std::thread first(worker, std::ref(a));
    std::thread second(worker, std::ref(b));
    first.join();
    second.join();
}

class Threads : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_FALSE(dir.path.empty()); }

    Job pair(const std::string& first, const std::string& second, const std::string& name)
    {
        Job job;
        job.first = corpus(first);
        job.second = corpus(second);
        job.output = dir.file(name);
        return job;
    }

    // Runs each job alone first; its output is what it must give beside another.
    void runAlone(std::vector<Job>& jobs)
    {
        for (Job& job : jobs) {
            ASSERT_EQ(run(job), "") << job.output;
            job.expected = readFile(job.output);
            ASSERT_FALSE(job.expected.empty());
        }
    }

    TempDir dir;
};

TEST_F(Threads, TwoJobsAtOnceGiveTheOutputsOfEachAlone)
{
    // Object streams (a second input's decoded ahead on threads of their
    // own), outlines, incremental updates and indirect page counts on one
    // side; cross-reference streams and duplicates on the other.
    std::vector<Job> a = {pair("antennahouse-objstm.pdf", "dmg-word2013-offset0.pdf", "a1.pdf"),
                          pair("dmg-word2013-offset0.pdf", "antennahouse-objstm.pdf", "a4.pdf"),
                          pair("hybrid-30p-outlines.pdf", "nested-outline.pdf", "a2.pdf"),
                          pair("gen-count-indirect.pdf", "gen-kids-indirect.pdf", "a3.pdf")};
    std::vector<Job> b = {pair("gen-pair-word-a.pdf", "gen-pair-word-b.pdf", "b1.pdf"),
                          pair("gen-junk100-xrefstream.pdf", "pdftex-outline.pdf", "b2.pdf"),
                          pair("incr-3sections-gen1.pdf", "reuse-generation1.pdf", "b3.pdf")};
    runAlone(a);
    runAlone(b);
    runSideBySide(a, b);
    for (const std::vector<Job>* jobs : {&a, &b}) {
        for (const Job& job : *jobs) {
            EXPECT_EQ(job.result, "") << job.output;
        }
    }
}

// In-place appends of list files to two targets in one folder: both
// temporary files live there at once, beside their targets, and each target
// gets its own pages.
TEST_F(Threads, TwoInPlaceAppendsInOneFolder)
{
    std::string listA = dir.file("a.txt"), listB = dir.file("b.txt");
    writeFile(listA, corpus("gen-pair-tcpdf-a.pdf") + "\n" + corpus("gen-pair-tcpdf-b.pdf") + "\n" +
                         corpus("pdfkit.pdf") + "\n");
    writeFile(listB, corpus("gen-pair-word-b.pdf") + "\n" + corpus("lo-writer-trivial.pdf") + "\n" +
                         corpus("masterpdf-bookmarks.pdf") + "\n");
    Job jobA, jobB;
    jobA.inPlace = jobB.inPlace = true;
    jobA.first = listA;
    jobB.first = listB;
    jobA.output = dir.file("target-a.pdf");
    jobB.output = dir.file("target-b.pdf");
    std::vector<Job> a = {jobA}, b = {jobB};
    runAlone(a);
    runAlone(b);
    runSideBySide(a, b);
    EXPECT_EQ(a[0].result, "");
    EXPECT_EQ(b[0].result, "");
    EXPECT_EQ(listFolder(dir.path),
              (std::vector<std::string>{"a.txt", "b.txt", "target-a.pdf", "target-b.pdf"}));
}

// Appends to one target from two threads (the component's objects in two
// apartments): the target's lock holds between threads of one process as
// between processes, so every append lands.
TEST_F(Threads, TwoAppendsToOneTarget)
{
    std::string target = dir.file("target.pdf");
    std::string input = corpus("lo-writer-trivial.pdf");
    writeFile(target, readFile(input));
    std::string results[2];
    std::vector<std::thread> jobs;
    for (int n = 0; n < 2; ++n) {
        jobs.emplace_back([&, n] {
            for (int round = 0; round < kRounds; ++round) {
                JobRunner core;
                core.setQuiet(true);
                std::string result = core.getCorvexToFile(input, target);
                if (!result.empty()) {
                    results[n] = result;
                }
            }
        });
    }
    for (std::thread& job : jobs) {
        job.join();
    }
    EXPECT_EQ(results[0], "");
    EXPECT_EQ(results[1], "");
    EXPECT_EQ(pageCount(target), (1 + 2 * kRounds) * pageCount(input));
    EXPECT_EQ(listFolder(dir.path), std::vector<std::string>{"target.pdf"});
}

// A job that fails beside one that succeeds: the failure cleans up its own
// files only.
TEST_F(Threads, AFailingJobBesideASucceedingOne)
{
    std::vector<Job> good = {pair("gen-pair-word-a.pdf", "gen-pair-word-b.pdf", "good.pdf")};
    runAlone(good);
    std::vector<Job> bad = {pair("gen-pair-word-a.pdf", "gen-pair-word-b.pdf", "bad.pdf"),
                            pair("enc-lo-userpw.pdf", "gen-pair-word-b.pdf", "bad.pdf")};
    bad[0].second = unrepairable();
    runSideBySide(good, bad);
    EXPECT_EQ(good[0].result, "");
    EXPECT_NE(bad[0].result, "");
    EXPECT_EQ(bad[1].result, "PDF file is encrypted");
    EXPECT_FALSE(exists(dir.file("bad.pdf")));
}

} // namespace
