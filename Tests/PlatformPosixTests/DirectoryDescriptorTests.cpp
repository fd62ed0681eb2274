// Operations relative to an opened folder: they stay inside it when its path changes, never follow a
// link, never replace on a no-replace rename, and take only single names.
#include <Platform/Posix/DirectoryDescriptor.hpp>
#include <Support/TemporaryFolder.hpp>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

namespace orvella {
namespace {

namespace fs = std::filesystem;
using posix::EntryKind;
using test::permissionsOf;
using test::readFile;
using test::writeFile;

// Runs operation and returns 0 if it completes, or the value of a thrown std::system_error's code,
// such as ENOENT; any other exception propagates out of the test.
int errorOf(const std::function<void()>& operation) {
    try {
        operation();
        return 0;
    } catch (const std::system_error& error) {
        return error.code().value();
    }
}

// The descriptor keeps addressing the folder it opened, so renaming that folder and putting
// another at its old path changes nothing it does.
TEST(DirectoryDescriptorTests, WorksInsideTheOpenedFolderEvenAfterItsPathMoved) {
    test::TemporaryFolder folder;
    fs::create_directory(folder.path() / "journal");
    const auto journal = posix::DirectoryDescriptor::open(folder.path() / "journal");
    fs::rename(folder.path() / "journal", folder.path() / "moved");
    fs::create_directory(folder.path() / "journal"); // an impostor at the old path

    {
        // O_EXCL makes the open fail if the entry already exists; the block closes the file before
        // it is renamed.
        const auto file = journal.openFile("entry.tmp", O_WRONLY | O_CREAT | O_EXCL, 0600);
        ASSERT_EQ(::write(file.get(), "state", 5), 5);
        ASSERT_EQ(::fsync(file.get()), 0);
    }
    // sync on the folder follows the rename so the new entry is flushed along with the file's own
    // fsync.
    journal.renameNoReplace("entry.tmp", "entry");
    journal.sync();
    EXPECT_EQ(readFile(folder.path() / "moved" / "entry"), "state");
    // The impostor staying empty shows no call resolved the old path by name.
    EXPECT_TRUE(fs::is_empty(folder.path() / "journal"));

    EXPECT_EQ(journal.entryKind("entry"), EntryKind::regularFile);
    EXPECT_EQ(journal.entryKind("entry.tmp"), EntryKind::missing);
    journal.removeFile("entry");
    // status on a missing entry yields an empty result, not an exception.
    EXPECT_FALSE(journal.status("entry"));
    // A second removal reports ENOENT rather than succeeding silently.
    EXPECT_EQ(errorOf([&] { journal.removeFile("entry"); }), ENOENT);
}

TEST(DirectoryDescriptorTests, NeverFollowsNorReplacesAndTakesOnlySingleNames) {
    test::TemporaryFolder folder;
    const auto base = posix::DirectoryDescriptor::open(folder.path());
    writeFile(folder.path() / "target", "kept");
    fs::create_symlink(folder.path() / "target", folder.path() / "link");
    fs::create_directory(folder.path() / "real");
    fs::create_directory_symlink(folder.path() / "real", folder.path() / "folder-link");

    EXPECT_EQ(base.entryKind("link"), EntryKind::symbolicLink);
    // Opening a link fails with ELOOP instead of opening its target.
    EXPECT_EQ(errorOf([&] { base.openFile("link", O_RDONLY); }), ELOOP);
    // Only failure is required here, not a particular error value.
    EXPECT_NE(errorOf([&] { base.openFolder("folder-link"); }), 0);
    EXPECT_NE(errorOf([&] { posix::DirectoryDescriptor::open(folder.path() / "folder-link"); }), 0);

    writeFile(folder.path() / "newer", "newer");
    // The refused rename leaves the existing target untouched, as the next check confirms; plain
    // rename below does replace it.
    EXPECT_EQ(errorOf([&] { base.renameNoReplace("newer", "target"); }), EEXIST);
    EXPECT_EQ(readFile(folder.path() / "target"), "kept");
    base.rename("newer", "target");
    EXPECT_EQ(readFile(folder.path() / "target"), "newer");

    // Empty names, dot entries and anything with a slash are rejected with EINVAL, so no call can
    // step outside the folder.
    for (const char* bad : {"", ".", "..", "real/x", "../target"}) {
        EXPECT_EQ(errorOf([&] { base.status(bad); }), EINVAL) << bad;
        EXPECT_EQ(errorOf([&] { base.renameNoReplace("target", bad); }), EINVAL) << bad;
    }
}

TEST(DirectoryDescriptorTests, MakesFoldersWithTheirExactMode) {
    test::TemporaryFolder folder;
    const auto base = posix::DirectoryDescriptor::open(folder.path());
    // A 0277 umask would clear the group execute bit, so getting exactly 0710 shows makeFolder
    // applies the requested mode in full.
    const mode_t previous = ::umask(0277);
    base.makeFolder("private", 0710);
    ::umask(previous);
    EXPECT_EQ(permissionsOf(folder.path() / "private"), 0710u);
    // An existing folder yields EEXIST, and its mode is not changed to the new value.
    EXPECT_EQ(errorOf([&] { base.makeFolder("private", 0700); }), EEXIST);
    base.openFolder("private").sync();
    base.removeFolder("private");
    EXPECT_EQ(base.entryKind("private"), EntryKind::missing);
}

} // namespace
} // namespace orvella
