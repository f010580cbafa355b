// What the document-part tests share: a join of two files (or fixtures
// written out), judged from outside by qpdf and by one of the checkers,
// which reads the output and every input; the output's objects as text;
// and the corpus pairs, joined in both orders and each with itself.
#ifndef CORVEX_TESTS_JOINS_CHECKEDJOIN_H
#define CORVEX_TESTS_JOINS_CHECKEDJOIN_H

#include "MergeTestSupport.h"
#include "PdfReader.h"
#include "PeerTools.h"
#include "XrefTable.h"
#include "job/JobRunner.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

class CheckedJoin : public ::testing::Test
{
protected:
    explicit CheckedJoin(const char* checker) : checker(checker) {}

    void SetUp() override
    {
        // The checkers read the files through qpdf.
        ASSERT_TRUE(peerToolInstalled("qpdf"));
        ASSERT_TRUE(peerToolInstalled("python3"));
    }

    // Joins the two fixtures; the output's path.
    std::string join(const std::string& first, const std::string& second)
    {
        MergeTest::writeFile(dir.file("first.pdf"), first);
        MergeTest::writeFile(dir.file("second.pdf"), second);
        return joinFiles(dir.file("first.pdf"), dir.file("second.pdf"));
    }

    std::string joinFiles(const std::string& first, const std::string& second)
    {
        inputs = {first, second};
        std::string out = dir.file("out.pdf");
        JobRunner runner;
        runner.setQuiet(true);
        EXPECT_EQ(runner.getCorvexFile(first, second, out), "");
        output = MergeTest::readFile(out);
        return out;
    }

    // "" when qpdf finds the output sound and the checker finds every part
    // of every input as its source has it; otherwise what they report.
    std::string problems(const std::string& out)
    {
        std::string found = MergeTest::qpdfProblems(out);
        std::string command = "python3 " + MergeTest::quote(checker) + " " + MergeTest::quote(out);
        for (const std::string& input : inputs) {
            command += " " + MergeTest::quote(input);
        }
        MergeTest::CommandResult checked = MergeTest::runCommand(command);
        if (checked.status != 0) {
            found += checked.output;
        }
        return found;
    }

    // The text of output object n, from its header to its "endobj".
    std::string object(int32_t n)
    {
        PdfReader reader;
        reader.open(dir.file("out.pdf").c_str());
        size_t at = size_t(reader.xref->entries()[n].offset);
        return output.substr(at, output.find("endobj", at) - at);
    }

    // How far the join shifts the second input's object numbers.
    int32_t shift()
    {
        PdfReader reader;
        reader.open(inputs[0].c_str());
        return int32_t(reader.xref->entries().size()) - 1;
    }

    // Each pair of corpus files in both orders and each file with itself,
    // every join once.
    void checkCorpusPairs(const std::vector<std::pair<const char*, const char*>>& files)
    {
        std::set<std::pair<std::string, std::string>> joined;
        for (const auto& pair : files) {
            std::string a = MergeTest::corpus(pair.first), b = MergeTest::corpus(pair.second);
            if (!MergeTest::exists(a) || !MergeTest::exists(b)) {
                ADD_FAILURE() << "corpus file missing: " << pair.first << ", " << pair.second;
                continue;
            }
            const std::pair<std::string, std::string> orders[] = {{a, b}, {b, a}, {a, a}, {b, b}};
            for (const auto& order : orders) {
                if (joined.insert(order).second) {
                    EXPECT_EQ(problems(joinFiles(order.first, order.second)), "")
                        << order.first << " + " << order.second;
                }
            }
        }
    }

    MergeTest::TempDir dir;
    std::vector<std::string> inputs;
    std::string output;

private:
    std::string checker;
};

#endif
