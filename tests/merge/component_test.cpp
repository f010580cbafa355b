// The component's work over the engine: the two methods, list files, the
// result strings, quiet, the console text, and the in-place append with its
// temporary file.
#include "MergeTestSupport.h"
#include "job/JobRunner.h"
#include "job/ListFile.h"

#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

using namespace MergeTest;

namespace {

class Component : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(dir.path.empty());
        a = fixture("plain-a.pdf");
        b = fixture("plain-b.pdf");
    }

    // Runs one call with standard output captured.
    template <typename Call> std::string captured(Call call, std::string& console)
    {
        ::testing::internal::CaptureStdout();
        std::string result = call();
        console = ::testing::internal::GetCapturedStdout();
        return result;
    }

    JobRunner core;
    TempDir dir;
    std::string a, b;
};

TEST_F(Component, JoinsTwoFilesWithEitherOutputForm)
{
    std::string plain = dir.file("plain.pdf"), prefixed = dir.file("prefixed.pdf");
    core.setQuiet(true);
    EXPECT_EQ(core.getCorvexFile(a, b, plain), "");
    EXPECT_EQ(core.getCorvexFile(a, b, "-o" + prefixed), "");
    EXPECT_EQ(pageCount(plain), 2);
    EXPECT_TRUE(readFile(plain) == readFile(prefixed));
}

TEST_F(Component, ResultStringsOfFailedJobs)
{
    std::string out = dir.file("out.pdf");
    std::string missing = dir.file("missing.pdf");
    struct Case
    {
        std::string first, second, output, result;
    } cases[] = {
        {a, b, "-x" + out, "Wrong program parameteres in output file, must precede with -o"},
        {a, missing, out, "Can't open file: '" + missing + "', err no: 2"},
        {missing, b, out, "Can't open file: '" + missing + "', err no: 2"},
        {corpus("enc-lo-userpw.pdf"), b, out, "PDF file is encrypted"},
        {a, unrepairable(), out, "PDF file was damaged: '" + unrepairable() + "'"},
        {a, b, "-o" + a, "Output file is one of the input files: '" + a + "'; nothing was written"},
        {a, b, dir.path + "/no/such/folder/out.pdf",
         "File output error: '" + dir.path + "/no/such/folder/out.pdf', err no: 2"},
        {a, b, "/dev/full", "Write error on output file: '/dev/full', err no: 28"},
        {fixture("direct-pages.pdf"), b, out,
         "Catalog has no page tree reference: '" + fixture("direct-pages.pdf") + "'"},
        {a, fixture("direct-pages.pdf"), out,
         "Catalog has no page tree reference: '" + fixture("direct-pages.pdf") + "'"},
        {fixture("no-kids.pdf"), b, out,
         "Page tree root has no Kids array or Count to join to: '" + fixture("no-kids.pdf") + "'"},
    };
    core.setQuiet(true);
    for (const Case& c : cases) {
        std::string console;
        EXPECT_EQ(
            captured([&] { return core.getCorvexFile(c.first, c.second, c.output); }, console),
            c.result);
    }
}

// The output named by another spelling of an input is still refused, and
// the input is left whole.
TEST_F(Component, OutputThatIsAnInputIsRefusedBeforeWriting)
{
    std::string copy = dir.file("a.pdf");
    writeFile(copy, readFile(a));
    std::string spelling = dir.path + "/./a.pdf";
    core.setQuiet(true);
    EXPECT_EQ(core.getCorvexFile(copy, b, spelling),
              "Output file is one of the input files: '" + spelling + "'; nothing was written");
    EXPECT_TRUE(readFile(copy) == readFile(a));
}

TEST_F(Component, ConsoleTextAndQuiet)
{
    std::string out = dir.file("out.pdf");
    std::string console;
    EXPECT_EQ(captured([&] { return core.getCorvexFile(a, b, out); }, console), "");
    EXPECT_EQ(console, "\r\nAppending file: " + a + " and file: '" + b + "' to output file: '" +
                           out + "'\r\nProcessing.\r\nDone.\r\n");

    core.setQuiet(true);
    EXPECT_EQ(captured([&] { return core.getCorvexFile(a, b, out); }, console), "");
    EXPECT_EQ(console, "");

    // Problems that are only printed appear also when quiet.
    std::string target = dir.file("target.pdf");
    EXPECT_EQ(captured([&] { return core.getCorvexToFile(b, target); }, console), "");
    EXPECT_EQ(console, "File doesn't exist: '" + target + "'\r\n");

    core.setQuiet(false);
    std::string second = dir.file("second.pdf");
    EXPECT_EQ(captured([&] { return core.getCorvexToFile(b, second); }, console), "");
    EXPECT_EQ(console, "File doesn't exist: '" + second + "'\r\nCopied file '" + b + "' to '" +
                           second + "'\r\n");
    WorkingDirectory here(dir.path);
    ASSERT_TRUE(here.changed);
    EXPECT_EQ(captured([&] { return core.getCorvexToFile(a, second); }, console), "");
    EXPECT_EQ(console, "\r\nAppending file: '" + a + "' to output file: '" + second +
                           "'\r\nProcessing.\r\nDone.\r\n");
}

