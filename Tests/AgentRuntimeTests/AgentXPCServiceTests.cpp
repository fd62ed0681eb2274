// The agent's service on a real socket, asked by the app's own client: each kind of request, the failures
// that travel as responses, the requests the codec refuses, replies out of order, and a peer of another
// user refused before any identity check. The runtime runs on the test's thread, the connections on two
// threads of their own.
#include "AgentRuntimeFixture.hpp"
#include "RawDatabase.hpp"

#include <AgentRuntime/AgentServiceListener.hpp>
#include <AppAgentIPC/AgentXPCClient.hpp>
#include <Platform/IPC/IpcMessage.hpp>
#include <Platform/IPC/UnixSocketConnectionFactory.hpp>
#include <Support/BlankFilledMounts.hpp>
#include <Support/BoundedWait.hpp>
#include <asio/executor_work_guard.hpp>
#include <asio/use_future.hpp>
#include <atomic>
#include <cerrno>
#include <future>
#include <grp.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace orvella::test {
namespace {

using namespace std::chrono_literals;

// What this test program's identity note says: it plays the app, and the app's requirement names it.
const std::string ownRequirement = R"(identifier "tech.larkspan.orvella.agent-runtime-tests")";

// Admits every peer, counting the checks it was asked for.
class CountingChecker final : public CodeRequirementChecking {
public:
    PeerCheckOutcome check(std::string_view, const PeerProcess&) const override {
        ++checks;
        return PeerCheckOutcome::admitted;
    }
    mutable std::atomic<int> checks{0};
};

class AgentXPCServiceTest : public AgentRuntimeFixture {
protected:
    AgentXPCServiceTest() {
        environment_.set("ORVELLA_RUNTIME_DIR", folder_.path().string());
        ipcWork_.emplace(ipc_.get_executor());
        for (int i = 0; i < 2; ++i) {
            ipcThreads_.emplace_back([this] { ipc_.run(); });
        }
        runtimeWork_.emplace(driver_.io.get_executor());
    }
    void TearDown() override {
        client_.reset();
        if (listener_) {
            listener_->invalidate();
        }
        ipcWork_.reset();
        ipc_.stop();
        for (auto& thread : ipcThreads_) {
            thread.join();
        }
        runtimeWork_.reset();
        service_.reset();
    }

    AgentServiceListenerOptions options() const {
        return AgentServiceListenerOptions{.service = service(), .peerRequirement = ownRequirement};
    }
    IpcServiceName service(IpcServiceScope scope = IpcServiceScope::user) const {
        return *IpcServiceName::make("test.agent", scope);
    }
    void serve(AgentServiceListenerOptions listening) {
        service_ = AgentXPCService::make(driver_.io.get_executor(), runtime_, WireCodec{}, log_);
        listener_ = makeAgentServiceListener(factory_, service_, std::move(listening));
        listener_->activate();
    }
    AgentXPCClient& client(IpcServiceName name) {
        if (!client_) {
            client_ = AgentXPCClient::make(
                ipc_.get_executor(), factory_, WireCodec{},
                AgentXPCClientSettings{.service = name, .peerRequirement = ownRequirement});
        }
        return *client_;
    }
    AgentXPCClient& client() { return client(service()); }

    template <class T> using Carried = std::conditional_t<std::is_void_v<T>, bool, std::optional<T>>;
    template <class T> static asio::awaitable<Carried<T>> carried(asio::awaitable<T> operation) {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(operation);
            co_return true;
        } else {
            co_return co_await std::move(operation);
        }
    }
    // A call of the app's client, on the connections' threads.
    template <class T> std::future<Carried<T>> start(asio::awaitable<T> operation) {
        return asio::co_spawn(ipc_, carried(std::move(operation)), asio::use_future);
    }
    // Runs the runtime's work on this thread until the future is ready (a guard against a hang, not a
    // timing).
    template <class C> bool pumpUntil(const std::future<C>& future) {
        const auto giveUp = std::chrono::steady_clock::now() + 20s;
        while (future.wait_for(0s) != std::future_status::ready) {
            if (std::chrono::steady_clock::now() > giveUp) {
                ADD_FAILURE() << "the call never completed";
                return false;
            }
            driver_.io.restart();
            driver_.io.run_one_for(20ms);
        }
        return true;
    }
    template <class C> auto finish(std::future<C> future) {
        if (!pumpUntil(future)) {
            throw std::runtime_error("hung call");
        }
        if constexpr (std::is_same_v<C, bool>) {
            future.get();
        } else {
            return std::move(*future.get());
        }
    }
    template <class T> auto run(asio::awaitable<T> operation) { return finish(start(std::move(operation))); }
    template <class T> std::optional<AgentFailure> failure(asio::awaitable<T> operation) {
        try {
            run(std::move(operation));
        } catch (const AgentFailure& failure) {
            return failure;
        }
        return std::nullopt;
    }

