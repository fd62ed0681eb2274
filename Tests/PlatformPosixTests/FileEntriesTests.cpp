// The file primitives the logger and the helper stand on: kinds seen without following links, renames that
// never replace, and attribute changes that never reach through a link.
#include <Platform/Posix/FileEntries.hpp>
#include <Support/TemporaryFolder.hpp>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace orvella {
namespace {

namespace fs = std::filesystem;
using test::permissionsOf;
using test::readFile;
using test::writeFile;

TEST(FileEntriesTests, EntryKindsAreSeenWithoutFollowingLinks) {
    test::TemporaryFolder folder;
    const fs::path base = folder.path();
    writeFile(base / "file", "x");
    fs::create_directory(base / "directory");
    fs::create_symlink(base / "file", base / "link-to-file");
    fs::create_directory_symlink(base / "directory", base / "link-to-directory");
    fs::create_symlink(base / "nowhere", base / "dangling");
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
        EXPECT_EQ(posix::entryKind((base / name).string()), kind) << name;
    }
    EXPECT_THROW(posix::entryKind((base / "file" / "below").string()), std::system_error);
}

TEST(FileEntriesTests, RenamesNeverReplaceAnExistingEntry) {
    test::TemporaryFolder folder;
    const fs::path from = folder.path() / "agent.log.1";
    writeFile(from, "newer");
    const std::pair<const char*, std::function<void(const fs::path&)>> targets[] = {
        {"file", [](const fs::path& to) { writeFile(to, "older"); }},
        {"dangling link", [&](const fs::path& to) { fs::create_symlink(folder.path() / "nowhere", to); }},
        {"directory", [](const fs::path& to) { fs::create_directory(to); }},
    };
    for (const auto& [name, arrange] : targets) {
        SCOPED_TRACE(name);
        const fs::path to = folder.path() / "agent.log.2";
        fs::remove_all(to);
        arrange(to);
        try {
            posix::renameNoReplace(from.string(), to.string());
            ADD_FAILURE() << "the rename replaced the target";
        } catch (const std::system_error& error) {
            EXPECT_EQ(error.code().value(), EEXIST);
        }
        EXPECT_EQ(readFile(from), "newer");
    }
    fs::remove_all(folder.path() / "agent.log.2");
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

    EXPECT_THROW(posix::applyAttributes((folder.path() / "helper.log").string(), 0600, std::nullopt),
                 std::system_error);
    EXPECT_EQ(permissionsOf(target), 0644u);

    posix::applyAttributes(target.string(), 0640, std::nullopt);
    EXPECT_EQ(permissionsOf(target), 0640u);
}

} // namespace
} // namespace orvella