TEST_F(Component, AppendsInPlaceOrCopiesAMissingTarget)
{
    WorkingDirectory here(dir.path);
    ASSERT_TRUE(here.changed);
    core.setQuiet(true);
    std::string target = dir.file("target.pdf");
    std::string console;
    EXPECT_EQ(captured([&] { return core.getCorvexToFile(a, target); }, console), "");
    EXPECT_TRUE(readFile(target) == readFile(a));
    EXPECT_EQ(core.getCorvexToFile(b, target), "");
    EXPECT_EQ(pageCount(target), 2);
    EXPECT_EQ(qpdfProblems(target), "");
    EXPECT_EQ(listFolder(dir.path), std::vector<std::string>{"target.pdf"});
}

TEST_F(Component, FailedCopyIsTheResult)
{
    std::string target = dir.file("target.pdf"), missing = dir.file("missing.pdf");
    std::string console;
    core.setQuiet(true);
    EXPECT_EQ(captured([&] { return core.getCorvexToFile(missing, target); }, console),
              "Error opening input file: '" + missing + "', err no: 2");
    EXPECT_EQ(console, "File doesn't exist: '" + target + "'\r\nError opening input file: '" +
                           missing + "', err no: 2\n");
    EXPECT_FALSE(exists(target));
}

// A target that exists but cannot be opened is no missing target: the merge
// reports it, and nothing is created in its place.
TEST_F(Component, UnopenableTargetIsNotOverwritten)
{
    std::string blocker = dir.file("file");
    writeFile(blocker, "not a folder");
    std::string target = blocker + "/target.pdf";
    core.setQuiet(true);
    WorkingDirectory here(dir.path);
    std::string console;
    EXPECT_EQ(captured([&] { return core.getCorvexToFile(a, target); }, console),
              "Can't open file: '" + target + "', err no: 20");
    EXPECT_EQ(console, "");
    EXPECT_EQ(readFile(blocker), "not a folder");
    EXPECT_EQ(listFolder(dir.path), std::vector<std::string>{"file"});
}

// A write failure during an in-place append leaves the target as it was and
// removes the partial temporary file.
TEST_F(Component, WriteFailureLeavesTheTargetUntouched)
{
    std::string target = dir.file("target.pdf");
    WorkingDirectory here(dir.path);
    ASSERT_TRUE(here.changed);
    core.setQuiet(true);
    // An update's bytes are cut off again; a rewrite's new file is removed.
    for (bool rewrite : {false, true}) {
        writeFile(target, readFile(a));
        core.setRewrite(rewrite);
        struct rlimit saved;
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
        struct rlimit small = saved;
        // Smaller than any merged output, beyond the target's own length.
        small.rlim_cur = rewrite ? 300 : readFile(a).size() + 300;
        void (*previous)(int) = std::signal(SIGXFSZ, SIG_IGN);
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        std::string result = core.getCorvexToFile(b, target);
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);

        std::string written = rewrite ? dir.path + "/temp_" : target + "', err no: 27";
        EXPECT_EQ(result.rfind("Write error on output file: '" + written, 0), 0u) << result;
        EXPECT_NE(result.find("', err no: 27"), std::string::npos) << result;
        EXPECT_TRUE(readFile(target) == readFile(a)) << rewrite;
        EXPECT_EQ(listFolder(dir.path), std::vector<std::string>{"target.pdf"}) << rewrite;
    }
    core.setRewrite(false);
}