    struct RawReply {
        std::optional<IpcBytes> bytes;
        std::optional<IpcError> error;
    };
    // Sends raw request bytes on a connection of its own.
    RawReply rawCall(IpcBytes request) {
        auto connection = factory_.makeConnection(service(), {});
        connection->activate();
        auto answer = std::make_shared<std::promise<RawReply>>();
        auto future = answer->get_future();
        auto proxy = connection->remoteProxy([answer](const IpcError& error) {
            answer->set_value({std::nullopt, IpcError{"proxy", error.code, error.description}});
        });
        proxy->perform(std::move(request),
                       [answer](std::optional<IpcBytes> bytes, std::optional<IpcError> error) {
                           answer->set_value({std::move(bytes), std::move(error)});
                       });
        const bool answered = pumpUntil(future);
        connection->invalidate();
        if (!answered) {
            throw std::runtime_error("hung call");
        }
        return future.get();
    }

    asio::io_context ipc_;
    UnixSocketConnectionFactory factory_{ipc_};
    std::shared_ptr<AgentXPCService> service_;
    std::shared_ptr<IpcListener> listener_;
    std::shared_ptr<AgentXPCClient> client_;

private:
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> ipcWork_;
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> runtimeWork_;
    std::vector<std::thread> ipcThreads_;
};

TEST_F(AgentXPCServiceTest, EachRequestIsAnsweredByTheRuntime) {
    makeRuntime();
    serve(options());
    EXPECT_EQ(run(client().health()), (AgentHealth{ProtocolVersion::current, "starting", 0}));

    const DashboardSnapshot first = run(client().fetchDashboard(4));
    EXPECT_EQ(first.revision(), 1u) << "a pass ran first";
    EXPECT_EQ(first.history().size(), 1u);
    EXPECT_EQ(run(client().health()), (AgentHealth{ProtocolVersion::current, "healthy", 1}));

    const auto result = run(
        client().submitCoolingIntent(UUID::random(), 0, CoolingIntent::selectProfile(CoolingProfile::calm)));
    EXPECT_EQ(result.outcome, CoolingIntentOutcome::accepted());
    EXPECT_EQ(result.dashboardRevision, 2u);
    const auto stale = run(
        client().submitCoolingIntent(UUID::random(), 0, CoolingIntent::selectProfile(CoolingProfile::calm)));
    EXPECT_EQ(stale.outcome, CoolingIntentOutcome::rejected(CoolingIntentRejection::staleRevision))
        << "a rejection is a response too";

    run(client().deleteHistory());
    EXPECT_TRUE(run(client().fetchDashboard(600)).history().empty());
    EXPECT_EQ(log_->count("agent.history_deleted"), 1u);
}

// Any user may leave hundreds of FUSE mounts behind whose mount points and names are long runs of blanks,
// making every mount table several MiB long: the app (this program, which carries the identity the agent is
// told to admit) is still admitted, its check well within the admission deadline.
TEST_F(AgentXPCServiceTest, TheAppIsAdmittedAmongAFloodOfBlankFilledMounts) {
    if (::geteuid() != 0 || ::access("/dev/fuse", R_OK | W_OK) != 0) {
        GTEST_SKIP() << "needs root and a usable /dev/fuse to make FUSE mounts here";
    }
    TemporaryFolder floodFolder{0755};
    BlankFilledMounts flood{floodFolder.path(), 200};
    if (flood.mounted() < 200) {
        GTEST_SKIP() << "bindfs made only " << flood.mounted() << " of 200 FUSE mounts here";
    }
    makeRuntime();
    // A check that outlasts a second refuses the app.
    auto listening = options();
    listening.connection.admissionDeadline = std::chrono::seconds{1};
    serve(listening);
    EXPECT_EQ(run(client().health()), (AgentHealth{ProtocolVersion::current, "starting", 0}));
}

