// Private folders: made with their exact mode whatever the umask, and refused when their owner or
// mode would let somebody else in, or when a link or a file stands in their place.
#include <Platform/Posix/PrivateFolder.hpp>
#include <Support/TemporaryFolder.hpp>
#include <functional>
#include <gtest/gtest.h>
#include <system_error>
#include <unistd.h>

namespace orvella {
namespace {

namespace fs = std::filesystem;
using test::permissionsOf;

// Sets the process umask for its own lifetime and puts the previous mask back when destroyed.
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : previous_(::umask(mask)) {}
    ~ScopedUmask() { ::umask(previous_); }

private:
    mode_t previous_;
};

// Returns 0 when makePrivateFolder succeeds, otherwise the errno value of its std::system_error.
int errorOfMaking(const fs::path& path, mode_t mode, uid_t owner) {
    try {
        posix::makePrivateFolder(path, mode, owner);
        return 0;
    } catch (const std::system_error& error) {
        return error.code().value();
    }
}

TEST(PrivateFolderTests, IsMadeWithItsExactModeUnderAStrictUmask) {
    test::TemporaryFolder folder;
    // A umask of 0277 strips write from the owner and everything from group and others. Under it,
    // 0755 would come out as 0500, so the exact modes below show the umask is not applied.
    const ScopedUmask strict{0277};
    for (const mode_t mode : {mode_t{0700}, mode_t{0755}}) {
        // Each folder is named by its mode's decimal value: 448 for 0700 and 493 for 0755.
        const fs::path path = folder.path() / std::to_string(mode);
        posix::makePrivateFolder(path, mode, ::geteuid());
        EXPECT_EQ(permissionsOf(path), mode);
        EXPECT_TRUE(posix::folderIsTrusted(path, mode, ::geteuid()));
        // Made again: found as it is and accepted.
        posix::makePrivateFolder(path, mode, ::geteuid());
        EXPECT_EQ(permissionsOf(path), mode);
    }
}

TEST(PrivateFolderTests, RefusesAFolderSomebodyElseCouldUseOrAnythingInItsPlace) {
    test::TemporaryFolder folder;
    // A properly private folder for the link case to point at, so that case fails only because of
    // the link.
    fs::create_directory(folder.path() / "good");
    ::chmod((folder.path() / "good").c_str(), 0700);
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> arrange;
        uid_t owner;
        int error;
    };
    const uid_t self = ::geteuid();
    const std::vector<Case> cases{
        {"open to the group", [](const fs::path& p) { fs::create_directory(p), ::chmod(p.c_str(), 0750); },
         self, EPERM},
        {"writable by others", [](const fs::path& p) { fs::create_directory(p), ::chmod(p.c_str(), 0703); },
         self, EPERM},
        {"another owner", [](const fs::path& p) { fs::create_directory(p), ::chmod(p.c_str(), 0700); },
         self + 1, EPERM},
        {"link to a good folder",
         [&](const fs::path& p) { fs::create_directory_symlink(folder.path() / "good", p); }, self, ENOTDIR},
        {"regular file", [](const fs::path& p) { test::writeFile(p, "x"); }, self, ENOTDIR},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = folder.path() / c.name;
        c.arrange(path);
        const auto before = permissionsOf(path);
        // Each case is refused with its own errno and is not trusted either. In the another-owner
        // case the folder itself is fine; only the expected owner differs.
        EXPECT_EQ(errorOfMaking(path, 0700, c.owner), c.error);
        EXPECT_FALSE(posix::folderIsTrusted(path, 0700, c.owner));
        EXPECT_EQ(permissionsOf(path), before) << "a folder found is never changed";
    }
    // A missing folder is not trusted, and a missing parent is never made along the way, so the
    // call fails with ENOENT.
    EXPECT_FALSE(posix::folderIsTrusted(folder.path() / "missing", 0700, self));
    EXPECT_EQ(errorOfMaking(folder.path() / "missing" / "below", 0700, self), ENOENT);
}

TEST(PrivateFolderTests, AWiderModeTrustsWhatItAllowsOnly) {
    test::TemporaryFolder folder;
    const fs::path path = folder.path() / "run";
    fs::create_directory(path);
    ::chmod(path.c_str(), 0755);
    EXPECT_TRUE(posix::folderIsTrusted(path, 0755, ::geteuid()));
    // The same 0755 folder is not trusted when 0700 is asked for. After chmod to 0775 it is not
    // trusted for 0755 either, because group write exceeds what was asked.
    EXPECT_FALSE(posix::folderIsTrusted(path, 0700, ::geteuid()));
    ::chmod(path.c_str(), 0775);
    EXPECT_FALSE(posix::folderIsTrusted(path, 0755, ::geteuid()));
}

} // namespace
} // namespace orvella
