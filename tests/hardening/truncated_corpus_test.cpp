// Every corpus file cut short at ten points: read whole and merged as either
// input in a limited child, each cut gives a result or one of the system's
// messages within the time and memory bounds, never a crash.
#include "HardeningSupport.h"
#include "LimitedRun.h"
#include "MergeTestSupport.h"

#include <cctype>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>

using namespace MergeTest;

namespace {

std::vector<std::string> corpusFiles()
{
    std::vector<std::string> files;
    std::ifstream manifest(corpus("manifest.tsv"));
    std::string line;
    std::getline(manifest, line); // column names
    while (std::getline(manifest, line)) {
        std::string file = line.substr(0, line.find('\t'));
        if (!file.empty()) {
            files.push_back(file);
        }
    }
    return files;
}

// Ten lengths to cut at: nothing at all, seven points spread over the file,
// and two near its end, where the cross-reference data and trailer are lost.
std::vector<size_t> cutPoints(size_t size)
{
    std::vector<size_t> points;
    for (size_t k = 0; k < 8; ++k) {
        points.push_back(size * k / 8);
    }
    points.push_back(size > 32 ? size - 32 : 0);
    points.push_back(size > 1 ? size - 1 : 0);
    return points;
}

class TruncatedCorpus : public ::testing::TestWithParam<std::string>
{
};

TEST_P(TruncatedCorpus, EveryCutGivesAResultWithinBounds)
{
    std::string whole = readFile(corpus(GetParam()));
    ASSERT_FALSE(whole.empty()) << "no corpus file " << corpus(GetParam());
    TempDir dir;
    std::string cut = dir.file("cut.pdf"), output = dir.file("out.pdf");
    std::string plain = fixture("plain-a.pdf");
    for (size_t length : cutPoints(whole.size())) {
        writeFile(cut, whole.substr(0, length));
        struct Work
        {
            const char* what;
            std::function<std::string()> run;
        } works[] = {
            {"read", [&] { return hardening::readWhole(cut); }},
            {"as first input", [&] { return hardening::mergeJob(cut, plain, output); }},
            {"as second input", [&] { return hardening::mergeJob(plain, cut, output); }},
        };
        for (const Work& work : works) {
            hardening::ChildRun run = hardening::runLimited(work.run);
            std::string where = GetParam() + " cut at " + std::to_string(length) + ", " + work.what;
            EXPECT_TRUE(run.completed()) << where << ": " << run.describe();
            EXPECT_TRUE(run.memoryWithinBound()) << where << ": " << run.describe();
            EXPECT_TRUE(hardening::isSystemResult(run.result)) << where << ": " << run.result;
        }
    }
}

std::string testName(const ::testing::TestParamInfo<std::string>& info)
{
    std::string name;
    for (char c : info.param) {
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Corpus, TruncatedCorpus, ::testing::ValuesIn(corpusFiles()), testName);

} // namespace