TEST_F(AgentXPCServiceTest, WhatTheRuntimeCannotServeIsAFailureResponse) {
    metrics_->setScript([](std::size_t) -> SystemMetricsSample { throw std::runtime_error("no machine"); });
    makeRuntime();
    serve(options());
    EXPECT_EQ(failure(client().fetchDashboard(4)),
              AgentFailure(AgentFailure::Code::unavailable, "No dashboard sample is available"));
    EXPECT_EQ(failure(client().submitCoolingIntent(UUID::random(), 0, CoolingIntent::stopCoolNow())),
              AgentFailure(AgentFailure::Code::unavailable, "Cooling state is not available yet"));
    EXPECT_EQ(log_->count("agent.sampling_pass_failed"), 2u);

    metrics_->setScript(
        [this](std::size_t) { return sampleOf(machine_, clock_->now(), Date::from(wallClock_->now())); });
    run(client().fetchDashboard(4));
    RawDatabase(TelemetryStore::defaultDatabaseURL())
        .execute("CREATE TRIGGER keep BEFORE DELETE ON dashboard_snapshots BEGIN SELECT RAISE(ABORT, "
                 "'kept'); END;");
    EXPECT_EQ(failure(client().deleteHistory()),
              AgentFailure(AgentFailure::Code::internalFailure, "Could not delete local history"));
    const auto logged = log_->named("agent.history_delete_failed");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].level, ThermalLogLevel::error);
    EXPECT_EQ(logged[0].metadata, (EventMetadata{{"error_type", "orvella::TelemetryStoreError"}}));
}

// Without a store, a history file at its path that could not be opened is left as it is, and the app is
// told so, with the file's path: a reply that the history was deleted would be untrue.
TEST_F(AgentXPCServiceTest, AHistoryFileNoStoreOpenedIsAFailureThatNamesIt) {
    useStore_ = false;
    const auto path = TelemetryStore::defaultDatabaseURL();
    RawDatabase(path).execute("CREATE TABLE dashboard_snapshots (payload BLOB); PRAGMA user_version=3;");
    makeRuntime([&path](AgentRuntimeDependencies& d) { d.storePath = path; });
    serve(options());
    EXPECT_EQ(failure(client().deleteHistory()),
              AgentFailure(AgentFailure::Code::internalFailure,
                           "Could not delete local history: the history file could not be opened, so it "
                           "was not deleted: " +
                               path.string()));
    const auto logged = log_->named("agent.history_delete_failed");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].metadata, (EventMetadata{{"error_type", "orvella::HistoryFileNotOpenedError"}}))
        << "no path in the log";
    EXPECT_EQ(log_->count("agent.history_deleted"), 0u);
}

TEST_F(AgentXPCServiceTest, RequestsTheCodecRefusesGetItsErrorWithTheCaseAsCode) {
    makeRuntime();
    serve(options());
    const UUID requestID = UUID::random();
    const auto envelope = [&requestID](ProtocolVersion version) {
        return WireCodec{}.encodeRequest(
            {.version = version, .requestID = requestID, .payload = AgentRequest::health()});
    };
    const struct {
        const char* name;
        IpcBytes request;
        std::int64_t code;
    } cases[] = {
        {"65537 bytes", IpcBytes(XPCWireBudget::maximumRequestBytes + 1, 0), 0},
        {"major version 3", envelope(ProtocolVersion{.major = 3, .minor = 0}), 1},
        {"no property list", IpcBytes{'h', 'e', 'l', 'l', 'o'}, 2},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const auto error = rawCall(row.request).error;
        ASSERT_TRUE(error);
        EXPECT_EQ(error->domain, "AppAgentIPC.WireCodecError");
        EXPECT_EQ(error->code, row.code);
    }
    // Only the major number must match; the answer carries the agent's version and the request's identifier.
    const auto answered = rawCall(envelope(ProtocolVersion{.major = 4, .minor = 7}));
    ASSERT_TRUE(answered.bytes);
    const auto response = WireCodec{}.decodeResponse(*answered.bytes);
    EXPECT_EQ(response.version, (ProtocolVersion{.major = 4, .minor = 0}));
    EXPECT_EQ(response.requestID, requestID);
    EXPECT_TRUE(std::holds_alternative<AgentResponse::Health>(response.payload.value));
    const auto warnings = log_->named("agent.xpc_request_decode_failed");
    ASSERT_EQ(warnings.size(), 3u);
    for (const auto& warning : warnings) {
        EXPECT_EQ(warning.level, ThermalLogLevel::warning);
        EXPECT_EQ(warning.metadata, (EventMetadata{{"error_type", "orvella::WireCodecError"}}));
    }
    EXPECT_EQ(metrics_->passes(), 0u) << "none of them reached the runtime";
}

