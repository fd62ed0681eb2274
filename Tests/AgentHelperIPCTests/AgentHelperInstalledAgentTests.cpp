// The helper's server as the helper composes it, against a stand-in for the installed agent: a small program
// with the agent's identity note, installed set-group-ID root:<group> 2755 into a root-owned folder, with a
// group made up for the test. Processes of the console user (65534 here) try to pass as the agent.
#include "AgentHelperLinkTestSupport.hpp"

#include <AgentHelperIPC/AgentHelperSecurityConfiguration.hpp>
#include <AgentHelperIPC/AgentHelperXPCProtocol.hpp>
#include <AgentHelperIPC/Server/ActiveConsoleAgentAuthorizer.hpp>
#include <AgentHelperIPC/Server/AgentHelperXPCServer.hpp>
#include <Platform/ConsoleUser/Testing/FakeConsoleUserSource.hpp>
#include <Platform/IPC/IpcFault.hpp>
#include <Platform/IPC/IpcMessage.hpp>
#include <Platform/IPC/UnixSocketConnectionFactory.hpp>
#include <Support/BlankFilledMounts.hpp>
#include <Support/BoundedWait.hpp>
#include <Support/ScopedEnvironment.hpp>
#include <Support/TemporaryFolder.hpp>
#include <algorithm>
#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/ptrace.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace orvella {
namespace {

namespace fs = std::filesystem;
using namespace orvella::test;

constexpr uid_t consoleUser = 65534;

// A folder as the installation's: it and every folder above belong to root and are closed to others'
// writes, and its filesystem honours set-group-ID bits. None where this machine offers no such place.
std::optional<fs::path> installationBase() {
    const auto protectedFolder = [](fs::path folder) {
        for (;; folder = folder.parent_path()) {
            struct stat status {};
            if (::lstat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != 0 ||
                (status.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
                return false;
            }
            if (folder == folder.root_path()) {
                return true;
            }
        }
    };
    for (const char* base : {"/run", "/var/lib", "/var/cache", "/opt"}) {
        struct statvfs filesystem {};
        if (protectedFolder(base) && ::statvfs(base, &filesystem) == 0 &&
            (filesystem.f_flag & ST_NOSUID) == 0) {
            return fs::path{base};
        }
    }
    return std::nullopt;
}

// A group no account names: it grants nothing, as the agent's group must not.
gid_t unusedGroup() {
    for (gid_t group = 60900;; ++group) {
        if (::getgrgid(group) == nullptr) {
            return group;
        }
    }
}

std::string hex(const IpcBytes& bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (const auto byte : bytes) {
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

// What a forked child runs after it became the console user: prepared before the fork, so that the child,
// forked from a process with threads, makes system calls only.
struct Exec {
    Exec(const fs::path& program, std::vector<std::string> arguments, std::vector<std::string> environment)
        : program(program.string()), arguments(std::move(arguments)), environment(std::move(environment)) {
        argv.push_back(this->program.data());
        for (auto& argument : this->arguments) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        for (auto& entry : this->environment) {
            envp.push_back(entry.data());
        }
        envp.push_back(nullptr);
    }
    [[noreturn]] void run() const {
        ::execve(program.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }

    std::string program;
    std::vector<std::string> arguments;
    std::vector<std::string> environment;
    std::vector<char*> argv;
    std::vector<char*> envp;
};

// A child that became the user (the console user unless told) and runs body, its standard output and input
// piped to the test.
class UserProcess {
public:
    explicit UserProcess(const std::function<void()>& body, uid_t user = consoleUser) {
        int output[2];
        int input[2];
        if (::pipe2(output, O_CLOEXEC) != 0 || ::pipe2(input, O_CLOEXEC) != 0) {
            throw std::runtime_error("pipe");
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(output[1], STDOUT_FILENO);
            ::dup2(input[0], STDIN_FILENO);
            if (::setgroups(0, nullptr) != 0 || ::setgid(user) != 0 || ::setuid(user) != 0) {
                ::_exit(126);
            }
            body();
            ::_exit(0);
        }
        ::close(output[1]);
        ::close(input[0]);
        output_ = output[0];
        input_ = input[1];
    }
    ~UserProcess() {
        closeInput();
        if (pid_ > 0 && !status_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        ::close(output_);
    }
    UserProcess(const UserProcess&) = delete;
    UserProcess& operator=(const UserProcess&) = delete;

    pid_t pid() const { return pid_; }
    // The next line it wrote; empty at the end of its output, or once a guard against a hang passed.
    std::string line() {
        std::string text;
        char byte = 0;
        pollfd ready{output_, POLLIN, 0};
        while (::poll(&ready, 1, 20'000) == 1 && ::read(output_, &byte, 1) == 1 && byte != '\n') {
            text += byte;
        }
        return text;
    }
    // Everything it writes until it ends, one line per entry.
    std::vector<std::string> lines() {
        closeInput();
        std::vector<std::string> all;
        for (auto next = line(); !next.empty(); next = line()) {
            all.push_back(next);
        }
        // One that hangs is killed after a guard: its status then says so.
        status_ = waitForChild(pid_).value_or(SIGKILL);
        return all;
    }
    void closeInput() {
        if (input_ >= 0) {
            ::close(input_);
            input_ = -1;
        }
    }
    // Its exit code once lines() has seen its end; none before, or when a signal ended it.
    std::optional<int> exitCode() const {
        return status_ && WIFEXITED(*status_) ? std::optional<int>{WEXITSTATUS(*status_)} : std::nullopt;
    }

private:
    pid_t pid_ = -1;
    int output_ = -1;
    int input_ = -1;
    std::optional<int> status_;
};

class InstalledAgentTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() != 0) {
            GTEST_SKIP() << "needs root to install a set-group-ID program and to act as another user";
        }
        const auto base = installationBase();
        if (!base) {
            GTEST_SKIP() << "no root-owned folder that honours set-group-ID bits";
        }
        std::string pattern = (*base / "orvella-agent-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        installation_ = pattern;
        fs::permissions(installation_, fs::perms(0755));
        // The installed agent, a copy that is not set-group-ID, and the library to inject, where the
        // console user can read them.
        agent_ = install("Vaskel", 02755, group_);
        plainCopy_ = install("Vaskel-plain", 0755, 0);
        library_ = installation_ / "injected.so";
        fs::copy_file(ORVELLA_INJECTED_LIBRARY, library_);
        fs::permissions(library_, fs::perms(0644));

        ::chmod(root_.path().c_str(), 0755);
        environment_.set("ORVELLA_RUNTIME_DIR", root_.path().string());
        environment_.set("ORVELLA_SYSTEM_RUNTIME_DIR", (root_.path() / "run").string());
        factory_.setFaultSink([this](const IpcFault& fault) {
            if (fault.kind == IpcFaultKind::peerRefused) {
                std::lock_guard lock{mutex_};
                refusals_.push_back(fault.description);
            }
        });
        server_ = std::make_unique<AgentHelperXPCServer>(
            factory_, handler_,
            std::make_shared<ActiveConsoleAgentAuthorizer>(
                std::make_shared<FakeConsoleUserSource>(ConsoleUser{"nobody", consoleUser})),
            AgentHelperPeerPolicy{AgentHelperSecurityConfiguration::agentSigningRequirement(),
                                  AgentHelperInstalledAgent{agent_, group_}});
        server_->activate();
        for (int i = 0; i < 2; ++i) {
            threads_.emplace_back([this] { context_.run(); });
        }
        const auto frame = AgentHelperWireCodec{}.encodeRequest(
            AgentHelperWireRequest::health(), UUID::random(), AgentHelperProtocolVersion::current);
        const auto header =
            IpcMessageHeader{static_cast<std::uint32_t>(frame.size()), 1, IpcMessageKind::call}.encoded();
        call_.assign(header.begin(), header.end());
        call_.insert(call_.end(), frame.begin(), frame.end());
        socket_ = agentHelperServiceName().socketPath();
    }
    void TearDown() override {
        work_.reset();
        server_.reset();
        context_.stop();
        for (auto& thread : threads_) {
            thread.join();
        }
        if (!installation_.empty()) {
            fs::remove_all(installation_);
        }
    }

    fs::path install(const std::string& name, mode_t mode, gid_t group) {
        const auto path = installation_ / name;
        fs::copy_file(ORVELLA_STAND_IN_AGENT, path);
        // chown drops set-group-ID bits: the mode comes after.
        EXPECT_EQ(::chown(path.c_str(), 0, group), 0);
        EXPECT_EQ(::chmod(path.c_str(), mode), 0);
        return path;
    }

    // The program started by the console user to make its call, with these extra arguments and environment.
    Exec start(const fs::path& program, std::vector<std::string> environment = {}, bool wait = false) const {
        std::vector<std::string> arguments{socket_.string(), hex(call_)};
        if (wait) {
            arguments.emplace_back("--wait");
        }
        return Exec{program, std::move(arguments), std::move(environment)};
    }

    std::vector<std::string> runAs(uid_t user, const Exec& exec) {
        UserProcess process{[&exec] { exec.run(); }, user};
        return process.lines();
    }
    std::vector<std::string> runAsConsoleUser(const Exec& exec) { return runAs(consoleUser, exec); }

    // The refused peers the helper reported one by one, as its log would name them.
    std::vector<std::string> refusalsReported() const {
        std::lock_guard lock{mutex_};
        return refusals_;
    }

    std::size_t answeredCalls() const { return handler_->calls().size(); }

    TemporaryFolder root_;
    ScopedEnvironment environment_;
    fs::path installation_;
    const gid_t group_ = unusedGroup();
    fs::path agent_;
    fs::path plainCopy_;
    fs::path library_;
    IpcBytes call_;
    fs::path socket_;
    mutable std::mutex mutex_;
    std::vector<std::string> refusals_;

    asio::io_context context_;
    asio::executor_work_guard<asio::io_context::executor_type> work_ = asio::make_work_guard(context_);
    UnixSocketConnectionFactory factory_{context_};
    std::shared_ptr<FakeControlHandler> handler_ = std::make_shared<FakeControlHandler>();
    std::unique_ptr<AgentHelperXPCServer> server_;
    std::vector<std::thread> threads_;
};

// Only the installed program, started by the console user, connects with the agent's group.
TEST_F(InstalledAgentTest, OnlyTheInstalledProgramIsAnswered) {
    const auto elsewhere = install("Vaskel-elsewhere", 02755, group_);
    struct Case {
        const char* name;
        fs::path program;
        const char* expected;
    };
    const std::vector<Case> cases{
        {"the installed agent", agent_, "answered"},
        {"the same program without its group", plainCopy_, "refused"},
        {"the same program with its group, installed elsewhere", elsewhere, "refused"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(runAsConsoleUser(start(c.program)), std::vector<std::string>{c.expected});
    }
    EXPECT_EQ(answeredCalls(), 1u);
}

// Any user may leave hundreds of FUSE mounts behind whose mount points and names are long runs of blanks,
// making every mount table several MiB long: the installed agent is still answered, its check well within
// the admission deadline.
TEST_F(InstalledAgentTest, TheInstalledAgentIsAnsweredAmongAFloodOfBlankFilledMounts) {
    if (::access("/dev/fuse", R_OK | W_OK) != 0) {
        GTEST_SKIP() << "no usable /dev/fuse to make FUSE mounts here";
    }
    TemporaryFolder floodFolder{0755};
    BlankFilledMounts flood{floodFolder.path(), 200};
    if (flood.mounted() < 200) {
        GTEST_SKIP() << "bindfs made only " << flood.mounted() << " of 200 FUSE mounts here";
    }
    EXPECT_EQ(runAsConsoleUser(start(agent_)), std::vector<std::string>{"answered"});
    EXPECT_EQ(answeredCalls(), 1u);
}

// Nine other users run the agent and a copy without its group, over and over: every user and cause the helper
// counts apart, and the window shared past them, are theirs. The console user's own refused programs, among
// them one set-group-ID to the agent's group but installed elsewhere, are still each reported by name.
TEST_F(InstalledAgentTest, OtherUsersLeaveTheConsoleUsersRefusalsEachReported) {
    const auto elsewhere = install("Vaskel-elsewhere", 02755, group_);
    for (int round = 0; round < 3; ++round) {
        for (uid_t user = 60001; user <= 60009; ++user) {
            for (const auto& program : {agent_, plainCopy_}) {
                ASSERT_EQ(runAs(user, start(program)), std::vector<std::string>{"refused"})
                    << "uid " << user << " " << program.filename();
            }
        }
    }
    const auto ofTheConsoleUser = [&] {
        const auto all = refusalsReported();
        return std::count_if(all.begin(), all.end(), [](const std::string& reported) {
            return reported.ends_with(", uid " + std::to_string(consoleUser) + ")");
        });
    };
    ASSERT_EQ(ofTheConsoleUser(), 0);
    // The last user's refusals came past the tracked keys and have used up the shared window: one more is
    // only counted, as the console user's would be if nothing set them apart (and the window is still open).
    const auto reportedBefore = refusalsReported().size();
    ASSERT_EQ(runAs(60009, start(agent_)), std::vector<std::string>{"refused"});
    ASSERT_EQ(refusalsReported().size(), reportedBefore);
    // Each refusal is reported before its socket closes: all of them are in by the time the program ends.
    for (int i = 0; i < 3; ++i) {
        for (const auto& program : {plainCopy_, elsewhere}) {
            ASSERT_EQ(runAsConsoleUser(start(program)), std::vector<std::string>{"refused"})
                << program.filename();
        }
    }
    EXPECT_EQ(ofTheConsoleUser(), 6);
    EXPECT_EQ(answeredCalls(), 0u);
}

// A program without the agent's note connects, sends a call and then runs the installed agent in its
// place: the connection carries the group the program had when it connected, so the call is never served.
TEST_F(InstalledAgentTest, AProgramThatConnectsAndThenRunsTheAgentIsRefused) {
    const Exec takeOver{agent_, {"--fd", "3"}, {}};
    const auto path = socket_.string();
    const auto call = call_;
    UserProcess attacker{[&] {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path.copy(address.sun_path, sizeof address.sun_path - 1);
        if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            ::dup2(fd, 3) != 3) {
            ::_exit(3);
        }
        [[maybe_unused]] const auto sent = ::send(3, call.data(), call.size(), MSG_NOSIGNAL);
        takeOver.run();
    }};
    EXPECT_EQ(attacker.lines(), std::vector<std::string>{"refused"});
    // The genuine agent, started meanwhile, is served.
    EXPECT_EQ(runAsConsoleUser(start(agent_)), std::vector<std::string>{"answered"});
    EXPECT_EQ(answeredCalls(), 1u);
}

// Code the user puts into the agent by the loader, or by tracing it, never makes a call that passes: the
// loader ignores LD_PRELOAD in a set-group-ID program, a traced start runs without the group, and the
// running agent cannot be traced by its user. The same program without its group shows what they would do.
TEST_F(InstalledAgentTest, InjectedOrTracedStartsNeverPass) {
    const std::vector<std::string> preload{"LD_PRELOAD=" + library_.string()};
    EXPECT_EQ(runAsConsoleUser(start(agent_, preload)), std::vector<std::string>{"answered"});
    EXPECT_EQ(runAsConsoleUser(start(plainCopy_, preload)),
              (std::vector<std::string>{"injected", "refused"}));

    const auto traced = [](const Exec& exec) {
        return [&exec] {
            const pid_t tracee = ::fork();
            if (tracee == 0) {
                ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
                exec.run();
            }
            int status = 0;
            while (::waitpid(tracee, &status, 0) == tracee && WIFSTOPPED(status)) {
                const int signal = WSTOPSIG(status) == SIGTRAP ? 0 : WSTOPSIG(status);
                ::ptrace(PTRACE_CONT, tracee, nullptr, reinterpret_cast<void*>(static_cast<long>(signal)));
            }
        };
    };
    const auto tracedAgent = start(agent_);
    {
        UserProcess tracer{traced(tracedAgent)};
        EXPECT_EQ(tracer.lines(), std::vector<std::string>{"refused"});
    }

    // Attaching exits 0, refused 1.
    const auto attach = [](pid_t target) {
        return [target] {
            if (::ptrace(PTRACE_ATTACH, target, nullptr, nullptr) != 0) {
                ::_exit(errno == EPERM ? 1 : 2);
            }
            int status = 0;
            ::waitpid(target, &status, 0);
            ::ptrace(PTRACE_DETACH, target, nullptr, nullptr);
            ::_exit(0);
        };
    };
    // Where the kernel lets a process trace only its own children, no copy is attachable by another.
    const bool anyProcessOfTheUserMayTrace =
        readFile("/proc/sys/kernel/yama/ptrace_scope").starts_with("0") ||
        !fs::exists("/proc/sys/kernel/yama/ptrace_scope");
    for (const auto& [program, attachable] : {std::pair{agent_, false}, std::pair{plainCopy_, true}}) {
        SCOPED_TRACE(program.filename().string());
        if (attachable && !anyProcessOfTheUserMayTrace) {
            continue;
        }
        const auto running = start(program, {}, true);
        UserProcess agent{[&running] { running.run(); }};
        ASSERT_EQ(agent.line(), attachable ? "refused" : "answered");
        UserProcess tracer{attach(agent.pid())};
        tracer.lines();
        EXPECT_EQ(tracer.exitCode(), attachable ? 0 : 1);
    }
    EXPECT_EQ(answeredCalls(), 2u);
}

} // namespace
} // namespace orvella
