/*
 * Tests how orvella::paths resolves folders. User folders are derived from HOME, then the XDG
 * variables, then the ORVELLA overrides, with a fallback to the account's own home folder. System
 * and kernel folders have fixed defaults that variables can move. The private temporary folder is
 * created with mode 0700 and rejected when its mode, type or link status is wrong. The PathsTest
 * fixture clears every folder variable and points HOME into a temporary folder before each test,
 * so expected paths depend only on what each test sets. A separate table checks
 * environmentMovesFolders against combinations of process privileges.
 */
#include <Platform/Paths/Paths.hpp>
#include <Support/ScopedEnvironment.hpp>
#include <Support/TemporaryFolder.hpp>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace orvella::paths {
namespace {

namespace fs = std::filesystem;

// Shared setup for every TEST_F below; the EnvironmentRule test does not use it because it only
// calls a pure function.
class PathsTest : public testing::Test {
protected:
    void SetUp() override {
        // Both the ORVELLA_ and XDG_ forms are cleared, so a variable set on the machine running
        // the tests cannot change an expected path.
        for (const char* name :
             {"ORVELLA_STATE_HOME", "ORVELLA_DATA_HOME", "ORVELLA_CONFIG_HOME", "ORVELLA_RUNTIME_DIR",
              "XDG_STATE_HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"}) {
            environment_.set(name, std::nullopt);
        }
        // With HOME under root_, the default folders land in the temporary folder, e.g.
        // root_/home/.local/state/Orvella/Logs.
        environment_.set("HOME", root_ / "home");
    }