TEST_F(AgentXPCServiceTest, ARequestThatWaitsDoesNotHoldUpTheNextOneOnItsConnection) {
    makeRuntime();
    serve(options());
    metrics_->holdNext();
    auto dashboard = start(client().fetchDashboard(4));
    ASSERT_TRUE(eventually(
        "the dashboard's pass to be held", [&] { return metrics_->isHolding(); },
        [&] {
            driver_.io.restart();
            driver_.io.run_one_for(20ms);
        }));
    auto health = start(client().health());
    EXPECT_EQ(finish(std::move(health)).state, "starting") << "answered while the pass waits";
    EXPECT_NE(dashboard.wait_for(0s), std::future_status::ready);

    metrics_->release();
    EXPECT_EQ(finish(std::move(dashboard)).revision(), 1u);
}

TEST_F(AgentXPCServiceTest, APeerOfAnotherUserIsRefusedBeforeAnyIdentityCheck) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root for a peer of another user";
    }
    // A socket that another user can reach: the service's folder in the system's scope, below a folder open
    // to all. The agent runs as root here, so root is its own user.
    TemporaryFolder reachable{0755};
    environment_.set("ORVELLA_SYSTEM_RUNTIME_DIR", (reachable.path() / "run").string());
    const auto checker = std::make_shared<CountingChecker>();
    AgentServiceListenerOptions listening = options();
    listening.service = service(IpcServiceScope::privileged);
    listening.requirementChecker = checker;
    makeRuntime();
    serve(listening);

    const std::string path = listening.service.socketPath().string();
    const auto header = IpcMessageHeader{5, 1, IpcMessageKind::call}.encoded();
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) {
            ::_exit(2);
        }
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path.copy(address.sun_path, sizeof address.sun_path - 1);
        if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            ::_exit(3);
        }
        // The service may close the connection before the call is even written: that too is a refusal.
        const auto sent = [fd](const void* bytes, std::size_t size) {
            const auto written = ::send(fd, bytes, size, MSG_NOSIGNAL);
            if (written < 0 && (errno == EPIPE || errno == ECONNRESET)) {
                ::_exit(0);
            }
            return written == static_cast<ssize_t>(size);
        };
        if (!sent(header.data(), header.size()) || !sent("hello", 5)) {
            ::_exit(4);
        }
        // Closed unread: no reply, only the end of the connection.
        char byte = 0;
        const auto got = ::read(fd, &byte, 1);
        ::_exit(got == 0 || (got < 0 && errno == ECONNRESET) ? 0 : 5);
    }
    int status = 0;
    const auto ended = orvella::test::waitForChild(child);
    ASSERT_TRUE(ended) << "the child never ended";
    status = *ended;
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(checker->checks, 0) << "refused before the identity check";

    // The agent's own user goes on to the identity check and is served.
    EXPECT_EQ(run(client(listening.service).health()).state, "starting");
    EXPECT_EQ(checker->checks, 1);
}

TEST(AgentServicePeerPreCheckTest, AdmitsTheAgentsOwnUserOnly) {
    const auto check = agentServicePeerPreCheck(1000);
    const struct {
        uid_t user;
        IpcAdmission expected;
    } cases[] = {{1000, IpcAdmission::admit}, {0, IpcAdmission::refuse}, {1001, IpcAdmission::refuse}};
    for (const auto& row : cases) {
        EXPECT_EQ(check(IpcPeerCredentials{.processIdentifier = 42, .userIdentifier = row.user}),
                  row.expected)
            << row.user;
    }
}

} // namespace
} // namespace orvella::test
