// The lock on an opened folder: a second holder waits at most its patience, and then fails naming the
// folder rather than go on unlocked.
#include <Platform/Posix/DirectoryLock.hpp>
#include <Support/TemporaryFolder.hpp>
#include <gtest/gtest.h>
#include <string>

namespace orvella {
namespace {

using namespace std::chrono_literals;

// Two opens of one folder in one process exclude each other as two processes would.
TEST(DirectoryLockTests, ASecondHolderWaitsOnlyItsPatienceAndNamesTheFolder) {
    test::TemporaryFolder folder;
    const auto first = posix::DirectoryDescriptor::open(folder.path());
    const auto second = posix::DirectoryDescriptor::open(folder.path());
    {
        const posix::DirectoryLock held(first, 0ms, folder.path());
        ASSERT_TRUE(held.held());
        try {
            const posix::DirectoryLock waiting(second, 30ms, folder.path());
            ADD_FAILURE() << "took a lock another holds";
        } catch (const std::system_error& error) {
            EXPECT_EQ(error.code(), std::errc::resource_unavailable_try_again);
            EXPECT_NE(std::string(error.what()).find(folder.path().string()), std::string::npos)
                << error.what();
        }
    }
    EXPECT_TRUE(posix::DirectoryLock(second, 0ms, folder.path()).held()) << "released when it went away";
}

} // namespace
} // namespace orvella
