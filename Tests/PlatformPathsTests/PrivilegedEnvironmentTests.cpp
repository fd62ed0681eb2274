// A process with raised privileges ignores the environment's folder overrides: this test program is
// started again with a real user that differs from its effective one, as a set-user-ID program is.
#include <Platform/Paths/Paths.hpp>
#include <Support/BoundedWait.hpp>
#include <Support/TemporaryFolder.hpp>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <grp.h>
#include <gtest/gtest.h>
#include <optional>
#include <pwd.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace orvella::paths {
namespace {

constexpr const char* childMarker = "ORVELLA_TEST_PRINT_DATA_HOME";

// Started as the child below, the program prints the data folder it resolves and exits before any test.
const bool printedAsChild = [] {
    if (std::getenv(childMarker) == nullptr) { // the marker itself is read as any program would
        return false;
    }
    const std::string folder = applicationSupportDirectory().string();
    [[maybe_unused]] const auto written = ::write(STDOUT_FILENO, folder.data(), folder.size());
    std::_Exit(0);
}();

// How the child runs: as this process does; as a real user other than its effective root, as a
// set-user-ID program does; or as a user with another effective group, as a set-group-ID program does.
struct Started {
    std::optional<uid_t> realUser;
    std::optional<gid_t> effectiveGroup;
};

// Runs this program again with the overrides set, started as given. Returns what it printed. A child of
// another user runs a copy in a folder open to all: the build folder may lie in a home folder closed to it.
std::string dataFolderOfChild(Started started) {
    std::optional<test::TemporaryFolder> reachable;
    auto program = std::filesystem::read_symlink("/proc/self/exe").string();
    if (started.realUser || started.effectiveGroup) {
        reachable.emplace(0755);
        const auto copy = reachable->path() / "PlatformPathsTests";
        std::filesystem::copy_file(program, copy);
        std::filesystem::permissions(copy, std::filesystem::perms{0755});
        program = copy.string();
    }
    std::array<int, 2> output{};
    if (::pipe(output.data()) != 0) {
        return "<no pipe>";
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(output[1], STDOUT_FILENO);
        ::close(output[0]);
        if (started.effectiveGroup &&
            (::setgroups(0, nullptr) != 0 ||
             ::setresgid(65534, *started.effectiveGroup, *started.effectiveGroup) != 0 ||
             ::setresuid(65534, 65534, 65534) != 0)) {
            ::_exit(3);
        }
        if (started.realUser && ::setresuid(*started.realUser, 0, 0) != 0) {
            ::_exit(3);
        }
        std::vector<std::string> environment{std::string{childMarker} + "=1", "ORVELLA_DATA_HOME=/moved/data",
                                             "XDG_DATA_HOME=/moved/xdg", "HOME=/moved/home"};
        std::vector<char*> pointers;
        for (auto& entry : environment) {
            pointers.push_back(entry.data());
        }
        pointers.push_back(nullptr);
        char* arguments[] = {const_cast<char*>(program.c_str()), nullptr};
        ::execve(program.c_str(), arguments, pointers.data());
        ::_exit(4);
    }
    ::close(output[1]);
    const auto printed = test::readToEnd(output[0]);
    ::close(output[0]);
    const auto status = test::waitForChild(child);
    if (!printed || !status) {
        return "<child hung>";
    }
    return WIFEXITED(*status) && WEXITSTATUS(*status) == 0 ? *printed : "<child failed>";
}

TEST(PrivilegedEnvironmentTests, OverridesApplyOnlyWithoutRaisedPrivileges) {
    ASSERT_FALSE(printedAsChild);
    EXPECT_EQ(dataFolderOfChild({}), "/moved/data/Orvella");
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can start a process whose real and effective ids differ";
    }
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr || nobody->pw_dir == nullptr || nobody->pw_uid != 65534) {
        GTEST_SKIP() << "no account to run as";
    }
    // The home folder comes from the real user's account entry, as HOME is ignored too.
    const auto fixedPlace = (std::filesystem::path{nobody->pw_dir} / ".local/share/Orvella").string();
    EXPECT_EQ(dataFolderOfChild({.realUser = nobody->pw_uid, .effectiveGroup = std::nullopt}), fixedPlace);
    // Set-group-ID to a group that may guard something: the same.
    EXPECT_EQ(dataFolderOfChild({.realUser = std::nullopt, .effectiveGroup = 0}), fixedPlace);
    // Set-group-ID to the agent's group, which guards nothing: the user's own environment decides.
    const group* agentGroup = ::getgrnam(ORVELLA_AGENT_GROUP);
    if (agentGroup == nullptr) {
        GTEST_SKIP() << "this machine has no agent group (" << ORVELLA_AGENT_GROUP << ")";
    }
    EXPECT_EQ(dataFolderOfChild({.realUser = std::nullopt, .effectiveGroup = agentGroup->gr_gid}),
              "/moved/data/Orvella");
}

} // namespace
} // namespace orvella::paths
