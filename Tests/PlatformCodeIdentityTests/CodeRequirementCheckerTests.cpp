#include <Platform/CodeIdentity/CodeRequirementChecker.hpp>
#include <Support/TemporaryFolder.hpp>
#include <algorithm>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace orvella {
namespace {

namespace fs = std::filesystem;

const std::string helperIdentifier = "tech.larkspan.orvella.testhelper";
const std::string helperTeam = "TESTTEAM01";
const std::string identifierOnly = "identifier \"" + helperIdentifier + "\"";
std::string anchoredFor(const std::string& team) {
    return "anchor apple generic and identifier \"" + helperIdentifier +
           "\" and certificate leaf[subject.OU] = \"" + team + "\"";
}

// A running program that waits for its standard input to close; stopped and reaped when it goes away.
class RunningProgram {
public:
    explicit RunningProgram(const fs::path& executable, uid_t runAs = 0) {
        int input[2];
        int started[2];
        if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(started, O_CLOEXEC) != 0) {
            throw std::runtime_error("pipe");
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(input[0], STDIN_FILENO);
            if (runAs == 0 || (::setgid(runAs) == 0 && ::setuid(runAs) == 0)) {
                ::execl(executable.c_str(), executable.c_str(), static_cast<char*>(nullptr));
            }
            const char failed = 1;
            [[maybe_unused]] const auto written = ::write(started[1], &failed, 1);
            ::_exit(127);
        }
        ::close(input[0]);
        ::close(started[1]);
        input_ = input[1];
        // The close-on-exec end closes when the program has replaced the child: nothing read means it runs.
        char failed = 0;
        const auto count = ::read(started[0], &failed, 1);
        ::close(started[0]);
        if (count != 0) {
            stop();
            throw std::runtime_error("could not run " + executable.string());
        }
    }
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;
    ~RunningProgram() { stop(); }

    pid_t pid() const { return pid_; }

    void stop() {
        if (input_ >= 0) {
            ::close(input_);
            input_ = -1;
            ::waitpid(pid_, nullptr, 0);
        }
    }

private:
    pid_t pid_ = -1;
    int input_ = -1;
};

// Copies of the helper: one where the kernel runs it from, and copies with their note or place changed.
// Every copy sits in a fresh folder that any user can enter, so a copy run as another user starts even
// when the build folder lies in a home folder closed to others.
class CodeRequirementCheckerTest : public testing::Test {
protected:
    void SetUp() override {
        // An administrator's place: a folder below /run, root-owned and writable by root only all the way
        // up (unlike /tmp), yet open for others to enter. Only root can make it; elsewhere it stays empty.
        if (runningAsRoot()) {
            char pattern[] = "/run/orvella-identity-XXXXXX";
            if (::mkdtemp(pattern) != nullptr) {
                installed_ = pattern;
                fs::permissions(installed_, fs::perms(0755));
            }
        }
    }
    void TearDown() override {
        if (!installed_.empty()) {
            fs::remove_all(installed_);
        }
    }

    static bool runningAsRoot() { return ::geteuid() == 0; }

    fs::path copyOfHelper(const fs::path& folder, const std::string& name,
                          std::pair<std::string, std::string> replacement = {}) {
        std::ifstream in(ORVELLA_IDENTITY_TEST_HELPER, std::ios::binary);
        std::string bytes{std::istreambuf_iterator<char>(in), {}};
        if (!replacement.first.empty()) {
            const auto at = bytes.find(replacement.first);
            EXPECT_NE(at, std::string::npos);
            bytes.replace(at, replacement.first.size(), replacement.second);
        }
        const fs::path target = folder / name;
        std::ofstream(target, std::ios::binary) << bytes;
        fs::permissions(target, fs::perms(0755));
        return target;
    }

    PeerCheckOutcome checkRunning(const fs::path& executable, const std::string& requirement,
                                  uid_t runAs = 0) {
        RunningProgram program(executable, runAs);
        return ProcessCodeRequirementChecker{}.check(requirement, PeerProcess{program.pid(), runAs});
    }

    test::TemporaryFolder scratch_{0755};
    fs::path installed_;
};