    test::TemporaryFolder folder_;
    // Members initialise in declaration order, so folder_ must stay declared above root_ or root_
    // would read an unconstructed folder.
    const fs::path root_ = folder_.path();
    // Declared last, so it is destroyed first, before folder_.
    test::ScopedEnvironment environment_;
};

// Only a process whose sole raised right is the agent's group takes its folders from the environment.
TEST(EnvironmentRule, OnlyTheAgentsGroupKeepsTheEnvironment) {
    // The agent group handed to environmentMovesFolders in most rows; the row passing 991 checks a
    // group that differs from the process's raised one.
    constexpr gid_t agent = 990;
    // In user all six ids are 1000 and both flags false; agentOfUser differs in its first flag and
    // in its last two ids, which are the agent group.
    const ProcessPrivileges user{false, 1000, 1000, 1000, 1000, 1000, 1000, false};
    const ProcessPrivileges agentOfUser{true, 1000, 1000, 1000, 1000, agent, agent, false};
    // privileges is taken by value, so each row edits a copy and user and agentOfUser stay
    // unchanged for later rows.
    const auto changed = [](ProcessPrivileges privileges, auto change) {
        change(privileges);
        return privileges;
    };
    // Each row names a case, the privileges and agent group given, and whether the environment may
    // move folders.
    const struct {
        const char* name;
        ProcessPrivileges privileges;
        std::optional<gid_t> agentGroup;
        bool moves;
    } cases[] = {
        {"an ordinary process", user, agent, true},
        {"an ordinary process, no agent group", user, std::nullopt, true},
        {"the agent", agentOfUser, agent, true},
        {"the agent started by root",
         changed(agentOfUser, [](auto& p) { p.realUser = p.effectiveUser = p.savedUser = 0; }), agent, true},
        {"the agent, its group given up and back", changed(agentOfUser, [](auto& p) { p.savedGroup = 1000; }),
         agent, true},
        {"set-group-ID to another group", agentOfUser, 991, false},
        {"set-group-ID where the agent group does not exist", agentOfUser, std::nullopt, false},
        {"the agent's group, also set-user-ID",
         changed(agentOfUser, [](auto& p) { p.effectiveUser = p.savedUser = 0; }), agent, false},
        {"the agent's group, the user saved as another",
         changed(agentOfUser, [](auto& p) { p.savedUser = 0; }), agent, false},
        {"the agent's group and file capabilities",
         changed(agentOfUser, [](auto& p) { p.raisedCapabilities = true; }), agent, false},
        {"the agent's group, saved as a third group", changed(agentOfUser, [](auto& p) { p.savedGroup = 5; }),
         agent, false},
        {"a user whose own group is the agent's", changed(agentOfUser, [](auto& p) { p.realGroup = agent; }),
         agent, false},
        {"secure mode from a security module", changed(user, [](auto& p) { p.secureExecution = true; }),
         agent, false},
        {"set-user-ID",
         changed(user,
                 [](auto& p) {
                     // Secure execution together with an effective root user is what a set-user-ID
                     // start looks like.
                     p.secureExecution = true;
                     p.effectiveUser = 0;
                 }),
         agent, false},
    };
    for (const auto& entry : cases) {
        // The row name is streamed so a failure identifies its case.
        EXPECT_EQ(environmentMovesFolders(entry.privileges, entry.agentGroup), entry.moves) << entry.name;
    }
}

// Precedence is checked in steps: HOME alone, then an absolute XDG variable, then an ORVELLA
// override over it.
TEST_F(PathsTest, UserFoldersFollowHomeThenXdgThenOverride) {
    EXPECT_EQ(userLogsDirectory(), root_ / "home/.local/state/Orvella/Logs");
    EXPECT_EQ(applicationSupportDirectory(), root_ / "home/.local/share/Orvella");
    EXPECT_EQ(defaultsDirectory(), root_ / "home/.config/Orvella");

    environment_.set("XDG_STATE_HOME", root_ / "xdg-state");
    // A relative XDG_CONFIG_HOME is ignored, so defaultsDirectory falls back to HOME rather than
    // resolving against the working directory.
    environment_.set("XDG_CONFIG_HOME", "relative/ignored");
    EXPECT_EQ(userLogsDirectory(), root_ / "xdg-state/Orvella/Logs");
    EXPECT_EQ(defaultsDirectory(), root_ / "home/.config/Orvella");

    // XDG_STATE_HOME from above is still set, so this shows the ORVELLA variable wins over it.
    environment_.set("ORVELLA_STATE_HOME", root_ / "moved");
    EXPECT_EQ(userLogsDirectory(), root_ / "moved/Orvella/Logs");
}

TEST_F(PathsTest, WithoutHomeInTheEnvironmentTheAccountsHomeFolderIsUsed) {
    const passwd* account = ::getpwuid(::getuid());
    ASSERT_NE(account, nullptr);
    // The cast lets the braced list deduce const char*, so the unset case can sit in the same loop
    // as the empty and relative values.
    for (const char* home : {static_cast<const char*>(nullptr), "", "relative/home"}) {
        if (home == nullptr) {
            environment_.set("HOME", std::nullopt);
        } else {
            environment_.set("HOME", home);
        }
        // Each of unset, empty and relative HOME falls back to the password entry of the real
        // user.
        EXPECT_EQ(userLogsDirectory(), fs::path{account->pw_dir} / ".local/state/Orvella/Logs");
        EXPECT_EQ(applicationSupportDirectory(), fs::path{account->pw_dir} / ".local/share/Orvella");
    }
}

TEST_F(PathsTest, SystemFoldersHaveFixedDefaults) {
    // Cleared so variables on the test machine cannot move the defaults.
    environment_.set("ORVELLA_SYSTEM_LOG_DIR", std::nullopt);
    environment_.set("ORVELLA_SYSTEM_STATE_DIR", std::nullopt);
    environment_.set("ORVELLA_SYSTEM_RUNTIME_DIR", std::nullopt);
    environment_.set("ORVELLA_VIRTUAL_MAC_DIR", std::nullopt);
    EXPECT_EQ(systemLogsDirectory(), "/var/log/Orvella");
    EXPECT_EQ(helperRecoveryJournal(), "/var/lib/orvella/helper-recovery");
    EXPECT_EQ(systemServiceSocketDirectory(), "/run/orvella");
    EXPECT_EQ(virtualMacDirectory(), "/run/orvella/virtual-mac");
    environment_.set("ORVELLA_SYSTEM_STATE_DIR", root_ / "lib");
    EXPECT_EQ(helperRecoveryJournal(), root_ / "lib/helper-recovery");
    // The device follows the system runtime root unless it is moved on its own.
    environment_.set("ORVELLA_SYSTEM_RUNTIME_DIR", root_ / "run");
    EXPECT_EQ(virtualMacDirectory(), root_ / "run/virtual-mac");
    environment_.set("ORVELLA_VIRTUAL_MAC_DIR", root_ / "device");
    EXPECT_EQ(virtualMacDirectory(), root_ / "device");
}

TEST_F(PathsTest, KernelFileRootsMoveForFixtures) {
    environment_.set("ORVELLA_PROC_ROOT", std::nullopt);
    environment_.set("ORVELLA_SYS_ROOT", std::nullopt);
    EXPECT_EQ(procDirectory(), "/proc");
    EXPECT_EQ(sysDirectory(), "/sys");
    environment_.set("ORVELLA_PROC_ROOT", root_ / "proc");
    environment_.set("ORVELLA_SYS_ROOT", root_ / "sys");
    EXPECT_EQ(procDirectory(), root_ / "proc");
    EXPECT_EQ(sysDirectory(), root_ / "sys");
}

// When XDG_RUNTIME_DIR is set it is returned as is, with no private subfolder made, and the socket
// folder is its orvella subfolder.
TEST_F(PathsTest, TemporaryDirectoryIsTheRuntimeDirectoryWhenSet) {
    environment_.set("XDG_RUNTIME_DIR", root_ / "run");
    EXPECT_EQ(userTemporaryDirectory(), root_ / "run");
    EXPECT_EQ(userServiceSocketDirectory(), root_ / "run/orvella");
}

TEST_F(PathsTest, PrivateTemporaryDirectoryIsMadeAndChecked) {
    // With ORVELLA_TMPDIR set, the private folder is made inside it, named by user ID: uid 1000
    // gives root_/orvella-1000.
    environment_.set("ORVELLA_TMPDIR", root_);
    const auto expected = root_ / ("orvella-" + std::to_string(::getuid()));

    // A 0277 umask would strip the owner's write bit, so getting 0700 shows the mode is set
    // explicitly rather than left to the umask.
    const mode_t previousMask = ::umask(0277);
    EXPECT_EQ(userTemporaryDirectory(), expected);
    ::umask(previousMask);
    struct stat status {};
    // lstat is used so a link at the path would be seen as a link, not as its target.
    ASSERT_EQ(::lstat(expected.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);

    ::chmod(expected.c_str(), 0755);
    // An existing folder open to others, here 0755, is refused rather than used or repaired.
    EXPECT_THROW(userTemporaryDirectory(), TemporaryDirectoryError);

    fs::remove_all(expected);
    fs::create_directories(root_ / "elsewhere");
    // A link to a real folder is refused even though its target is a directory.
    fs::create_directory_symlink(root_ / "elsewhere", expected);
    EXPECT_THROW(userTemporaryDirectory(), TemporaryDirectoryError);

    fs::remove(expected);
    std::ofstream{expected} << "not a folder";
    // A regular file at the expected path is refused too.
    EXPECT_THROW(userTemporaryDirectory(), TemporaryDirectoryError);
}

} // namespace
} // namespace orvella::paths
