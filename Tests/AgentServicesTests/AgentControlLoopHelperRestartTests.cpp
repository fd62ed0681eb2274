// Fan control over the real link while the helper dies and starts again: passes reach the control loop
// through the lifecycle coordinator as the runtime's do; each helper is a forked child serving the helper's
// socket, killed with SIGKILL, and a new child takes the socket over with no record of the sessions of the
// one before. The agent's side runs on this thread only, so that every child is forked from a process
// without other threads.
#include "ControlTestSupport.hpp"

#include <AgentHelperIPC/AgentHelperControlHandling.hpp>
#include <AgentHelperIPC/AgentHelperXPCProtocol.hpp>
#include <AgentHelperIPC/Client/AgentHelperXPCClient.hpp>
#include <AgentHelperIPC/Server/AgentHelperPeerAuthorizing.hpp>
#include <AgentHelperIPC/Server/AgentHelperXPCServer.hpp>
#include <AgentServices/AgentControlLifecycleCoordinator.hpp>
#include <AgentServices/AgentControlLoop.hpp>
#include <AgentServices/FixedHelperProvisioningStatusProvider.hpp>
#include <AgentServices/UUIDControlRequestIDGenerator.hpp>
#include <Platform/IPC/UnixSocketConnectionFactory.hpp>
#include <Support/ScopedEnvironment.hpp>
#include <Support/TemporaryFolder.hpp>
#include <asio/executor_work_guard.hpp>
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace orvella::agent_control_loop_helper_restart_tests {
namespace {

using namespace orvella::test;
using Failure = AgentControlLoopFailure;
using Phase = AgentControlLoopPhase;

const std::string testProgramRequirement = "identifier \"tech.larkspan.orvella.agent-services-tests\"";
const LeaseDuration lease = LeaseDuration::validatingNanoseconds(50'400'000'000);
// What a helper child writes to the test: it listens, or it holds an update unanswered.
constexpr char listening = 'L';
constexpr char holdingUpdate = 'U';

// Grants, applies and restores as a helper does; with holdSecondUpdate, it tells the test of the second
// update and never answers it, so that the test can kill it while the update is in flight.
class ChildControlHandler final : public AgentHelperControlHandling {
public:
    ChildControlHandler(int reportFd, bool holdSecondUpdate)
        : reportFd_(reportFd), holdSecondUpdate_(holdSecondUpdate) {}

    AgentHelperHealthSnapshot healthSnapshot() override {
        return {AgentHelperProtocolVersion::current, AgentHelperHealthState::appleOwned, false, false,
                AgentHelperAdapterProfile::mac165FanV1};
    }
    SessionAcquisitionResult acquireSession(const AcquireSessionRequest& request) override {
        return SessionAcquisitionResult::acquired(
            SessionGrant{SessionID{UUID::random()}, std::min(request.requestedLease, lease)});
    }
    UpdateControlResult updateControl(const ControlUpdateRequest& request) override {
        if (holdSecondUpdate_ && ++updates_ == 2) {
            if (::write(reportFd_, &holdingUpdate, 1) != 1) {
                ::_exit(4);
            }
            for (;;) {
                ::pause();
            }
        }
        return UpdateControlResult::applied(
            {request.sequence, request.demand, ControlApplicationKind::applied}, lease);
    }
    RestoreSystemControlResult restoreSystemControl(const RestoreSystemControlRequest&) override {
        return RestoreSystemControlResult::restored(RestorationResult::notRequired());
    }
    ReleaseSessionResult releaseSession(const ReleaseSessionRequest&) override {
        return ReleaseSessionResult::releasedWithoutOverride();
    }

private:
    int reportFd_;
    bool holdSecondUpdate_;
    int updates_ = 0;
};

// Admits the test process, the agent of these tests.
class AgentAuthorizer final : public AgentHelperPeerAuthorizing {
public:
    explicit AgentAuthorizer(pid_t agent) : agent_(agent) {}
    bool permits(const AgentHelperPeerIdentity& peer) const override {
        return peer.processIdentifier == agent_ && peer.effectiveUserIdentifier == ::geteuid();
    }

private:
    pid_t agent_;
};

// The helper's side, in the child: serves until killed. Exits with a code naming the step that failed.
[[noreturn]] void serveAsHelper(const IpcServiceName& service, pid_t agent, int reportFd,
                                bool holdSecondUpdate) {
    // A helper process holds none of the agent's descriptors.
    ::close_range(3, static_cast<unsigned>(reportFd) - 1, 0);
    ::close_range(static_cast<unsigned>(reportFd) + 1, ~0U, 0);
    asio::io_context io;
    UnixSocketConnectionFactory sockets{io};
    AgentHelperXPCServer server{sockets.makeListener(service, agentHelperConnectionOptions),
                                testProgramRequirement,
                                std::make_shared<ChildControlHandler>(reportFd, holdSecondUpdate),
                                std::make_shared<AgentAuthorizer>(agent), nullptr};
    try {
        server.activate();
    } catch (...) {
        ::_exit(2);
    }
    if (::write(reportFd, &listening, 1) != 1) {
        ::_exit(3);
    }
    auto work = asio::make_work_guard(io);
    io.run();
    ::_exit(5);
}

// A connection that tells the test when it has ended, after the client's own handler ran.
class ObservedConnection final : public IpcConnection {
public:
    ObservedConnection(std::shared_ptr<IpcConnection> inner, std::shared_ptr<int> ended)
        : inner_(std::move(inner)), ended_(std::move(ended)) {}

    void setPeerRequirement(IpcPeerCheck check) override { inner_->setPeerRequirement(std::move(check)); }
    void setExportedObject(std::shared_ptr<IpcPerforming> object) override {
        inner_->setExportedObject(std::move(object));
    }
    void setInterruptionHandler(std::function<void()> handler) override {
        inner_->setInterruptionHandler(std::move(handler));
    }
    void setInvalidationHandler(std::function<void()> handler) override {
        inner_->setInvalidationHandler([handler = std::move(handler), ended = ended_] {
            if (handler) {
                handler();
            }
            ++*ended;
        });
    }
    void activate() override { inner_->activate(); }
    void resume() override { inner_->resume(); }
    void invalidate() override { inner_->invalidate(); }
    std::shared_ptr<IpcPerforming> remoteProxy(IpcErrorHandler errorHandler) override {
        return inner_->remoteProxy(std::move(errorHandler));
    }
    std::optional<IpcPeerCredentials> peerCredentials() const override { return inner_->peerCredentials(); }

private:
    std::shared_ptr<IpcConnection> inner_;
    std::shared_ptr<int> ended_;
};

class ObservedConnectionFactory final : public IpcConnectionFactory {
public:
    explicit ObservedConnectionFactory(asio::io_context& io) : inner_(io) {}

    std::shared_ptr<IpcConnection> makeConnection(const IpcServiceName& service,
                                                  IpcConnectionOptions options) override {
        ++made;
        return std::make_shared<ObservedConnection>(inner_.makeConnection(service, options), ended);
    }
    std::shared_ptr<IpcListener> makeListener(const IpcServiceName& service,
                                              IpcConnectionOptions options) override {
        return inner_.makeListener(service, options);
    }

    int made = 0;
    std::shared_ptr<int> ended = std::make_shared<int>(0);

private:
    UnixSocketConnectionFactory inner_;
};

// The agent's real client, holding an acquisition's result back when the test asks, so that the helper
// can be killed and started again between an acquire and the update of the same pass.
class HoldingClient final : public HelperControlClient {
public:
    explicit HoldingClient(std::shared_ptr<HelperControlClient> inner) : inner_(std::move(inner)) {}

    asio::awaitable<void> reconnect() override { co_await inner_->reconnect(); }
    asio::awaitable<SessionAcquisitionResult> acquireSession(AcquireSessionRequest request) override {
        auto result = co_await inner_->acquireSession(request);
        co_await held.waitIfHeld("acquire");
        co_return result;
    }
    asio::awaitable<UpdateControlResult> updateControl(ControlUpdateRequest request) override {
        co_return co_await inner_->updateControl(request);
    }
    asio::awaitable<RestoreSystemControlResult>
    restoreSystemControl(RestoreSystemControlRequest request) override {
        co_return co_await inner_->restoreSystemControl(request);
    }
    asio::awaitable<ReleaseSessionResult> releaseSession(ReleaseSessionRequest request) override {
        co_return co_await inner_->releaseSession(request);
    }

    HeldCalls held;

private:
    std::shared_ptr<HelperControlClient> inner_;
};

class HelperRestartTest : public ::testing::Test {
protected:
    void SetUp() override {
        environment.set("ORVELLA_RUNTIME_DIR", root.path().string());
        environment.set("ORVELLA_SYSTEM_RUNTIME_DIR", (root.path() / "run").string());
    }
    void TearDown() override {
        killHelper();
        client->invalidate();
        io.restart();
        io.poll();
    }

    // Forks a helper and waits until it listens.
    void startHelper(bool holdSecondUpdate = false) {
        ASSERT_EQ(helper, -1);
        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        const pid_t agent = ::getpid();
        helper = ::fork();
        ASSERT_GE(helper, 0);
        if (helper == 0) {
            ::close(pipeFds[0]);
            serveAsHelper(service, agent, pipeFds[1], holdSecondUpdate);
        }
        ::close(pipeFds[1]);
        report = pipeFds[0];
        ASSERT_TRUE(runUntil([&] { return readable(); }));
        ASSERT_EQ(readReport(), listening);
    }
    void killHelper() {
        if (helper <= 0) {
            return;
        }
        ::kill(helper, SIGKILL);
        int status = 0;
        ::waitpid(helper, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status)) << "the helper exited with " << WEXITSTATUS(status);
        ::close(report);
        helper = -1;
    }
    // Kills the helper, waits until the client's connection to it has ended, and starts a new helper.
    void restartHelperOnceTheClientSawTheLoss() {
        const int ended = *sockets->ended;
        killHelper();
        ASSERT_TRUE(runUntil([&] { return *sockets->ended > ended; }));
        startHelper();
    }

    // Runs the agent's side on this thread until the condition holds; false after a generous guard (a hang,
    // not a timing).
    template <typename Condition> bool runUntil(Condition condition) {
        const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        io.restart();
        while (!condition()) {
            if (std::chrono::steady_clock::now() > guard) {
                return false;
            }
            io.run_one_for(std::chrono::milliseconds(50));
        }
        return true;
    }
    bool readable() const {
        pollfd ready{report, POLLIN, 0};
        return ::poll(&ready, 1, 0) == 1;
    }
    char readReport() const {
        char byte = 0;
        return ::read(report, &byte, 1) == 1 ? byte : '\0';
    }

    // One sampling pass's directive, 2 s after the one before.
    ActorDriver::Pending<AgentControlProjection> startPass() {
        clock->advance(Duration::seconds(2));
        auto result = std::make_shared<std::optional<AgentControlProjection>>();
        const AgentControlFrame frame(1, NormalizedDemand::validating(4000),
                                      std::vector<std::string>{"heat"});
        asio::co_spawn(
            io, coordinator->reconcile(AgentControlDirective::apply(frame)),
            [result](std::exception_ptr, AgentControlProjection value) { *result = std::move(value); });
        return result;
    }
    AgentControlProjection pass() {
        auto result = startPass();
        EXPECT_TRUE(runUntil([&] { return result->has_value(); }));
        return result->value_or(AgentControlProjection{});
    }
    // Control as the user sees it restored: authenticated, active, and confirmed by a fresh session's first
    // update.
    static void expectControlTakenAgain(const AgentControlProjection& projection,
                                        const std::optional<HelperControlConfirmation>& before) {
        EXPECT_EQ(projection.helperStatus, HelperProvisioningStatus::authenticated);
        EXPECT_EQ(projection.phase, Phase::active);
        EXPECT_EQ(projection.lastFailure, std::nullopt);
        ASSERT_TRUE(projection.confirmation);
        EXPECT_EQ(projection.confirmation->receipt.sequence, ControlSequence::validating(1));
        if (before) {
            EXPECT_NE(projection.confirmation->sessionID, before->sessionID);
        }
    }
    // The pass that met the loss: a connection to make again, not a fault.
    static void expectConnectionLost(const AgentControlProjection& projection, const Failure& failure) {
        EXPECT_EQ(projection.helperStatus, HelperProvisioningStatus::enabledAwaitingAuthentication);
        EXPECT_EQ(projection.phase, Phase::reconnectRequired);
        EXPECT_EQ(projection.lastFailure, failure);
        EXPECT_EQ(projection.confirmation, std::nullopt);
    }

    TemporaryFolder root;
    ScopedEnvironment environment;
    IpcServiceName service = *IpcServiceName::make("tech.larkspan.orvella.helper", IpcServiceScope::user);
    asio::io_context io;
    // Lets the agent's side wait for events from outside it, such as a helper's report.
    asio::executor_work_guard<asio::io_context::executor_type> work = asio::make_work_guard(io);
    std::shared_ptr<ObservedConnectionFactory> sockets = std::make_shared<ObservedConnectionFactory>(io);
    std::shared_ptr<AgentHelperXPCClient> client = std::make_shared<AgentHelperXPCClient>(
        io.get_executor(), sockets,
        AgentHelperXPCClientOptions{.connectionSource =
                                        AgentHelperConnectionSource{service, testProgramRequirement}});
    std::shared_ptr<HoldingClient> holding = std::make_shared<HoldingClient>(client);
    std::shared_ptr<ManualMonotonicClock> clock = std::make_shared<ManualMonotonicClock>(5'000'000'000);
    std::shared_ptr<AgentControlLifecycleCoordinator> coordinator = AgentControlLifecycleCoordinator::make(
        io.get_executor(),
        AgentControlLoop::make(io.get_executor(), holding, clock,
                               std::make_shared<UUIDControlRequestIDGenerator>(),
                               AgentControlLoopConfiguration{ClientInstanceID{UUID::random()}, lease}),
        std::make_shared<FixedHelperProvisioningStatusProvider>(HelperProvisioningStatus::authenticated));
    pid_t helper = -1;
    int report = -1;
};

// The helper dies and a new one listens before the next pass: the client has seen its connection end, so
// the next update reaches the new helper, which knows no session of the old one.
TEST_F(HelperRestartTest, BetweenPassesTheLostSessionIsAcquiredAgainWithoutTheUser) {
    startHelper();
    const auto held = pass();
    ASSERT_EQ(held.phase, Phase::active);

    restartHelperOnceTheClientSawTheLoss();
    const auto lost = pass();
    expectConnectionLost(lost, Failure::connectionInterrupted());
    EXPECT_EQ(sockets->made, 2); // the update went over a new connection, to the new helper

    expectControlTakenAgain(pass(), held.confirmation);
}

// The helper dies while it holds the pass's update: the update fails with the connection, and the next pass
// finds the new helper.
TEST_F(HelperRestartTest, WhileAnUpdateIsInFlightTheLostSessionIsAcquiredAgain) {
    startHelper(true);
    const auto held = pass();
    ASSERT_EQ(held.phase, Phase::active);

    auto inFlight = startPass();
    ASSERT_TRUE(runUntil([&] { return readable(); }));
    ASSERT_EQ(readReport(), holdingUpdate);
    killHelper();
    ASSERT_TRUE(runUntil([&] { return inFlight->has_value(); }));
    expectConnectionLost(**inFlight, Failure::connectionInvalidated());

    startHelper();
    expectControlTakenAgain(pass(), held.confirmation);
}

// The helper dies after granting the session and before the pass's first update: the update reaches the
// new helper.
TEST_F(HelperRestartTest, RightAfterAnAcquireTheLostSessionIsAcquiredAgain) {
    startHelper();
    holding->held.holdNext("acquire");
    auto acquiring = startPass();
    ASSERT_TRUE(runUntil([&] { return holding->held.count() == 1; }));

    restartHelperOnceTheClientSawTheLoss();
    holding->held.releaseOldest();
    ASSERT_TRUE(runUntil([&] { return acquiring->has_value(); }));
    expectConnectionLost(**acquiring, Failure::connectionInterrupted());

    expectControlTakenAgain(pass(), std::nullopt);
}

} // namespace
} // namespace orvella::agent_control_loop_helper_restart_tests
