#include <Platform/CodeIdentity/CodeRequirementChecker.hpp>
#include <Support/BlankFilledMounts.hpp>
#include <Support/OlderKernelPidfds.hpp>
#include <Support/TemporaryFolder.hpp>
#include <Support/UserServedFolder.hpp>
#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <variant>
#include <vector>

namespace orvella {
namespace {

namespace fs = std::filesystem;

std::string fixture(const std::string& name) {
    std::ifstream in(std::string{ORVELLA_TEST_FIXTURES} + "/" + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    return std::string{std::istreambuf_iterator<char>(in), {}};
}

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
    explicit RunningProgram(const fs::path& executable, uid_t runAs = 0,
                            const std::vector<std::string>& environment = {},
                            const std::optional<std::string>& argument = std::nullopt) {
        std::vector<char*> environmentEntries;
        for (const auto& entry : environment) {
            environmentEntries.push_back(const_cast<char*>(entry.c_str()));
        }
        environmentEntries.push_back(nullptr);
        std::vector<char*> arguments{const_cast<char*>(executable.c_str())};
        if (argument) {
            arguments.push_back(const_cast<char*>(argument->c_str()));
        }
        arguments.push_back(nullptr);
        int input[2];
        int started[2];
        if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(started, O_CLOEXEC) != 0) {
            throw std::runtime_error("pipe");
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(input[0], STDIN_FILENO);
            if (runAs == 0 || (::setgid(runAs) == 0 && ::setuid(runAs) == 0)) {
                ::execve(executable.c_str(), arguments.data(), environmentEntries.data());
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

// Whether the groups a peer's socket recorded and the agent's are the one it runs with (else another).
struct RecordedGroups {
    bool recordedIsLive;
    bool agentsIsLive;
};

// What the checker meets: the kernel as it is, or one without the pidfd requests of Linux 6.5 and 6.13; and
// /proc as mounted, or a fresh one mounted with these options (root only).
struct CheckerSurroundings {
    bool olderKernel = false;
    const char* procOptions = nullptr;
};

// Checker exits that mean the surroundings cannot be made here.
constexpr int noSeccompFilter = 77;
constexpr int noProcMount = 78;

// The installed agent runs as its user but is not dumpable, so that even that user cannot read its
// executable: the outcomes of checking such a peer, as a user other than root, once with each recorded
// groups; the checker's exit status when it could not tell them all.
std::variant<std::vector<PeerCheckOutcome>, int>
outcomesForAnUnreadablePeer(const std::vector<RecordedGroups>& groups, CheckerSurroundings surroundings) {
    int results[2];
    if (::pipe2(results, O_CLOEXEC) != 0) {
        return -1;
    }
    const pid_t checker = ::fork();
    if (checker == 0) {
        if (surroundings.procOptions != nullptr &&
            (::unshare(CLONE_NEWNS) != 0 ||
             ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
             ::mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, surroundings.procOptions) !=
                 0)) {
            ::_exit(noProcMount);
        }
        int hold[2];
        int ready[2];
        if ((::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ||
            ::pipe2(hold, O_CLOEXEC) != 0 || ::pipe2(ready, O_CLOEXEC) != 0) {
            ::_exit(100);
        }
        if (surroundings.olderKernel && test::actAsAnOlderKernel() != test::OlderKernel::acting) {
            ::_exit(noSeccompFilter);
        }
        char byte = 0;
        const pid_t peer = ::fork();
        if (peer == 0) {
            ::prctl(PR_SET_DUMPABLE, 0);
            ::close(hold[1]);
            [[maybe_unused]] const auto written = ::write(ready[1], &byte, 1);
            pollfd held{hold[0], POLLIN, 0};
            ::poll(&held, 1, 20'000); // until the checker ends
            ::_exit(0);
        }
        ::close(hold[0]);
        ::close(ready[1]);
        const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, peer, 0U));
        if (peer < 0 || ::read(ready[0], &byte, 1) != 1 || pidfd < 0) {
            ::_exit(101);
        }
        const gid_t live = ::getegid();
        const gid_t other = live + 1;
        for (const auto& entry : groups) {
            PeerProcess process{peer, ::geteuid(), pidfd};
            process.effectiveGroupIdentifier = entry.recordedIsLive ? live : other;
            process.installedAgentGroup = entry.agentsIsLive ? live : other;
            const auto outcome =
                static_cast<char>(ProcessCodeRequirementChecker{::geteuid()}.check(identifierOnly, process));
            if (::write(results[1], &outcome, 1) != 1) {
                ::_exit(102);
            }
        }
        ::_exit(0);
    }
    ::close(results[1]);
    std::vector<PeerCheckOutcome> outcomes;
    for (pollfd waiting{results[0], POLLIN, 0};
         outcomes.size() < groups.size() && ::poll(&waiting, 1, 20'000) == 1;) {
        char outcome = 0;
        if (::read(results[0], &outcome, 1) != 1) {
            break;
        }
        outcomes.push_back(static_cast<PeerCheckOutcome>(outcome));
    }
    ::close(results[0]);
    if (outcomes.size() < groups.size()) {
        ::kill(checker, SIGKILL); // stuck, or ended early: its status tells which
    }
    int status = 0;
    if (::waitpid(checker, &status, 0) != checker) {
        return -1;
    }
    if (outcomes.size() < groups.size()) {
        return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    }
    return outcomes;
}

// Whether this kernel tells a pidfd's ids (Linux 6.13), asked as the checker asks it: an older one refuses
// the request (ENOTTY, or EINVAL where pidfds take other requests).
bool kernelTellsPidfdIds() {
    constexpr std::uint64_t credentials = 1U << 1U;
    const int own = static_cast<int>(::syscall(SYS_pidfd_open, ::getpid(), 0U));
    std::uint64_t record[8]{credentials};
    const bool told =
        own >= 0 && ::ioctl(own, test::pidfdInfoRequest, record) == 0 && (record[0] & credentials) != 0;
    if (own >= 0) {
        ::close(own);
    }
    return told;
}

// Such a peer is vouched for by the agent's group only when the process its pidfd pins runs with that
// group, not merely when the kernel recorded it for the socket, which a process under a reused pid need
// not have. The group it runs with is asked of its pidfd, or, on a kernel that cannot tell it, read from
// its status record.
TEST_F(CodeRequirementCheckerTest, AnUnreadablePeerIsVouchedForByTheGroupItRunsWith) {
    const struct {
        const char* name;
        RecordedGroups groups;
        PeerCheckOutcome outcome;
    } cases[] = {
        {"runs with the agent's group, recorded with it", {true, true}, PeerCheckOutcome::admitted},
        {"recorded with the agent's group, runs without it",
         {false, false},
         PeerCheckOutcome::executableUnreadable},
        {"runs with the agent's group, recorded without it",
         {false, true},
         PeerCheckOutcome::executableUnreadable},
    };
    std::vector<RecordedGroups> groups;
    for (const auto& entry : cases) {
        groups.push_back(entry.groups);
    }
    for (const bool olderKernel : {false, true}) {
        SCOPED_TRACE(olderKernel ? "read from its status record" : "as this kernel tells it");
        const auto result = outcomesForAnUnreadablePeer(groups, {olderKernel});
        if (std::get_if<int>(&result) != nullptr && std::get<int>(result) == noSeccompFilter) {
            GTEST_SKIP() << "no seccomp filter can be installed here to stand for an older kernel";
        }
        ASSERT_TRUE(std::holds_alternative<std::vector<PeerCheckOutcome>>(result))
            << "the checker ended with " << std::get<int>(result);
        const auto& outcomes = std::get<std::vector<PeerCheckOutcome>>(result);
        for (std::size_t at = 0; at < outcomes.size(); ++at) {
            EXPECT_EQ(outcomes[at], cases[at].outcome) << cases[at].name;
        }
    }
}

// Where /proc hides the agent's records from its user, only a kernel that tells a pidfd's ids can vouch for
// it (one before Linux 6.13 refuses it); a /proc that hides the agent's process altogether leaves nothing to
// vouch for it.
TEST_F(CodeRequirementCheckerTest, AProcThatHidesTheUnreadablePeerLeavesItToThePidfd) {
    if (!runningAsRoot()) {
        GTEST_SKIP() << "needs root to mount a /proc of its own";
    }
    const PeerCheckOutcome byThisKernelsPidfd =
        kernelTellsPidfdIds() ? PeerCheckOutcome::admitted : PeerCheckOutcome::executableUnreadable;
    const struct {
        const char* name;
        CheckerSurroundings surroundings;
        PeerCheckOutcome outcome;
    } cases[] = {
        {"records kept, asked of its pidfd", {false, "hidepid=1"}, byThisKernelsPidfd},
        {"records kept, no pidfd request", {true, "hidepid=1"}, PeerCheckOutcome::executableUnreadable},
        {"process hidden, asked of its pidfd", {false, "hidepid=2"}, PeerCheckOutcome::processGone},
        {"process hidden, no pidfd request", {true, "hidepid=2"}, PeerCheckOutcome::processGone},
        {"process hidden unless traceable, asked of its pidfd",
         {false, "hidepid=4"},
         PeerCheckOutcome::processGone},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        const auto result = outcomesForAnUnreadablePeer({{true, true}}, entry.surroundings);
        if (std::get_if<int>(&result) != nullptr &&
            (std::get<int>(result) == noSeccompFilter || std::get<int>(result) == noProcMount)) {
            GTEST_SKIP() << "no /proc of its own or no seccomp filter can be had here";
        }
        ASSERT_TRUE(std::holds_alternative<std::vector<PeerCheckOutcome>>(result))
            << "the checker ended with " << std::get<int>(result);
        EXPECT_EQ(std::get<std::vector<PeerCheckOutcome>>(result).front(), entry.outcome);
    }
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

// A program run from a filesystem that a user process serves is refused without that filesystem being asked
// anything, however its path reads (a newline in it once hid it from a check that matched path texts) and
// whatever its daemon does: here the daemon answers nothing at all.
TEST_F(CodeRequirementCheckerTest, ExecutableOnAFilesystemServedByAUserIsRefusedWithoutAskingIt) {
    const fs::path source = scratch_.path() / "source";
    const fs::path mounted = scratch_.path() / "served\nby a user";
    fs::create_directory(source);
    fs::create_directory(mounted);
    copyOfHelper(source, "helper");
    const fs::path installed = copyOfHelper(scratch_.path(), "installed");
    test::UserServedFolder served{source, mounted};
    if (!served.mounted()) {
        GTEST_SKIP() << "bindfs cannot mount here";
    }
    RunningProgram program(mounted / "helper");
    served.stopAnswering();
    const PeerProcess peer{program.pid(), ::geteuid()};
    auto unpinned = std::async(std::launch::async,
                               [&] { return ProcessCodeRequirementChecker{}.check(identifierOnly, peer); });
    auto pinned = std::async(std::launch::async, [&] {
        return ProcessCodeRequirementChecker{::geteuid(), PeerCheckHardening{.requiredExecutable = installed}}
            .check(identifierOnly, peer);
    });
    auto pinnedOnly = std::async(std::launch::async, [&] {
        return ProcessCodeRequirementChecker{::geteuid(), PeerCheckHardening{.knownExecutable = installed}}
            .checkPinned(identifierOnly, peer);
    });
    // A guard against a hang, not a timing: neither check has anything to wait for.
    const bool returned = unpinned.wait_for(std::chrono::seconds(20)) == std::future_status::ready &&
                          pinned.wait_for(std::chrono::seconds(20)) == std::future_status::ready &&
                          pinnedOnly.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    served.answerAgain();
    ASSERT_TRUE(returned) << "a check waited for the stopped filesystem";
    EXPECT_EQ(unpinned.get(), PeerCheckOutcome::untrustedFilesystem);
    EXPECT_EQ(pinned.get(), PeerCheckOutcome::notTheInstalledExecutable);
    EXPECT_EQ(pinnedOnly.get(), std::nullopt);
}

// A check of the pinned program alone: a peer that runs it is judged in full, any other file is left
// unchecked (no value), and a checker that pins nothing checks nobody so.
TEST_F(CodeRequirementCheckerTest, APinnedOnlyCheckJudgesThePinnedProgramAlone) {
    const fs::path installed = copyOfHelper(scratch_.path(), "installed");
    RunningProgram runsInstalled(installed);
    RunningProgram runsOther(copyOfHelper(scratch_.path(), "other"));
    const ProcessCodeRequirementChecker knowing{::geteuid(),
                                                PeerCheckHardening{.knownExecutable = installed}};
    const ProcessCodeRequirementChecker requiring{::geteuid(),
                                                  PeerCheckHardening{.requiredExecutable = installed}};
    const PeerProcess installedPeer{runsInstalled.pid(), ::geteuid()};
    const PeerProcess otherPeer{runsOther.pid(), ::geteuid()};
    const struct {
        const char* name;
        std::optional<PeerCheckOutcome> outcome;
        std::optional<PeerCheckOutcome> expected;
    } cases[] = {
        {"the known program", knowing.checkPinned(identifierOnly, installedPeer), PeerCheckOutcome::admitted},
        {"the known program, another team", knowing.checkPinned(anchoredFor("OTHERTEAM1"), installedPeer),
         PeerCheckOutcome::teamMismatch},
        {"another program than the known one", knowing.checkPinned(identifierOnly, otherPeer), std::nullopt},
        {"another program than the required one", requiring.checkPinned(identifierOnly, otherPeer),
         PeerCheckOutcome::notTheInstalledExecutable},
        {"nothing pinned", ProcessCodeRequirementChecker{}.checkPinned(identifierOnly, installedPeer),
         std::nullopt},
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(entry.outcome, entry.expected) << entry.name;
    }
}

// Toward the helper: the agent must be the installed file itself, not a copy of it that carries the same
// note.
TEST_F(CodeRequirementCheckerTest, ARequiredExecutableAdmitsThatFileAloneNotACopy) {
    const fs::path installed = copyOfHelper(scratch_.path(), "installed");
    const fs::path copy = copyOfHelper(scratch_.path(), "copy");
    const ProcessCodeRequirementChecker requiring{::geteuid(),
                                                  PeerCheckHardening{.requiredExecutable = installed}};
    const auto check = [&](const fs::path& executable) {
        RunningProgram program(executable);
        return requiring.check(identifierOnly, PeerProcess{program.pid(), ::geteuid()});
    };
    EXPECT_EQ(check(installed), PeerCheckOutcome::admitted);
    EXPECT_EQ(check(copy), PeerCheckOutcome::notTheInstalledExecutable);
}

// A tmpfs mounted on a folder, unmounted when it goes. Its files carry an anonymous device, as those of FUSE
// and of an overlay do, so a check must look their filesystem up.
class MemoryFolder {
public:
    explicit MemoryFolder(fs::path path) : path_(std::move(path)) {
        fs::create_directory(path_);
        mounted_ = ::mount("orvella-test", path_.c_str(), "tmpfs", 0, "mode=0755") == 0;
    }
    ~MemoryFolder() {
        if (mounted_) {
            ::umount2(path_.c_str(), MNT_DETACH);
        }
    }
    MemoryFolder(const MemoryFolder&) = delete;
    MemoryFolder& operator=(const MemoryFolder&) = delete;

    bool mounted() const { return mounted_; }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
    bool mounted_ = false;
};

// Whether the process has made the folder its root, within a guard against a hang.
bool enteredRoot(pid_t pid, const fs::path& root) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < end) {
        std::error_code error;
        if (fs::equivalent("/proc/" + std::to_string(pid) + "/root", root, error)) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// In a chroot a peer's own mount table lists only the mounts reachable from its root, which leaves out the
// one that holds its program: where the tests run in a chroot, every genuine peer is such a one. Its program's
// filesystem is still known, from the kernel's device number or from another table that lists the mount.
TEST_F(CodeRequirementCheckerTest, APeerInAChrootIsJudgedByTheFilesystemOfItsProgram) {
    if (!runningAsRoot()) {
        GTEST_SKIP() << "needs root to mount a filesystem without a device and to enter a chroot";
    }
    MemoryFolder memory{scratch_.path() / "memory"};
    if (!memory.mounted()) {
        GTEST_SKIP() << "cannot mount a tmpfs here";
    }
    const fs::path empty = scratch_.path() / "empty";
    fs::create_directory(empty);
    const struct {
        const char* name;
        fs::path executable;
    } cases[] = {
        {"a program beside the test's files", copyOfHelper(scratch_.path(), "helper")},
        {"a program on a filesystem without a device", copyOfHelper(memory.path(), "helper")},
    };
    for (const auto& entry : cases) {
        RunningProgram program(entry.executable, 0, {}, empty.string());
        ASSERT_TRUE(enteredRoot(program.pid(), empty)) << entry.name;
        const PeerProcess peer{program.pid(), 0};
        EXPECT_EQ(rawValue(ProcessCodeRequirementChecker{}.check(identifierOnly, peer)), "admitted")
            << entry.name;
        const ProcessCodeRequirementChecker knowing{::geteuid(),
                                                    PeerCheckHardening{.knownExecutable = entry.executable}};
        EXPECT_EQ(rawValue(knowing.check(identifierOnly, peer)), "admitted") << entry.name;
    }
}

// Any user may leave hundreds of FUSE mounts behind whose mount points and names are long runs of blanks, which
// makes every process's mount table several MiB long. Genuine peers are still admitted, well within the
// listeners' admission deadline: the agent toward the helper (pinned), the app toward the agent, whether it
// runs the installed file or, as the tests' clients do, another file on a filesystem without a device (whose
// mount comes after the flood in every table).
TEST_F(CodeRequirementCheckerTest, AFloodOfBlankFilledMountsHoldsUpNoGenuinePeer) {
    if (!runningAsRoot()) {
        GTEST_SKIP() << "needs root to use FUSE here and to mount a filesystem without a device";
    }
    if (::access("/dev/fuse", R_OK | W_OK) != 0) {
        GTEST_SKIP() << "no usable /dev/fuse here";
    }
    test::TemporaryFolder floodFolder{0755};
    test::BlankFilledMounts flood{floodFolder.path(), 200};
    if (flood.mounted() < 200) {
        GTEST_SKIP() << "bindfs made only " << flood.mounted() << " of 200 FUSE mounts here";
    }
    std::ifstream table("/proc/self/mountinfo", std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(table), {}};
    ASSERT_GT(text.size(), std::size_t{4} * 1024 * 1024) << "the flood is smaller than it should be";

    MemoryFolder memory{scratch_.path() / "memory"};
    if (!memory.mounted()) {
        GTEST_SKIP() << "cannot mount a tmpfs here";
    }
    const fs::path installed = copyOfHelper(scratch_.path(), "installed");
    const fs::path elsewhere = copyOfHelper(memory.path(), "elsewhere");
    const struct {
        const char* name;
        fs::path executable;
        PeerCheckHardening hardening;
    } cases[] = {
        {"the installed agent toward the helper", installed,
         PeerCheckHardening{.requiredExecutable = installed}},
        {"the installed app toward the agent", installed, PeerCheckHardening{.knownExecutable = installed}},
        {"a client with the app's identity elsewhere", elsewhere,
         PeerCheckHardening{.knownExecutable = installed}},
        {"the same with nothing known", elsewhere, PeerCheckHardening{}},
    };
    // Past this the listeners refuse a peer whose check has not finished.
    constexpr auto admissionDeadline = std::chrono::seconds(2);
    for (const auto& entry : cases) {
        RunningProgram program(entry.executable, 0, {"HOME=/nonexistent"});
        const ProcessCodeRequirementChecker checker{::geteuid(), entry.hardening};
        const auto start = std::chrono::steady_clock::now();
        const auto outcome = checker.check(identifierOnly, PeerProcess{program.pid(), ::geteuid()});
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(rawValue(outcome), "admitted") << entry.name;
        EXPECT_LT(took, admissionDeadline) << entry.name;
    }
}

} // namespace
} // namespace orvella

namespace orvella {
namespace {

TEST(ExecutableFilesystem, OnlyFilesystemsServedByAUserProcessAreUntrusted) {
    const struct {
        const char* type;
        bool userServed;
    } cases[] = {
        {"fuse", true},     {"fuseblk", true}, {"fuse.sshfs", true}, {"fuseblk.ntfs", true},
        {"ext4", false},    {"tmpfs", false},  {"overlay", false},   {"squashfs", false},
        {"fusectl", false}, {"fuse_x", false}, {"", false},          {"xfuse", false},
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(codeidentity::isUserServedFilesystem(entry.type), entry.userServed) << entry.type;
    }
}

// A mount table in the kernel's format, its FUSE line taken from a real bindfs mount; a mount is found by
// its id alone, whatever its fields hold.
TEST(ExecutableFilesystem, TheMountTableNamesEachMountsType) {
    const auto table = fixture("mountinfo-desktop");
    const struct {
        std::uint64_t mountID;
        std::optional<std::string> type;
    } cases[] = {
        {22, "ext4"},     {26, "tmpfs"}, {38, "fusectl"},   {412, "fuse.portal"}, {47, "fuse"},
        {530, "overlay"}, {531, "ext4"}, {2, std::nullopt}, {4, std::nullopt},    {5300, std::nullopt},
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(codeidentity::filesystemTypeOfMount(table, entry.mountID), entry.type) << entry.mountID;
    }
    const struct {
        const char* name;
        const char* text;
    } malformed[] = {
        {"no separator", "7 1 0:5 / /a rw shared:1 ext4 /dev/x rw\n"},
        {"nothing after the separator", "7 1 0:5 / /a rw -\n"},
        {"a short line", "7 1\n"},
        {"an id with a sign", "+7 1 0:5 / /a rw - ext4 /dev/x rw\n"},
        {"an id with letters", "7a 1 0:5 / /a rw - ext4 /dev/x rw\n"},
        {"an empty table", ""},
    };
    for (const auto& entry : malformed) {
        EXPECT_EQ(codeidentity::filesystemTypeOfMount(entry.text, 7), std::nullopt) << entry.name;
    }
}

// Mount tables captured on a machine: one of a process in a chroot (/proc, /dev and /sys bound in), which
// lacks the mount of the root it sits in; one with three FUSE mounts whose mount points are runs of blanks,
// followed by a tmpfs mounted on a path with blanks. A table is read a line at a time, and however it is
// handed over (whole, as read() gives it, a byte at a time) the answer is the same.
TEST(ExecutableFilesystem, MountTablesAreReadALineAtATime) {
    const auto chroot = fixture("mountinfo-chroot");
    const auto flood = fixture("mountinfo-flood");
    // Past 4 MiB: the captured blank-filled lines (ids 45 to 47) again and again under fresh ids, then the
    // tmpfs (id 48) last.
    const auto floodStart = flood.find("\n45 ") + 1;
    const auto lastStart = flood.find("\n48 ") + 1;
    std::vector<std::string_view> floodLines;
    for (std::string_view rest = std::string_view{flood}.substr(floodStart, lastStart - floodStart);
         !rest.empty();) {
        const auto end = rest.find('\n') + 1;
        floodLines.push_back(rest.substr(rest.find(' '), end - rest.find(' ')));
        rest.remove_prefix(end);
    }
    std::string large = flood.substr(0, lastStart);
    for (std::uint64_t id = 1000; large.size() <= 4 * 1024 * 1024;) {
        for (const auto line : floodLines) {
            large += std::to_string(id++);
            large += line;
        }
    }
    large += flood.substr(lastStart);
    ASSERT_GT(large.size(), std::size_t{4} * 1024 * 1024);

    const struct {
        const char* name;
        const std::string& table;
        std::uint64_t mountID;
        std::size_t lineBound;
        std::optional<std::string> type;
    } cases[] = {
        {"a chroot's table, the mount of its root", chroot, 27, codeidentity::maximumMountLineBytes,
         std::nullopt},
        {"a chroot's table, its own /proc", chroot, 45, codeidentity::maximumMountLineBytes, "proc"},
        {"a chroot's table, a nested mount", chroot, 62, codeidentity::maximumMountLineBytes, "cgroup2"},
        {"the root, before blank-filled mounts", flood, 27, codeidentity::maximumMountLineBytes, "ext4"},
        {"a blank-filled FUSE mount", flood, 46, codeidentity::maximumMountLineBytes, "fuse.bindfs"},
        {"the mount after them, on a path with blanks", flood, 48, codeidentity::maximumMountLineBytes,
         "tmpfs"},
        {"a mount no line names", flood, 4800, codeidentity::maximumMountLineBytes, std::nullopt},
        {"a table over 4 MiB, its last mount", large, 48, codeidentity::maximumMountLineBytes, "tmpfs"},
        {"a table over 4 MiB, a mount in the middle", large, 1100, codeidentity::maximumMountLineBytes,
         "fuse.bindfs"},
        {"a table over 4 MiB without the mount", large, 4800, codeidentity::maximumMountLineBytes,
         std::nullopt},
        {"lines past the bound, skipped", flood, 48, 4096, "tmpfs"},
        {"the mount's own line past the bound", flood, 46, 4096, std::nullopt},
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(codeidentity::filesystemTypeOfMount(entry.table, entry.mountID, entry.lineBound),
                  entry.type)
            << entry.name;
        for (const std::size_t piece : {std::size_t{1}, std::size_t{4096}}) {
            if (piece == 1 && entry.table.size() > 1024 * 1024) {
                continue;
            }
            codeidentity::MountTableSearch search{entry.mountID, entry.lineBound};
            for (std::size_t at = 0; at < entry.table.size(); at += piece) {
                if (search.feed(std::string_view{entry.table}.substr(at, piece))) {
                    break;
                }
            }
            EXPECT_EQ(search.finish(), entry.type) << entry.name << ", in pieces of " << piece;
        }
    }

    const struct {
        const char* name;
        const char* text;
        std::optional<std::string> type;
    } escaped[] = {
        {"a type with a blank", "7 1 0:50 / /a\\040b rw - fuse.my\\040fs my\\040source rw\n", "fuse.my fs"},
        {"a type with a backslash", "7 1 0:50 / /a rw - fuse.a\\134b x rw\n", "fuse.a\\b"},
        {"a backslash without three octal digits", "7 1 0:50 / /a rw - fuse.a\\09 x rw\n", "fuse.a\\09"},
        {"a last line without its newline", "6 1 0:5 / /b rw - tmpfs x rw\n7 1 0:5 / /a rw - ext4 /dev/x rw",
         "ext4"},
    };
    for (const auto& entry : escaped) {
        EXPECT_EQ(codeidentity::filesystemTypeOfMount(entry.text, 7), entry.type) << entry.name;
    }
}

TEST(ProcessRecords, TheEffectiveIdsAreTheSecondOfTheirLines) {
    EXPECT_EQ(codeidentity::effectiveIdsOfProcess(fixture("status")), (codeidentity::EffectiveIds{0, 0}));
    const struct {
        const char* name;
        const char* text;
        std::optional<codeidentity::EffectiveIds> ids;
    } cases[] = {
        {"real, effective, saved, filesystem", "Uid:\t1000\t1001\t1002\t1003\nGid:\t50\t51\t52\t53\n",
         codeidentity::EffectiveIds{1001, 51}},
        {"groups first, last line unended", "Gid:\t50 51 52 53\nUid:\t1 2 3 4",
         codeidentity::EffectiveIds{2, 51}},
        {"no group line", "Name:\tagent\nUid:\t1000\t1000\t1000\t1000\n", std::nullopt},
        {"no effective id", "Uid:\t1000\nGid:\t50\t50\t50\t50\n", std::nullopt},
        {"malformed effective id", "Uid:\t1000\t10x0\t1000\t1000\nGid:\t50\t50\t50\t50\n", std::nullopt},
        {"negative id", "Uid:\t1000\t-1\t1000\t1000\nGid:\t50\t50\t50\t50\n", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(codeidentity::effectiveIdsOfProcess(entry.text), entry.ids) << entry.name;
    }
}

} // namespace
} // namespace orvella