TEST_F(CodeRequirementCheckerTest, NoteDecidesIdentifierAndTeam) {
    const fs::path otherIdentifier =
        copyOfHelper(scratch_.path(), "other-identifier",
                     {"identifier=" + helperIdentifier, "identifier=tech.larkspan.orvella.testhelpex"});
    const fs::path otherTeam =
        copyOfHelper(scratch_.path(), "other-team", {"team=TESTTEAM01", "team=TESTTEAM02"});
    const struct {
        const char* name;
        fs::path executable;
        std::string requirement;
        PeerCheckOutcome expected;
    } cases[] = {
        {"helper, identifier only", ORVELLA_IDENTITY_TEST_HELPER, identifierOnly, PeerCheckOutcome::admitted},
        {"other identifier, identifier only", otherIdentifier, identifierOnly,
         PeerCheckOutcome::identifierMismatch},
        {"other identifier, anchored", otherIdentifier, anchoredFor(helperTeam),
         PeerCheckOutcome::identifierMismatch},
        {"other team, identifier only", otherTeam, identifierOnly, PeerCheckOutcome::admitted},
        {"other team, anchored", otherTeam, anchoredFor(helperTeam), PeerCheckOutcome::teamMismatch},
        {"helper, anchored to another team", ORVELLA_IDENTITY_TEST_HELPER, anchoredFor("OTHERTEAM1"),
         PeerCheckOutcome::teamMismatch},
        {"helper, placeholder team", ORVELLA_IDENTITY_TEST_HELPER, anchoredFor("MISSING-TEAM-ID"),
         PeerCheckOutcome::placeholderTeam},
        {"helper, unparsable text", ORVELLA_IDENTITY_TEST_HELPER, identifierOnly + " ",
         PeerCheckOutcome::unparsableRequirement},
        {"helper, empty text", ORVELLA_IDENTITY_TEST_HELPER, "", PeerCheckOutcome::unparsableRequirement},
        {"program without a note", "/bin/cat", identifierOnly, PeerCheckOutcome::noIdentityNote},
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(rawValue(checkRunning(entry.executable, entry.requirement)), rawValue(entry.expected))
            << entry.name;
    }
}

TEST_F(CodeRequirementCheckerTest, AnchoredRequirementNeedsAnAdministratorInstalledExecutable) {
    const fs::path inTemporaryFolder = copyOfHelper(scratch_.path(), "helper");
    fs::permissions(scratch_.path(), fs::perms(0777));
    EXPECT_EQ(checkRunning(inTemporaryFolder, anchoredFor(helperTeam)),
              PeerCheckOutcome::unprotectedLocation);
    EXPECT_EQ(checkRunning(inTemporaryFolder, identifierOnly), PeerCheckOutcome::admitted);

    if (installed_.empty() || !isRootProtectedLocation(installed_)) {
        GTEST_SKIP() << "needs root to make a root-protected folder";
    }
    const fs::path installed = copyOfHelper(installed_, "helper");
    EXPECT_EQ(checkRunning(installed, anchoredFor(helperTeam)), PeerCheckOutcome::admitted);
    // The same program run by an unprivileged user is still the administrator's program.
    EXPECT_EQ(checkRunning(installed, anchoredFor(helperTeam), 65534), PeerCheckOutcome::admitted);

    const fs::path ownedByUser = copyOfHelper(installed_, "owned-by-user");
    ASSERT_EQ(::chown(ownedByUser.c_str(), 65534, 65534), 0);
    EXPECT_EQ(checkRunning(ownedByUser, anchoredFor(helperTeam)), PeerCheckOutcome::unprotectedLocation);

    const fs::path groupWritable = copyOfHelper(installed_, "group-writable");
    fs::permissions(groupWritable, fs::perms(0775));
    EXPECT_EQ(checkRunning(groupWritable, anchoredFor(helperTeam)), PeerCheckOutcome::unprotectedLocation);

    const fs::path openFolder = installed_ / "open";
    fs::create_directory(openFolder);
    fs::permissions(openFolder, fs::perms(0777));
    EXPECT_EQ(checkRunning(copyOfHelper(openFolder, "helper"), anchoredFor(helperTeam)),
              PeerCheckOutcome::unprotectedLocation);
}

TEST_F(CodeRequirementCheckerTest, ANameAloneNeverAdmitsAnotherUnprivilegedUser) {
    if (!runningAsRoot()) {
        GTEST_SKIP() << "needs root to run the helper as another user";
    }
    RunningProgram program(copyOfHelper(scratch_.path(), "helper"), 65534);
    const PeerProcess peer{program.pid(), 65534};
    EXPECT_EQ(ProcessCodeRequirementChecker{1000}.check(identifierOnly, peer), PeerCheckOutcome::foreignUser);
    EXPECT_EQ(ProcessCodeRequirementChecker{65534}.check(identifierOnly, peer), PeerCheckOutcome::admitted);
    EXPECT_EQ(ProcessCodeRequirementChecker{0}.check(identifierOnly, peer), PeerCheckOutcome::admitted);
}

