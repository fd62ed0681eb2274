// The control loop over the real agent-helper link: a client on a Unix socket, and in the same process a
// helper server whose control handler answers like a helper that applies every frame.
#include <AgentHelperIPC/AgentHelperControlHandling.hpp>
#include <AgentHelperIPC/AgentHelperXPCProtocol.hpp>
#include <AgentHelperIPC/Client/AgentHelperXPCClient.hpp>
#include <AgentHelperIPC/Server/AgentHelperPeerAuthorizing.hpp>
#include <AgentHelperIPC/Server/AgentHelperXPCServer.hpp>
#include <AgentServices/AgentControlLoop.hpp>
#include <AgentServices/UUIDControlRequestIDGenerator.hpp>
#include <Platform/IPC/UnixSocketConnectionFactory.hpp>
#include <Support/BoundedWait.hpp>
#include <Support/ScopedEnvironment.hpp>
#include <Support/TemporaryFolder.hpp>
#include <asio/co_spawn.hpp>
#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <unistd.h>

namespace orvella::agent_control_loop_link_tests {
namespace {

using Calls = std::vector<std::string>;

// Given both to the server and to the client's connection source below, so the two ends of the
// link check their peers against the same requirement.
const std::string testProgramRequirement = "identifier \"tech.larkspan.orvella.agent-services-tests\"";
// 50'400'000'000 ns is 50.4 s. The handler grants min(requested, lease) and renews every applied
// update with it, so each lease deadline the test checks is the clock's reading plus this value.
const LeaseDuration lease = LeaseDuration::validatingNanoseconds(50'400'000'000);

// Grants, applies and restores, writing down each call with its session and sequence.
class ApplyingControlHandler final : public AgentHelperControlHandling {
public:
    AgentHelperHealthSnapshot healthSnapshot() override {
        return {AgentHelperProtocolVersion::current, AgentHelperHealthState::appleOwned, false, false,
                AgentHelperAdapterProfile::mac165FanV1};
    }
    // Each acquire replaces the remembered session with a fresh random ID, so name() will call any
    // session granted before it "other". The grant never exceeds lease, whatever the agent asks
    // for.
    SessionAcquisitionResult acquireSession(const AcquireSessionRequest& request) override {
        std::lock_guard lock{mutex_};
        session_ = SessionID{UUID::random()};
        calls_.emplace_back("acquire");
        return SessionAcquisitionResult::acquired(
            SessionGrant{*session_, std::min(request.requestedLease, lease)});
    }
    // Logs the update as "update granted#N" when it carries the last granted session, with N the
    // raw sequence, so the expected log below pins the numbering to 1 and then 2 in one session.
    // The reply echoes sequence and demand, so the loop's receipt check passes.
    UpdateControlResult updateControl(const ControlUpdateRequest& request) override {
        std::lock_guard lock{mutex_};
        calls_.push_back("update " + name(request.sessionID) + "#" +
                         std::to_string(request.sequence.rawValue()));
        return UpdateControlResult::applied(
            {request.sequence, request.demand, ControlApplicationKind::applied}, lease);
    }
    // Logs the restore and forgets the session, so any later update of that session would log as
    // "other". A request without a session logs as "none".
    RestoreSystemControlResult restoreSystemControl(const RestoreSystemControlRequest& request) override {
        std::lock_guard lock{mutex_};
        calls_.push_back("restore " + (request.sessionID ? name(*request.sessionID) : std::string("none")));
        session_.reset();
        return RestoreSystemControlResult::restored(RestorationResult::appleOwnershipVerified());
    }
    // Unlike restore, a release leaves the remembered session in place.
    ReleaseSessionResult releaseSession(const ReleaseSessionRequest& request) override {
        std::lock_guard lock{mutex_};
        calls_.push_back("release " + name(request.sessionID));
        return ReleaseSessionResult::releasedWithoutOverride();
    }
    // Returns a copy under the lock: the handler runs on the context's thread while the test body
    // reads the log from its own thread.
    Calls calls() const {
        std::lock_guard lock{mutex_};
        return calls_;
    }

private:
    // An empty session_ never equals a session, so before any acquire or after a restore every
    // session is "other".
    std::string name(const SessionID& session) const { return session_ == session ? "granted" : "other"; }

    mutable std::mutex mutex_;
    std::optional<SessionID> session_;
    Calls calls_;
};

// Admits this very process: as root too, which the console-user rule of the installed helper refuses.
class ThisProcessAuthorizer final : public AgentHelperPeerAuthorizing {
public:
    // Admits only a peer whose process ID and effective user ID are this process's own, so the
    // in-process client is let in and any other process is refused.
    bool permits(const AgentHelperPeerIdentity& peer) const override {
        return peer.processIdentifier == ::getpid() && peer.effectiveUserIdentifier == ::geteuid();
    }
};

// One session over the real socket: an acquire and first update, a renewal 2 s later in the same
// session, then a restore, with the helper's log checked at the end.
TEST(AgentControlLoopOverTheLink, AcquiresRenewsAndRestores) {
    orvella::test::TemporaryFolder root;
    orvella::test::ScopedEnvironment environment;
    environment.set("ORVELLA_RUNTIME_DIR", root.path().string());
    environment.set("ORVELLA_SYSTEM_RUNTIME_DIR", (root.path() / "run").string());
    const auto service = *IpcServiceName::make("tech.larkspan.orvella.helper", IpcServiceScope::user);

    asio::io_context context;
    auto sockets = std::make_shared<UnixSocketConnectionFactory>(context);
    auto handler = std::make_shared<ApplyingControlHandler>();
    auto server = std::make_unique<AgentHelperXPCServer>(
        sockets->makeListener(service, agentHelperConnectionOptions), testProgramRequirement, handler,
        std::make_shared<ThisProcessAuthorizer>(), nullptr);
    // The server listens before any operation is spawned, so the client's first request finds the
    // socket.
    server->activate();
    auto client = std::make_shared<AgentHelperXPCClient>(
        context.get_executor(), sockets,
        AgentHelperXPCClientOptions{.connectionSource =
                                        AgentHelperConnectionSource{service, testProgramRequirement}});
    // The clock starts at 5'000'000'000 ns and only moves when the test advances it, which makes
    // the deadlines below exact sums.
    auto clock = std::make_shared<ManualMonotonicClock>(5'000'000'000);
    const ClientInstanceID agent{UUID::random()};
    auto loop = AgentControlLoop::make(context.get_executor(), client, clock,
                                       std::make_shared<UUIDControlRequestIDGenerator>(),
                                       AgentControlLoopConfiguration{agent, lease});
    // Keeps context.run() from returning while nothing is queued between the awaited operations;
    // it is dropped at the end, before the context is stopped.
    auto work = asio::make_work_guard(context);
    // Left early by a failed assertion, the thread's loop is stopped so that it can be joined.
    test::JoiningThread thread([&] { context.run(); }, [&] { context.stop(); });

    // Waits for an operation on the context's thread; a hang fails after a generous guard, not a timing.
    const auto await = [&](asio::awaitable<AgentControlLoopSnapshot> operation) {
        // Shared: a hung operation may still complete while this wait is left.
        auto done = std::make_shared<std::promise<AgentControlLoopSnapshot>>();
        // The future is taken before spawning, since the completion handler may set the promise on
        // the context's thread at any moment after co_spawn.
        auto result = done->get_future();
        asio::co_spawn(context, std::move(operation),
                       [done](std::exception_ptr error, AgentControlLoopSnapshot value) {
                           if (error) {
                               done->set_exception(error);
                           } else {
                               done->set_value(std::move(value));
                           }
                       });
        // A timeout throws out of the test body, which gtest reports as a failure; the
        // JoiningThread then stops the context so the join does not hang.
        if (const auto completed = test::ready("the control loop's operation", result); !completed) {
            throw std::runtime_error(completed.message());
        }
        return result.get();
    };
    // Builds a frame of the given revision and demand with the single reason "heat".
    const auto frame = [](std::uint64_t revision, std::uint16_t demand) {
        return AgentControlFrame(revision, NormalizedDemand::validating(demand),
                                 std::vector<std::string>{"heat"});
    };

    // First pass: no session yet, so the loop acquires and sends update #1. The clock has not
    // moved, so the deadline is 5'000'000'000 + lease.
    const auto first = await(loop->periodicUpdate(frame(1, 3000)));
    EXPECT_EQ(first.phase, AgentControlLoopPhase::active);
    EXPECT_EQ(first.lastFailure, std::nullopt);
    EXPECT_EQ(first.leaseDeadline, MonotonicInstant(5'000'000'000 + lease.rawValue()));
    ASSERT_TRUE(first.confirmation);
    EXPECT_EQ(first.confirmation->receipt.demand, NormalizedDemand::validating(3000));

    // Two seconds later the renewal reuses the session: sequence 2 is sent, 3 is next, and the
    // deadline moves to 7'000'000'000 + lease.
    clock->advance(Duration::seconds(2));
    const auto renewed = await(loop->periodicUpdate(frame(1, 3500)));
    EXPECT_EQ(renewed.phase, AgentControlLoopPhase::active);
    EXPECT_EQ(renewed.sessionID, first.sessionID);
    EXPECT_EQ(renewed.nextSequence, ControlSequence::make(3));
    EXPECT_EQ(renewed.leaseDeadline, MonotonicInstant(7'000'000'000 + lease.rawValue()));
    EXPECT_EQ(renewed.confirmation->receipt.demand, NormalizedDemand::validating(3500));

    // The log shows a single acquire for both updates and the restore naming the granted session.
    const auto restored = await(loop->restoreAppleControl());
    EXPECT_EQ(restored.phase, AgentControlLoopPhase::idle);
    EXPECT_EQ(restored.lastFailure, std::nullopt);
    EXPECT_EQ(handler->calls(),
              (Calls{"acquire", "update granted#1", "update granted#2", "restore granted"}));

    // Teardown order: drop the work guard, destroy the server, end the client's connection, then
    // stop the context and join its thread.
    work.reset();
    server.reset();
    client->invalidate();
    context.stop();
    thread.join();
}

} // namespace
} // namespace orvella::agent_control_loop_link_tests
