// Where the tests make their folders: below TMPDIR when the socket paths they make there fit in an address
// and a child run as another user can pass through it; otherwise /tmp.
#include <Support/ScopedEnvironment.hpp>
#include <Support/TemporaryFolder.hpp>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace orvella::test {
namespace {

namespace fs = std::filesystem;

TEST(TemporaryBaseTest, TheTemporaryFolderIsKeptOnlyWhenShortAndOpenToOthers) {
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
    fs::create_directories(belowClosed);
    fs::create_directory(tooLong);
    ASSERT_EQ(::chmod(closed.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(belowClosed.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(tooLong.c_str(), 0755), 0);

    struct Case {
        fs::path temporaryFolder;
        fs::path expected;
    };
    const std::vector<Case> cases{
        {open, open},
        {tooLong, "/tmp"},
        {closed, "/tmp"},
        {belowClosed, "/tmp"},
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
