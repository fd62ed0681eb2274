// The whole link between two real processes: this test serves as the helper, a forked child is the agent.
#include "AgentHelperLinkTestSupport.hpp"

#include <AgentHelperIPC/AgentHelperXPCProtocol.hpp>
#include <AgentHelperIPC/Client/AgentHelperXPCClient.hpp>
#include <AgentHelperIPC/Server/ActiveConsoleAgentAuthorizer.hpp>
#include <AgentHelperIPC/Server/AgentHelperXPCServer.hpp>
#include <Platform/ConsoleUser/Testing/FakeConsoleUserSource.hpp>
#include <Platform/IPC/UnixSocketConnectionFactory.hpp>
#include <Support/BoundedWait.hpp>
#include <Support/ScopedEnvironment.hpp>
#include <Support/TemporaryFolder.hpp>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <csignal>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace orvella {
namespace {

using namespace orvella::test;
using Calls = std::vector<std::string>;

// Both sides run this test program; each accepts the other by the program's identity note.
const std::string testProgramRequirement = "identifier \"tech.larkspan.orvella.agent-helper-ipc-tests\"";

// The agent's side, in the child: acquire, update and release a session, then hold a second one and report
// its identifier until the parent kills it. Exits with a code naming the step that failed.
[[noreturn]] void runAgent(const AgentHelperConnectionSource& source, uid_t user, int reportFd) {
    if (user != ::geteuid() && (::setgroups(0, nullptr) != 0 || ::setgid(user) != 0 || ::setuid(user) != 0)) {
        ::_exit(2);
    }
    asio::io_context io;
    auto factory = std::make_shared<UnixSocketConnectionFactory>(io);
    auto client = std::make_shared<AgentHelperXPCClient>(
        io.get_executor(), factory, AgentHelperXPCClientOptions{.connectionSource = source});
    const auto agent = [&]() -> asio::awaitable<void> {
        try {
            const auto first = co_await client->acquireSession(acquireRequest());
            const auto* grant = std::get_if<SessionAcquisitionResult::Acquired>(&first.value);
            if (!grant) {
                ::_exit(3);
            }
            const auto request = updateRequest(grant->grant.sessionID);
            if (co_await client->updateControl(request) !=
                UpdateControlResult::applied(receipt(request), sampleLease)) {
                ::_exit(4);
            }
            if (!std::holds_alternative<ReleaseSessionResult::Restored>(
                    (co_await client->releaseSession({grant->grant.sessionID})).value)) {
                ::_exit(5);
            }
            const auto second = co_await client->acquireSession(acquireRequest());
            const auto* held = std::get_if<SessionAcquisitionResult::Acquired>(&second.value);
            if (!held) {
                ::_exit(6);
            }
            const auto& bytes = held->grant.sessionID.rawValue().bytes();
            if (::write(reportFd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
                ::_exit(7);
            }
        } catch (const HelperControlClientError& error) {
            ::_exit(20 + error.errorCase());
        }
    };
    asio::co_spawn(io, agent(), asio::detached);
    io.run(); // the open connection keeps it running until the kill
    ::_exit(8);
}

// Reads exactly one session identifier; none after a generous guard (a hang, not a timing).
std::optional<UUID> readSession(int fd) {
    UUID::Bytes bytes{};
    std::size_t got = 0;
    while (got < bytes.size()) {
        pollfd ready{fd, POLLIN, 0};
        if (::poll(&ready, 1, 20'000) != 1) {
            return std::nullopt;
        }
        const auto n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n <= 0) {
            return std::nullopt;
        }
        got += static_cast<std::size_t>(n);
    }
    return UUID{bytes};
}

TEST(AgentHelperLinkTwoProcessTest, AKilledAgentsSessionIsRestoredAtOnceAndOnce) {
    TemporaryFolder root;
    // Open to others so that an agent running as another user reaches the privileged socket folder.
    ::chmod(root.path().c_str(), 0755);
    ScopedEnvironment environment;
    environment.set("ORVELLA_RUNTIME_DIR", root.path().string());
    environment.set("ORVELLA_SYSTEM_RUNTIME_DIR", (root.path() / "run").string());
    // As root the agent runs as an unprivileged user behind the privileged service, as installed.
    const bool asRoot = ::geteuid() == 0;
    const uid_t agentUser = asRoot ? 65534 : ::geteuid();
    const auto service = *IpcServiceName::make("tech.larkspan.orvella.helper",
                                               asRoot ? IpcServiceScope::privileged : IpcServiceScope::user);

    asio::io_context context;
    UnixSocketConnectionFactory factory{context};
    auto handler = std::make_shared<FakeControlHandler>();
    std::mutex mutex;
    std::condition_variable changed;
    int lost = 0;
    auto server = std::make_unique<AgentHelperXPCServer>(
        factory.makeListener(service, agentHelperConnectionOptions), testProgramRequirement, handler,
        std::make_shared<ActiveConsoleAgentAuthorizer>(
            std::make_shared<FakeConsoleUserSource>(ConsoleUser{"agent", agentUser})),
        [&] {
            {
                std::lock_guard lock{mutex};
                ++lost;
            }
            changed.notify_all();
        });
    server->activate();

    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    // Forked before any thread runs, so the child inherits none.
    const pid_t agent = ::fork();
    ASSERT_GE(agent, 0);
    if (agent == 0) {
        ::close(report[0]);
        runAgent(AgentHelperConnectionSource{service, testProgramRequirement}, agentUser, report[1]);
    }
    ::close(report[1]);
    auto work = asio::make_work_guard(context);
    // Left early by a failed assertion: the agent is killed and the loop stopped, so the threads join.
    std::vector<JoiningThread> threads;
    for (int i = 0; i < 2; ++i) {
        threads.emplace_back([&] { context.run(); },
                             [&] {
                                 ::kill(agent, SIGKILL);
                                 context.stop();
                             });
    }

    const auto held = readSession(report[0]);
    ::close(report[0]);
    if (!held) {
        ::kill(agent, SIGKILL);
        const int status = waitForChild(agent).value_or(-1);
        work.reset();
        context.stop();
        for (auto& thread : threads) {
            thread.join();
        }
        FAIL() << "the agent stopped with status " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    }
    const auto calls = handler->calls();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0], "acquire");
    EXPECT_EQ(calls[1].substr(0, 7), "update:");
    EXPECT_EQ(calls[2], "release:" + calls[1].substr(7));
    EXPECT_EQ(calls[3], "acquire");

    ::kill(agent, SIGKILL);
    const int status = waitForChild(agent).value_or(0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    // No lease runs in the fake handler: only the lost connection can bring this restore.
    EXPECT_TRUE(handler->waitForCalls(5));
    {
        std::unique_lock lock{mutex};
        EXPECT_TRUE(changed.wait_for(lock, std::chrono::seconds(20), [&] { return lost > 0; }));
    }
    work.reset();
    server.reset();
    context.stop();
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(handler->calls(),
              (Calls{calls[0], calls[1], calls[2], calls[3], "restore:" + held->uuidString()}));
    EXPECT_EQ(lost, 1);
    EXPECT_FALSE(handler->overlapped());
}

} // namespace
} // namespace orvella