TEST_F(Component, ListFiles)
{
    WorkingDirectory here(dir.path);
    ASSERT_TRUE(here.changed);
    core.setQuiet(true);
    std::string target = dir.file("target.pdf");
    std::string list = dir.file("list.txt");
    std::string missing = dir.file("missing.pdf");

    // CR LF lines; with getCorvexFile the second argument must be empty: a
    // file named there is refused, not dropped.
    writeFile(list, a + "\r\n" + b + "\r\n" + fixture("font-mapped-b.pdf") + "\r\n");
    EXPECT_EQ(core.getCorvexFile(list, b, target),
              "A list file takes no second input file: '" + b + "'; nothing was written");
    EXPECT_FALSE(exists(target));
    EXPECT_EQ(core.getCorvexFile(list, "", target), "");
    EXPECT_EQ(pageCount(target), 3);
    EXPECT_EQ(qpdfProblems(target), "");

    // An empty list leaves the target as it is.
    std::string empty = dir.file("empty.txt");
    writeFile(empty, "");
    std::string untouched = dir.file("untouched.pdf");
    EXPECT_EQ(core.getCorvexToFile(empty, untouched), "");
    EXPECT_FALSE(exists(untouched));

    // A missing second file stops the list: the third is not appended.
    std::string stopped = dir.file("stopped.pdf");
    writeFile(list, a + "\n" + missing + "\n" + b + "\n");
    std::string console;
    EXPECT_EQ(captured([&] { return core.getCorvexToFile(list, stopped); }, console),
              "Can't open file: '" + missing + "', err no: 2");
    EXPECT_TRUE(readFile(stopped) == readFile(a));

    // A list that cannot be opened, and an upper-case ending that makes no list.
    std::string absent = dir.file("absent.txt");
    EXPECT_EQ(core.getCorvexFile(absent, "", target),
              "Unable to open file list: '" + absent + "'\r\n");
    std::string upper = dir.file("list.TXT");
    writeFile(upper, a + "\n");
    EXPECT_EQ(core.getCorvexFile(upper, b, target), "PDF file was damaged: '" + upper + "'");
}

// List lines in UTF-8, with or without a byte-order mark, name files of any
// name; a line that is no UTF-8 comes from the ANSI code page, which POSIX
// systems do not have: its bytes are the name, as before.
TEST_F(Component, ListLinesInUtf8OrAnsiName)
{
    const std::string names[] = {
        "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC.pdf", "caf\xE9.pdf",
        "\xF0\x9F\x98\x80.pdf"};
    for (const std::string& name : names) {
        writeFile(dir.file(name), readFile(a));
    }
    core.setQuiet(true);
    for (const std::string mark : {"", "\xEF\xBB\xBF"}) {
        std::string list = dir.file("list.txt");
        writeFile(list, mark + dir.file(names[0]) + "\r\n" + dir.file(names[1]) + "\r\n" +
                            dir.file(names[2]) + "\r\n");
        std::string target = dir.file("target.pdf");
        std::remove(target.c_str());
        std::string console;
        EXPECT_EQ(captured([&] { return core.getCorvexToFile(list, target); }, console), "")
            << "mark '" << mark << "'";
        EXPECT_EQ(pageCount(target), 3) << "mark '" << mark << "'";
    }
}

TEST(ListFile, TellsUtf8FromAnsiText)
{
    const struct
    {
        const char* line;
        bool utf8;
    } cases[] = {
        {"", true},
        {"plain ascii.pdf", true},
        {"\xCE\xB1\xE3\x81\x82\xF0\x9F\x98\x80", true}, // two, three and four bytes
        {"\xF4\x8F\xBF\xBF", true},                     // U+10FFFF, the last
        {"caf\xE9.pdf", false},                         // Windows-1252 e acute
        {"\xC3", false},                                // cut short
        {"\xC0\xAF", false},                            // overlong '/'
        {"\xE0\x80\xAF", false},                        // overlong '/' in three bytes
        {"\xED\xA0\x80", false},                        // a surrogate
        {"\xF4\x90\x80\x80", false},                    // above U+10FFFF
        {"\x80", false},                                // a continuation byte alone
        {"\xE3\x81", false},                            // three bytes cut short
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ListFile::isUtf8(c.line), c.utf8) << c.line;
    }
}

// A list line longer than any fixed buffer stays one path.
TEST_F(Component, LongListLinesStayWhole)
{
    std::string folder = dir.path;
    for (int i = 0; i < 6; ++i) {
        folder += "/" + std::string(60, char('a' + i));
        ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    }
    std::string input = folder + "/b.pdf";
    writeFile(input, readFile(b));
    std::string list = dir.file("list.txt");
    writeFile(list, input + "\r\n");
    std::string target = dir.file("target.pdf");
    core.setQuiet(true);
    std::string console;
    EXPECT_EQ(captured([&] { return core.getCorvexToFile(list, target); }, console), "");
    EXPECT_TRUE(readFile(target) == readFile(b));
}

} // namespace
