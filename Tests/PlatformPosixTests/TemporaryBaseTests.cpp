// Where the tests make their folders: below TMPDIR's real path when the socket paths they make there fit in
// an address and, as root, a child run as another user can pass through it; otherwise /tmp.
#include <Support/ScopedEnvironment.hpp>
#include <Support/TemporaryFolder.hpp>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace orvella::test {
namespace {

namespace fs = std::filesystem;

TEST(TemporaryBaseTest, TheTemporaryFolderIsKeptByItsRealPathWhenShortAndWhereChildrenReachIt) {
    // Made in /tmp itself: a folder below TMPDIR could already be too long to be kept.
    std::string pattern = "/tmp/orvella-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path open = pattern;
    struct Removal {
        fs::path path;
        ~Removal() {
            std::error_code ignored;
            fs::remove_all(path, ignored);
        }
    } removal{open};
    ASSERT_EQ(::chmod(open.c_str(), 0755), 0);
    const auto closed = open / "c";
    const auto belowClosed = closed / "o";
    const auto tooLong = open / std::string(socketPathBelowTemporaryBase, 'l');
    // Reached by its path, the link stops another user at the closed folder; by its real path, not.
    const auto linkInClosed = closed / "t";
    fs::create_directories(belowClosed);
    fs::create_directory(tooLong);
    fs::create_directory_symlink(open, linkInClosed);
    ASSERT_EQ(::chmod(closed.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(belowClosed.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(tooLong.c_str(), 0755), 0);

    struct Case {
        fs::path temporaryFolder;
        fs::path expected;
    };
    // Only tests run as root start children as another user; a normal user's closed TMPDIR is kept.
    const bool root = ::geteuid() == 0;
    const auto realOpen = fs::canonical(open);
    const std::vector<Case> cases{
        {open, realOpen},
        {linkInClosed, realOpen},
        {tooLong, "/tmp"},
        {closed, root ? fs::path{"/tmp"} : fs::canonical(closed)},
        {belowClosed, root ? fs::path{"/tmp"} : fs::canonical(belowClosed)},
    };
    ScopedEnvironment environment;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.temporaryFolder);
        environment.set("TMPDIR", c.temporaryFolder.string());
        EXPECT_EQ(temporaryBase(), c.expected);
    }
}

} // namespace
} // namespace orvella::test
