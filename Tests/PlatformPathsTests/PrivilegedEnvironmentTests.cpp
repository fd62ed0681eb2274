// A process with raised privileges ignores the environment's folder overrides: this test program is
// started again with a real user that differs from its effective one, as a set-user-ID program is.
#include <Platform/Paths/Paths.hpp>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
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

// Runs this program again with the overrides set; with `realUser`, as that real user keeping root as
// the effective one. Returns what it printed.
std::string dataFolderOfChild(std::optional<uid_t> realUser) {
    const auto program = std::filesystem::read_symlink("/proc/self/exe").string();
    std::array<int, 2> output{};
    if (::pipe(output.data()) != 0) {
        return "<no pipe>";
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(output[1], STDOUT_FILENO);
        ::close(output[0]);
        if (realUser && ::setresuid(*realUser, 0, 0) != 0) {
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
    std::string printed;
    std::array<char, 512> buffer{};
    ssize_t count = 0;
    while ((count = ::read(output[0], buffer.data(), buffer.size())) > 0) {
        printed.append(buffer.data(), static_cast<std::size_t>(count));
    }
    ::close(output[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? printed : "<child failed>";
}

TEST(PrivilegedEnvironmentTests, OverridesApplyOnlyWithoutRaisedPrivileges) {
    ASSERT_FALSE(printedAsChild);
    EXPECT_EQ(dataFolderOfChild(std::nullopt), "/moved/data/Orvella");
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can start a process whose real and effective users differ";
    }
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr || nobody->pw_dir == nullptr) {
        GTEST_SKIP() << "no account to run as";
    }
    // The home folder comes from the real user's account entry, as HOME is ignored too.
    EXPECT_EQ(dataFolderOfChild(nobody->pw_uid),
              (std::filesystem::path{nobody->pw_dir} / ".local/share/Orvella").string());
}

} // namespace
} // namespace orvella::paths
