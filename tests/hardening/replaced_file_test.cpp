// A file that a join replaces (an in-place target, a two-input join's OUTPUT)
// stays the user's file: its mode and owner are kept, a symbolic link keeps
// pointing at it while the file it names gets the join, and a file with
// other hard links is refused rather than split from them.
#include "FileJobSupport.h"

#include <sys/stat.h>
#include <unistd.h>

using namespace fileJobs;

namespace {

constexpr uid_t kNobody = 65534;
constexpr gid_t kNoGroup = 65534;

class ReplacedFile : public FileJobTest
{
protected:
    // One join that replaces path: an in-place append to it, or a
    // two-input join written to it.
    std::string replace(const std::string& path, bool inPlace)
    {
        if (inPlace) {
            JobRunner core;
            core.setQuiet(true);
            return core.getCorvexToFile(second, path);
        }
        return join(target, second, path);
    }

    static struct stat statusOf(const std::string& path)
    {
        struct stat status = {};
        ::lstat(path.c_str(), &status);
        return status;
    }
};

TEST_F(ReplacedFile, KeepsModeAndOwner)
{
    bool root = ::geteuid() == 0;
    std::string path = dir.file("kept.pdf");
    // Root may write a file of mode 0444, which stays read-only.
    for (mode_t mode : {0600, 0640, 0604, 0444}) {
        for (bool inPlace : {true, false}) {
            if (mode == 0444 && !root) {
                continue; // refused (DataLoss.ReadOnlyPlaces)
            }
            std::remove(path.c_str());
            writeFile(path, original);
            ASSERT_EQ(::chmod(path.c_str(), mode), 0);
            if (root) {
                ASSERT_EQ(::chown(path.c_str(), kNobody, kNoGroup), 0);
            }
            std::string where =
                "mode " + std::to_string(mode) + (inPlace ? " in place" : " OUTPUT");
            EXPECT_EQ(replace(path, inPlace), "") << where;
            expectMerged(path, 2, where);
            struct stat status = statusOf(path);
            EXPECT_EQ(status.st_mode & 07777, mode) << where;
            if (root) {
                EXPECT_EQ(status.st_uid, kNobody) << where;
                EXPECT_EQ(status.st_gid, kNoGroup) << where;
            }
        }
    }
}

// The link stays a link, with its own text; the file it names is joined. A
// link whose file does not exist yet gets it made, as a write through the
// link would.
TEST_F(ReplacedFile, SymbolicLinksKeepPointingAtTheJoinedFile)
{
    std::string real = dir.file("real");
    ASSERT_EQ(::mkdir(real.c_str(), 0755), 0);
    std::string named = real + "/named.pdf", link = dir.file("link.pdf"),
                chain = dir.file("chain.pdf");
    ASSERT_EQ(::symlink("real/named.pdf", link.c_str()), 0);
    ASSERT_EQ(::symlink("link.pdf", chain.c_str()), 0);
    struct Case
    {
        const char* name;
        std::string path;
        bool inPlace;
        bool namedExists;
    } cases[] = {
        {"in-place append through a link", link, true, true},
        {"in-place append through two links", chain, true, true},
        {"OUTPUT through a link", link, false, true},
        {"OUTPUT through a link to no file yet", link, false, false},
    };
    for (const Case& c : cases) {
        std::remove(named.c_str());
        if (c.namedExists) {
            writeFile(named, original);
        }
        EXPECT_EQ(replace(c.path, c.inPlace), "") << c.name;
        EXPECT_TRUE(S_ISLNK(statusOf(link).st_mode)) << c.name;
        EXPECT_TRUE(S_ISLNK(statusOf(chain).st_mode)) << c.name;
        expectMerged(named, 2, c.name);
        EXPECT_EQ(temporaries(dir.path), std::vector<std::string>()) << c.name;
        EXPECT_EQ(temporaries(real), std::vector<std::string>()) << c.name;
    }
}

// Replacing one name of a file with hard links would leave the other names
// with the old content: refused before anything is written, and both names
// still name the one unchanged file. An update writes the one file that all
// its names share: they all see the join.
TEST_F(ReplacedFile, HardLinkedFileIsUpdatedOrRefused)
{
    std::string output = dir.file("out.pdf");
    writeFile(output, original);
    for (bool inPlace : {true, false}) {
        std::string path = inPlace ? target : output, other = path + ".other-name";
        ASSERT_EQ(::link(path.c_str(), other.c_str()), 0);
        std::string result;
        if (inPlace) {
            result = append(second, true);
        } else {
            result = replace(path, false);
        }
        EXPECT_EQ(result, "File has other hard links, which replacing it would split: '" + path +
                              "'; nothing was written")
            << inPlace;
        EXPECT_TRUE(readFile(path) == original) << inPlace;
        EXPECT_EQ(fileNumber(path), fileNumber(other)) << inPlace;
        EXPECT_EQ(temporaries(dir.path), std::vector<std::string>()) << inPlace;
    }
    // A list too, before any of it is joined.
    std::string list = dir.file("list.txt");
    writeFile(list, second + "\n" + second + "\n");
    EXPECT_EQ(append(list, true), "File has other hard links, which replacing it would split: '" +
                                      target + "'; nothing was written");
    expectTargetUntouched("list");

    for (const std::string& input : {second, list}) {
        EXPECT_EQ(append(input), "") << input;
        EXPECT_EQ(fileNumber(target), fileNumber(target + ".other-name")) << input;
        EXPECT_TRUE(readFile(target + ".other-name") == readFile(target)) << input;
    }
    expectMerged(target, 4, "update of a hard-linked target");
}

} // namespace
