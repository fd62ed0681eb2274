// Whole-file writes: readers see the old file or the new one, a failure leaves no temporary file
// behind, and a link in the file's place is replaced only where that is allowed.
#include <Platform/Posix/FileWriting.hpp>
#include <Support/TemporaryFolder.hpp>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace orvella {
namespace {

namespace fs = std::filesystem;

using test::readFile;
using test::writeFile;

// Each test gets a fresh temporary folder, and entries() lists it so that any temporary file left
// by a write shows in the comparison.
class FileWritingTests : public ::testing::Test {
protected:
    // Names in the folder, so a leftover temporary file shows.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_)) {
            names.push_back(entry.path().filename().string());
        }
        // Sorted because directory_iterator gives no order, so listings compare equal to sorted
        // literals.
        std::sort(names.begin(), names.end());
        return names;
    }
    // Returns the errno value of a std::system_error thrown by action, or 0 when it returns
    // normally; other exceptions pass through.
    static int errorOf(const std::function<void()>& action) {
        try {
            action();
        } catch (const std::system_error& error) {
            return error.code().value();
        }
        return 0;
    }

    test::TemporaryFolder temporary_;
    // Initialised from temporary_, which is declared first. Members are built in declaration
    // order, so swapping the two would read a folder not yet made.
    const fs::path folder_ = temporary_.path();
};

TEST_F(FileWritingTests, ReplacesTheWholeFileWithTheRequestedPermissions) {
    const struct {
        const char* name;
        posix::AtomicWriteOptions options;
        unsigned permissions;
    } cases[] = {
        {"plain", {}, 0600},
        {"with permissions", {.permissions = 0640}, 0640},
        {"durable", {.permissions = 0600, .durable = true, .refuseNonRegularFile = true}, 0600},
    };
    // Every case overwrites a longer old content, so a leftover tail would show in the read. The
    // default options are expected to give 0600.
    for (const auto& [name, options, permissions] : cases) {
        SCOPED_TRACE(name);
        const fs::path path = folder_ / "state.plist";
        writeFile(path, "an older and longer content");
        // Built with an explicit length of 11, so the embedded NUL and the bytes after it are part
        // of the content.
        const std::string bytes("new\0content", 11);
        posix::writeAtomically(path, bytes, options);
        EXPECT_EQ(readFile(path), bytes);
        struct stat status {};
        ASSERT_EQ(::lstat(path.c_str(), &status), 0);
        // Masking with 07777 keeps the permission and special bits and drops the file-type bits
        // from st_mode.
        EXPECT_EQ(status.st_mode & 07777, permissions);
        EXPECT_EQ(entries(), std::vector<std::string>{"state.plist"});
    }
}

TEST_F(FileWritingTests, FailuresKeepTheirErrnoAndLeaveNoTemporaryFile) {
    writeFile(folder_ / "file", "x");
    // occupied holds a child, so it is a folder with content standing where the file would go.
    fs::create_directories(folder_ / "occupied" / "inside");
    const struct {
        const char* name;
        fs::path path;
        int error;
    } cases[] = {
        {"folder is a file", folder_ / "file" / "below", ENOTDIR},
        {"missing folder", folder_ / "missing" / "file", ENOENT},
        {"directory in the way", folder_ / "occupied", EISDIR},
    };
    for (const auto& [name, path, error] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(errorOf([&] { posix::writeAtomically(path, "bytes"); }), error);
        // After each failure the folder lists only what was there before, so no temporary file is
        // left.
        EXPECT_EQ(entries(), (std::vector<std::string>{"file", "occupied"}));
        EXPECT_EQ(readFile(folder_ / "file"), "x");
    }

    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    // The read end of a pipe is not open for writing, so writeAll fails with EBADF.
    EXPECT_EQ(errorOf([&] { posix::writeAll(ends[0], "x", 1); }), EBADF);
    ::close(ends[0]);
    ::close(ends[1]);
}

TEST_F(FileWritingTests, ALinkInThePlaceIsReplacedOnlyWhenAllowed) {
    const fs::path target = folder_ / "someone-elses-file";
    const fs::path path = folder_ / "state.plist";
    writeFile(target, "theirs");
    fs::create_symlink(target, path);

    // With refuseNonRegularFile, the link is left in place and the write fails with EEXIST.
    EXPECT_EQ(errorOf([&] { posix::writeAtomically(path, "ours", {.refuseNonRegularFile = true}); }), EEXIST);
    EXPECT_TRUE(fs::is_symlink(path));
    EXPECT_EQ(entries(), (std::vector<std::string>{"someone-elses-file", "state.plist"}));

    // Without the refusal the link itself is replaced; what it pointed at is never written.
    posix::writeAtomically(path, "ours");
    EXPECT_FALSE(fs::is_symlink(path));
    EXPECT_EQ(readFile(path), "ours");
    EXPECT_EQ(readFile(target), "theirs");
}

} // namespace
} // namespace orvella