TEST_F(CodeRequirementCheckerTest, APinnedProcessThatHasGoneNeverPasses) {
    RunningProgram program(ORVELLA_IDENTITY_TEST_HELPER);
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, program.pid(), 0U));
    ASSERT_GE(pidfd, 0);
    EXPECT_EQ(ProcessCodeRequirementChecker{}.check(identifierOnly, PeerProcess{program.pid(), 0, pidfd}),
              PeerCheckOutcome::admitted);
    // Another live process under the pinned pid's number cannot stand in for it once it has exited.
    RunningProgram other(ORVELLA_IDENTITY_TEST_HELPER);
    EXPECT_EQ(ProcessCodeRequirementChecker{}.check(identifierOnly, PeerProcess{other.pid(), 0, pidfd}),
              PeerCheckOutcome::processGone);
    const pid_t pid = program.pid();
    program.stop();
    EXPECT_EQ(ProcessCodeRequirementChecker{}.check(identifierOnly, PeerProcess{pid, 0, pidfd}),
              PeerCheckOutcome::processGone);
    ::close(pidfd);
    EXPECT_EQ(ProcessCodeRequirementChecker{}.check(identifierOnly, PeerProcess{0, 0}),
              PeerCheckOutcome::processGone);
    EXPECT_EQ(ProcessCodeRequirementChecker{}.check(identifierOnly, PeerProcess{-1, 0}),
              PeerCheckOutcome::processGone);
}

// An unprivileged process cannot read a root peer's executable: it is vouched for only by a root-only
// socket folder.
TEST_F(CodeRequirementCheckerTest, UnprivilegedCheckerTrustsARootPeerOnlyBehindARootOnlyFolder) {
    if (!runningAsRoot()) {
        GTEST_SKIP() << "needs root to run the helper as root and the checker as another user";
    }
    RunningProgram program(ORVELLA_IDENTITY_TEST_HELPER);
    const auto checkAsUser = [&](bool rootOnlyFolder) {
        const pid_t child = ::fork();
        if (child == 0) {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0) {
                ::_exit(100);
            }
            PeerProcess peer{program.pid(), 0};
            peer.endpointInRootOnlyFolder = rootOnlyFolder;
            ::_exit(static_cast<int>(ProcessCodeRequirementChecker{}.check(anchoredFor(helperTeam), peer)));
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        return static_cast<PeerCheckOutcome>(WEXITSTATUS(status));
    };
    EXPECT_EQ(checkAsUser(true), PeerCheckOutcome::admitted);
    EXPECT_EQ(checkAsUser(false), PeerCheckOutcome::executableUnreadable);
}

} // namespace
} // namespace orvella

namespace orvella {
namespace {

TEST(ExecutableFilesystem, OnlyTheKernelTextsOfTheExecutableDecide) {
    const std::string mounts =
        "27 1 254:0 / / rw,relatime - ext4 /dev/vda rw\n"
        "40 27 0:55 / /home/ada/remote rw,nosuid shared:7 master:3 - fuse.sshfs host: rw\n"
        "41 27 8:17 / /media/ada/stick rw - fuseblk /dev/sdb1 rw\n";
    const auto mapping = [](const std::string& device, const std::string& path) {
        return "5581a000-5581b000 r--p 00000000 " + device + " 247476                     " + path + "\n";
    };
    const std::string library = mapping("00:37", "/home/ada/remote/libx.so");
    const struct {
        const char* name;
        std::string maps;
        std::string executable;
        std::optional<bool> expected;
    } cases[] = {
        {"local disk", library + mapping("fe:00", "/usr/bin/agent"), "/usr/bin/agent", false},
        {"served by a user", mapping("00:37", "/home/ada/remote/agent"), "/home/ada/remote/agent", true},
        {"path with spaces", mapping("00:37", "/home/ada/remote/my agent"), "/home/ada/remote/my agent",
         true},
        {"block device through a user", mapping("08:11", "/media/ada/stick/agent"), "/media/ada/stick/agent",
         true},
        {"device not in the mount table", mapping("00:99", "/usr/bin/agent"), "/usr/bin/agent", std::nullopt},
        {"executable not mapped", library, "/usr/bin/agent", std::nullopt},
        {"another file on the same path prefix", mapping("00:37", "/usr/bin/agent-old"), "/usr/bin/agent",
         std::nullopt},
        {"unreadable texts", "", "/usr/bin/agent", std::nullopt},
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(codeidentity::executableOnUserFilesystem(entry.maps, mounts, entry.executable),
                  entry.expected)
            << entry.name;
    }
}

TEST(ExecutableFilesystem, ThisProgramIsJudgedFromItsOwnTexts) {
    std::error_code error;
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    ASSERT_FALSE(error);
    const auto read = [](const char* path) {
        std::ifstream in(path);
        return std::string{std::istreambuf_iterator<char>(in), {}};
    };
    const auto judged = codeidentity::executableOnUserFilesystem(
        read("/proc/self/maps"), read("/proc/self/mountinfo"), executable.string());
    // Under an overlay the device may not be listed; a local build folder is never served by a user.
    EXPECT_NE(judged, std::optional<bool>{true});
}

} // namespace
} // namespace orvella
