// The file primitives the logger and the helper stand on: kinds seen without following links, renames that
// never replace, and attribute changes that never reach through a link.
#include <Platform/Posix/FileEntries.hpp>
#include <Support/BoundedWait.hpp>
#include <Support/TemporaryFolder.hpp>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace orvella {
namespace {

namespace fs = std::filesystem;
using test::permissionsOf;
using test::readFile;
using test::writeFile;

// Each link must read as a link, including the dangling one, so entryKind may not resolve a link
// to its target.
TEST(FileEntriesTests, EntryKindsAreSeenWithoutFollowingLinks) {
    test::TemporaryFolder folder;
    const fs::path base = folder.path();
    writeFile(base / "file", "x");
    fs::create_directory(base / "directory");
    fs::create_symlink(base / "file", base / "link-to-file");
    fs::create_directory_symlink(base / "directory", base / "link-to-directory");
    fs::create_symlink(base / "nowhere", base / "dangling");
    // A FIFO gives an entry that is neither a file, a folder nor a link, which is the case
    // expected to come back as other.
    ASSERT_EQ(::mkfifo((base / "fifo").c_str(), 0600), 0);

    using posix::EntryKind;
    const std::pair<const char*, EntryKind> cases[] = {
        {"missing", EntryKind::missing},
        {"file", EntryKind::regularFile},
        {"directory", EntryKind::directory},
        {"link-to-file", EntryKind::symbolicLink},
        {"link-to-directory", EntryKind::symbolicLink},
        {"dangling", EntryKind::symbolicLink},
        {"fifo", EntryKind::other},
    };
    for (const auto& [name, kind] : cases) {
        // Streaming the name labels a failed expectation with the case that broke it.
        EXPECT_EQ(posix::entryKind((base / name).string()), kind) << name;
    }
    // A path that runs through a regular file is not reported as missing; the lookup fails and
    // entryKind throws instead.
    EXPECT_THROW(posix::entryKind((base / "file" / "below").string()), std::system_error);
}

TEST(FileEntriesTests, RenamesNeverReplaceAnExistingEntry) {
    test::TemporaryFolder folder;
    const fs::path from = folder.path() / "agent.log.1";
    writeFile(from, "newer");
    // Each arrangement puts a different kind of entry at the target. The dangling link matters
    // because a check that followed links would see nothing there.
    const std::pair<const char*, std::function<void(const fs::path&)>> targets[] = {
        {"file", [](const fs::path& to) { writeFile(to, "older"); }},
        {"dangling link", [&](const fs::path& to) { fs::create_symlink(folder.path() / "nowhere", to); }},
        {"directory", [](const fs::path& to) { fs::create_directory(to); }},
    };
    for (const auto& [name, arrange] : targets) {
        SCOPED_TRACE(name);
        const fs::path to = folder.path() / "agent.log.2";
        // Clears what the previous case left, so each arrangement starts with the target name
        // free.
        fs::remove_all(to);
        arrange(to);
        try {
            // Only an exception counts as a refusal; a normal return means the target was
            // replaced, and the case fails.
            posix::renameNoReplace(from.string(), to.string());
            ADD_FAILURE() << "the rename replaced the target";
        } catch (const std::system_error& error) {
            EXPECT_EQ(error.code().value(), EEXIST);
        }
        // The source keeps its content after every refused rename.
        EXPECT_EQ(readFile(from), "newer");
    }
    fs::remove_all(folder.path() / "agent.log.2");
    // With the target name free, the same call succeeds. The source name is gone afterwards, so
    // the entry moved rather than being copied.
    posix::renameNoReplace(from.string(), (folder.path() / "agent.log.2").string());
    EXPECT_FALSE(fs::exists(from));
    EXPECT_EQ(readFile(folder.path() / "agent.log.2"), "newer");
}

TEST(FileEntriesTests, AttributesAreNeverAppliedThroughALink) {
    test::TemporaryFolder folder;
    const fs::path target = folder.path() / "someone-elses-file";
    writeFile(target, "x");
    ::chmod(target.c_str(), 0644);
    fs::create_symlink(target, folder.path() / "helper.log");

    // Changing the mode through the link must fail rather than reach the file it points at. The
    // unchanged 0644 below shows the target was never touched.
    EXPECT_THROW(posix::applyAttributes((folder.path() / "helper.log").string(), 0600, std::nullopt),
                 std::system_error);
    EXPECT_EQ(permissionsOf(target), 0644u);

    // The same call on the file itself succeeds, so the refusal above comes from the link alone.
    posix::applyAttributes(target.string(), 0640, std::nullopt);
    EXPECT_EQ(permissionsOf(target), 0640u);
}

// Outcomes of the child process below.
constexpr int childSucceeded = 0;
// Exit codes the parent tells apart; only childCannotHideProc turns the test into a skip instead
// of a failure.
constexpr int childFailed = 1;
constexpr int childCannotHideProc = 2;

// Returns false when the file cannot be opened or the write fails, since the stream state after
// flush carries both.
bool writeText(const char* path, const std::string& text) {
    std::ofstream out{path};
    out << text;
    return static_cast<bool>(out.flush());
}

// Hides /proc in a mount namespace of its own: as root directly, otherwise as root of a new user
// namespace mapped onto the caller.
bool hideProc() {
    // The ids are read before unshare. Once a new user namespace exists and its maps are not yet
    // written, the process no longer sees its own ids.
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    // Creating only a mount namespace needs privilege, so this succeeds as root and fails
    // otherwise, which leads to the user-namespace path.
    if (::unshare(CLONE_NEWNS) != 0) {
        // An unprivileged process must deny setgroups before it may write a gid map. Each map
        // makes id 0 inside the namespace the caller's id outside, which gives the mount rights
        // needed next. Any failed step reports false.
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 || !writeText("/proc/self/setgroups", "deny") ||
            !writeText("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !writeText("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
            return false;
        }
    }
    // Mounts are made private first, so the tmpfs laid over /proc stays inside this namespace. The
    // final access check confirms that /proc/self/fd really vanished; without it the test would
    // show nothing about working without /proc.
    return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           ::mount("none", "/proc", "tmpfs", 0, nullptr) == 0 && ::access("/proc/self/fd", F_OK) != 0;
}

// A confined service may run without /proc; attribute changes go through the opened entry only.
TEST(FileEntriesTests, AttributesAreChangedWithoutProc) {
    test::TemporaryFolder folder;
    const fs::path file = folder.path() / "helper.log";
    const fs::path directory = folder.path() / "Logs";
    writeFile(file, "x");
    fs::create_directory(directory);
    ::chmod(file.c_str(), 0600);
    ::chmod(directory.c_str(), 0700);

    // The child hides /proc in namespaces of its own, so the parent and later tests keep theirs.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A failure to hide /proc is reported with its own code, so the parent skips rather than
        // fails.
        if (!hideProc()) {
            ::_exit(childCannotHideProc);
        }
        // Any exception from either change becomes childFailed. _exit ends the child without
        // unwinding, so the child's copy of folder is never destroyed and the files stay for the
        // parent to check.
        try {
            posix::applyAttributes(file.string(), 0640, std::nullopt);
            posix::applyAttributes(directory.string(), 0750, std::nullopt);
        } catch (...) {
            ::_exit(childFailed);
        }
        ::_exit(childSucceeded);
    }
    int status = 0;
    // waitForChild gives no value when the child does not end in time, so a hung child fails the
    // test instead of blocking it.
    const auto ended = orvella::test::waitForChild(child);
    ASSERT_TRUE(ended) << "the child never ended";
    status = *ended;
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == childCannotHideProc) {
        GTEST_SKIP() << "no mount namespace to hide /proc in";
    }
    EXPECT_EQ(WEXITSTATUS(status), childSucceeded);
    // The modes are read in the parent after the child has ended, so they show changes made on the
    // shared files themselves.
    EXPECT_EQ(permissionsOf(file), 0640u);
    EXPECT_EQ(permissionsOf(directory), 0750u);
}

TEST(FileEntriesTests, AttributesAreChangedOnRegularFilesAndFoldersOnly) {
    test::TemporaryFolder folder;
    const fs::path fifo = folder.path() / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    try {
        // Only regular files and folders are accepted: a FIFO is refused with EINVAL and keeps its
        // 0600 mode.
        posix::applyAttributes(fifo.string(), 0644, std::nullopt);
        ADD_FAILURE() << "a FIFO was changed";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code().value(), EINVAL);
    }
    EXPECT_EQ(permissionsOf(fifo), 0600u);

    // Entries their owner may no longer open still get their permissions back.
    const fs::path closed = folder.path() / "closed";
    writeFile(closed, "x");
    fs::create_directory(folder.path() / "closed-folder");
    // Mode 0 leaves the owner no read, write or search right, yet the change to 0700 must still
    // land on both a file and a folder.
    for (const fs::path& entry : {closed, folder.path() / "closed-folder"}) {
        ::chmod(entry.c_str(), 0);
        posix::applyAttributes(entry.string(), 0700, std::nullopt);
        EXPECT_EQ(permissionsOf(entry), 0700u) << entry;
    }
}

} // namespace
} // namespace orvella
