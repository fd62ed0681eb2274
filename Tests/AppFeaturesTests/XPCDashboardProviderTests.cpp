// The provider over a real client of the agent on scripted connections: results come back unchanged on
// the GUI thread, failures are logged once by the class of their error, deletions once as done.
#include "DashboardSnapshotSamples.hpp"
#include "DashboardTestSupport.hpp"

#include <AppAgentContracts/AgentFailure.hpp>
#include <AppAgentIPC/AgentXPCError.hpp>
#include <AppAgentIPC/WireCodec.hpp>
#include <AppFeatures/AgentLink/XPCDashboardProvider.hpp>
#include <AppFeatures/Dashboard/DashboardViewModel.hpp>
#include <AppFeatures/Failures/ErrorTypeName.hpp>
#include <Platform/IPC/Testing/FakeIpcConnectionFactory.hpp>
#include <Platform/ServiceRegistry/SystemdServiceRegistry.hpp>
#include <QtCore/QThread>
#include <Support/BoundedWait.hpp>
#include <Support/QtApplication.hpp>
#include <ThermalLogging/Diagnostics/DiagnosticsArchiveBuilder.hpp>
#include <ThermalLogging/Testing/CapturingLogger.hpp>
#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>
#include <atomic>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <system_error>
#include <thread>

namespace orvella {
namespace {

using test::CapturingLogger;
using LoggedEvent = CapturingLogger::Entry;

// How the scripted agent answers a request: with a response, or not at all (the connection fails it).
using AgentScript = std::function<std::optional<AgentResponse>(const AgentRequest&)>;

// A real AgentXPCClient runs over a FakeIpcConnectionFactory. Each connection answers
// automatically by decoding the request, running the current script and encoding what it returns.
// The client works on `context_`, driven by `thread_`, while the provider hands results back to
// the Qt application's thread.
class XPCDashboardProviderTest : public ::testing::Test {
protected:
    XPCDashboardProviderTest() {
        // The application is made before anything else, so its thread exists as the GUI thread
        // that the completions are checked against.
        test::application();
        factory_.setConnectionSetup([this](FakeIpcConnection& connection) {
            // The automatic answer runs on the connection's side while the test body can swap the
            // script, so the script is copied under the mutex. It then runs unlocked, which lets a
            // script block, as the dropped-result test does, without stalling `answerWith`.
            connection.setAutomaticAnswer([this](const IpcBytes& request) {
                const auto envelope = WireCodec{}.decodeRequest(request);
                AgentScript script;
                {
                    std::lock_guard lock{scriptMutex_};
                    script = script_;
                }
                const auto response = script(envelope.payload);
                // A script that returns nullopt becomes a connection-level IpcError with no data.
                // The client reports this as an AgentXPCError of case remoteFailure rather than as
                // an AgentFailure.
                if (!response) {
                    return FakeIpcAnswer{.data = std::nullopt,
                                         .error = IpcError{"test.agent", 4099, "the agent went away"},
                                         .proxyError = std::nullopt};
                }
                // The response carries the request's own ID and the current protocol version, so
                // the client can match it to the call it answers.
                return FakeIpcAnswer{.data = WireCodec{}.encodeResponse(
                                         {ProtocolVersion::current, envelope.requestID, *response}),
                                     .error = std::nullopt,
                                     .proxyError = std::nullopt};
            });
        });
        // The work guard keeps `run()` from returning while the loop is idle between calls.
        // Resetting it in the destructor lets the loop stop once its remaining work is done.
        work_.emplace(context_.get_executor());
        thread_ = std::thread([this] { context_.run(); });
        client_ = AgentXPCClient::make(
            context_.get_executor(), factory_, WireCodec{},
            AgentXPCClientSettings{.service = *IpcServiceName::make("test.agent", IpcServiceScope::user)});
        // The provider shares the client, its executor and the capturing logger, so every test can
        // inspect exactly what the provider logged.
        provider_ = std::make_unique<XPCDashboardProvider>(client_, context_.get_executor(), logger_);
    }
    // Teardown order matters. The provider and client go first so that nothing new is queued, then
    // the work guard is released, and only then can `context_` run out of work and stop before the
    // thread is joined.
    ~XPCDashboardProviderTest() override {
        provider_.reset();
        client_.reset();
        work_.reset();
        // A call that never ended would keep the loop running: it is stopped after a guard.
        if (!test::eventually("the client's loop to finish its work",
                              [this] { return context_.stopped(); })) {
            ADD_FAILURE() << "the client's loop still had work";
            context_.stop();
        }
        thread_.join();
    }

    // Replaces the script for the following requests. The lock pairs with the copy made in the
    // automatic answer.
    void answerWith(AgentScript script) {
        std::lock_guard lock{scriptMutex_};
        script_ = std::move(script);
    }

    // Runs one call and waits for its completion, which must come on this (the GUI) thread.
    template <typename Value, typename Call> ProviderResult<Value> await(Call call) {
        std::optional<ProviderResult<Value>> result;
        call([&](ProviderResult<Value> delivered) {
            EXPECT_EQ(QThread::currentThread(), test::application().thread());
            result.emplace(std::move(delivered));
        });
        EXPECT_TRUE(test::processEventsUntil([&] { return result.has_value(); }));
        return std::move(result).value();
    }
    ProviderResult<DashboardSnapshot> fetch(std::int64_t limit) {
        return await<DashboardSnapshot>(
            [&](auto completion) { provider_->fetchDashboard(limit, std::move(completion)); });
    }

    // Rethrows the stored exception and returns it as `Error`. An exception of any other type
    // escapes this helper and fails the test as an unexpected exception.
    template <typename Error> static Error errorOf(const std::exception_ptr& error) {
        try {
            std::rethrow_exception(error);
        } catch (const Error& thrown) {
            return thrown;
        }
    }

    // The connections hold handlers on the context's strands: they go first.
    asio::io_context context_;
    FakeIpcConnectionFactory factory_;
    // The guard is optional so that the destructor can release it before waiting for the loop to
    // stop.
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work_;
    std::thread thread_;
    std::shared_ptr<AgentXPCClient> client_;
    std::shared_ptr<CapturingLogger> logger_ = std::make_shared<CapturingLogger>();
    std::unique_ptr<XPCDashboardProvider> provider_;
    std::mutex scriptMutex_;
    AgentScript script_;
};

// Builds the warning the provider is expected to log for a failed fetch, keyed only by the error's
// type name.
const LoggedEvent dashboardFailed(const char* type) {
    return {ThermalLogLevel::warning, "app.xpc_dashboard_failed", {{"error_type", type}}};
}

// The script records the history limit it receives, which shows that the provider forwards 600
// untouched and that a successful fetch logs nothing.
TEST_F(XPCDashboardProviderTest, ASnapshotComesBackUnchangedAndLogsNothing) {
    const auto snapshot = snapshot_samples::fullSnapshot(4, 2);
    std::int64_t askedLimit = -1;
    answerWith([&](const AgentRequest& request) -> std::optional<AgentResponse> {
        askedLimit = std::get<AgentRequest::Dashboard>(request.value).historyLimit;
        return AgentResponse::dashboard(snapshot);
    });
    const auto result = fetch(600);
    ASSERT_TRUE(std::holds_alternative<DashboardSnapshot>(result));
    EXPECT_EQ(std::get<DashboardSnapshot>(result), snapshot);
    EXPECT_EQ(askedLimit, 600);
    EXPECT_TRUE(logger_->entries().empty());
}

// An agent-side refusal arrives as an AgentFailure, and a transport failure as an AgentXPCError.
// Each of the three failed fetches adds exactly one warning, in call order.
TEST_F(XPCDashboardProviderTest, EveryFailingFetchLogsOneWarningAndPassesTheErrorOn) {
    answerWith([](const AgentRequest&) -> std::optional<AgentResponse> {
        return AgentResponse::failure(AgentFailure(AgentFailure::Code::unavailable, "No snapshot yet."));
    });
    const auto refused = fetch(4);
    ASSERT_TRUE(std::holds_alternative<std::exception_ptr>(refused));
    EXPECT_EQ(errorOf<AgentFailure>(std::get<std::exception_ptr>(refused)),
              AgentFailure(AgentFailure::Code::unavailable, "No snapshot yet."));

    // The agent unreachable: each poll fails with the transport error and logs once more.
    answerWith([](const AgentRequest&) { return std::optional<AgentResponse>{}; });
    // The second poll with the same failure shows that warnings are not deduplicated across calls.
    for (int poll = 0; poll < 2; ++poll) {
        const auto unreachable = fetch(4);
        ASSERT_TRUE(std::holds_alternative<std::exception_ptr>(unreachable));
        EXPECT_EQ(errorOf<AgentXPCError>(std::get<std::exception_ptr>(unreachable)).errorCase(),
                  AgentXPCError::Case::remoteFailure);
    }
    EXPECT_EQ(logger_->entries(), (std::vector<LoggedEvent>{dashboardFailed("AppAgentContracts.AgentFailure"),
                                                            dashboardFailed("AppAgentIPC.AgentXPCError"),
                                                            dashboardFailed("AppAgentIPC.AgentXPCError")}));
}

// A successful deletion yields std::monostate and logs one notice with no metadata. A dashboard
// response to a delete request fails the call as an AgentXPCError and adds only a warning, so the
// log grows from one entry to two.
TEST_F(XPCDashboardProviderTest, ADeletionLogsItsNoticeOnceAndAFailedOneOnlyItsWarning) {
    const auto deleteHistory = [&] {
        return await<std::monostate>(
            [&](auto completion) { provider_->deleteHistory(std::move(completion)); });
    };
    answerWith([](const AgentRequest& request) -> std::optional<AgentResponse> {
        EXPECT_TRUE(std::holds_alternative<AgentRequest::DeleteHistory>(request.value));
        return AgentResponse::historyDeleted();
    });
    EXPECT_TRUE(std::holds_alternative<std::monostate>(deleteHistory()));
    EXPECT_EQ(logger_->entries(),
              (std::vector<LoggedEvent>{{ThermalLogLevel::notice, "app.history_deleted", {}}}));

    // An answer of another kind fails the call.
    answerWith([](const AgentRequest&) -> std::optional<AgentResponse> {
        return AgentResponse::dashboard(snapshot_samples::fullSnapshot(0, 0));
    });
    EXPECT_TRUE(std::holds_alternative<std::exception_ptr>(deleteHistory()));
    EXPECT_EQ(logger_->entries().size(), 2u);
    EXPECT_EQ(logger_->entries().back(), (LoggedEvent{ThermalLogLevel::warning,
                                                      "app.xpc_delete_history_failed",
                                                      {{"error_type", "AppAgentIPC.AgentXPCError"}}}));
}

// A rejected intent is an ordinary CoolingIntentResult value, not an error, so it is neither
// thrown nor logged. Only an AgentFailure reply turns into an exception plus one warning.
TEST_F(XPCDashboardProviderTest, ARejectedIntentIsAResultAndAFailedOneIsLogged) {
    const auto intentID = snapshot_samples::numberedID(3);
    const auto submit = [&] {
        return await<CoolingIntentResult>([&](auto completion) {
            provider_->submitCoolingIntent(intentID, 41, CoolingIntent::stopCoolNow(), std::move(completion));
        });
    };
    const CoolingIntentResult rejected{intentID,
                                       CoolingIntentOutcome::rejected(CoolingIntentRejection::staleRevision),
                                       12, snapshot_samples::controlState()};
    // The script checks that the provider sends the intent ID, the expected revision 41 and the
    // intent exactly as submitted.
    answerWith([&](const AgentRequest& request) -> std::optional<AgentResponse> {
        const auto& sent = std::get<AgentRequest::SubmitIntent>(request.value);
        EXPECT_EQ(sent.intentID, intentID);
        EXPECT_EQ(sent.expectedRevision, 41u);
        EXPECT_EQ(sent.intent, CoolingIntent::stopCoolNow());
        return AgentResponse::intentResult(rejected);
    });
    const auto result = submit();
    ASSERT_TRUE(std::holds_alternative<CoolingIntentResult>(result));
    EXPECT_EQ(std::get<CoolingIntentResult>(result), rejected);
    EXPECT_TRUE(logger_->entries().empty());

    answerWith([](const AgentRequest&) -> std::optional<AgentResponse> {
        return AgentResponse::failure(AgentFailure(AgentFailure::Code::internalFailure, "store failed"));
    });
    EXPECT_TRUE(std::holds_alternative<std::exception_ptr>(submit()));
    EXPECT_EQ(logger_->entries(),
              (std::vector<LoggedEvent>{{ThermalLogLevel::warning,
                                         "app.xpc_cooling_intent_failed",
                                         {{"error_type", "AppAgentContracts.AgentFailure"}}}}));
}

// The script signals `asked` and then blocks until `release`, for at most `hangGuard`, so the
// provider can be destroyed while its call is still in flight.
TEST_F(XPCDashboardProviderTest, AResultDueAfterTheProviderIsGoneIsDropped) {
    std::promise<void> asked;
    std::promise<void> release;
    auto released = release.get_future().share();
    answerWith([&](const AgentRequest&) -> std::optional<AgentResponse> {
        asked.set_value();
        released.wait_for(test::hangGuard);
        return AgentResponse::dashboard(snapshot_samples::fullSnapshot(0, 0));
    });
    bool delivered = false;
    // The completion only sets `delivered`. The test passes only if it never runs after the
    // provider is gone.
    provider_->fetchDashboard(4, [&](ProviderResult<DashboardSnapshot>) { delivered = true; });
    ASSERT_TRUE(test::ready("the agent to be asked", asked.get_future()));
    provider_.reset();
    release.set_value();
    // The client's thread finishes the call; nothing reaches the GUI thread.
    std::atomic<bool> drained{false};
    // Once the posted marker runs on the client's context, the context has got past the work
    // queued before it. The final `processEvents` then flushes anything that was queued for the
    // GUI thread.
    asio::post(context_, [&] { drained = true; });
    ASSERT_TRUE(test::processEventsUntil([&] { return drained.load(); }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(delivered);
}

// The dashboard model over the agent link, against an agent that starts again between an intent's answer
// and the next poll: its preference revision begins at 0 once more, and it refuses intents that expect
// another. The model believes the restarted agent's next snapshot, so the next action is not refused as
// stale. The control case polls once before the restart.
TEST_F(XPCDashboardProviderTest, TheDashboardModelFollowsAnAgentThatStartedAgain) {
    // Both counters are atomic because the script runs on the connection's side while the test
    // body resets and reads them.
    std::atomic<std::uint64_t> preferenceRevision{4};
    std::atomic<std::uint64_t> fetches{0};
    answerWith([&](const AgentRequest& request) -> std::optional<AgentResponse> {
        if (std::holds_alternative<AgentRequest::Dashboard>(request.value)) {
            // Each fetch takes the next count and builds its snapshot from it, so successive
            // snapshots differ and the model publishes each one.
            const std::uint64_t fetch = ++fetches;
            return AgentResponse::dashboard(
                dashboard_testing::snapshotOf(fetch, {fetch}, preferenceRevision.load()));
        }
        const auto& sent = std::get<AgentRequest::SubmitIntent>(request.value);
        // An intent is refused as stale unless it expects the agent's current revision. An
        // accepted intent raises the revision by one.
        if (sent.expectedRevision != preferenceRevision) {
            return AgentResponse::intentResult(
                {sent.intentID, CoolingIntentOutcome::rejected(CoolingIntentRejection::staleRevision), 1,
                 dashboard_testing::controlStateAt(preferenceRevision)});
        }
        return AgentResponse::intentResult({sent.intentID, CoolingIntentOutcome::accepted(), 1,
                                            dashboard_testing::controlStateAt(++preferenceRevision)});
    });
    for (const bool pollBeforeRestart : {false, true}) {
        SCOPED_TRACE(pollBeforeRestart);
        // Each pass starts the agent at revision 4, but `fetches` is not reset, so snapshot
        // numbering continues across passes.
        preferenceRevision = 4;
        // The model gets its own provider over the shared client, and a manual sleeper so that no
        // real time passes between polls.
        DashboardViewModel model(
            std::make_unique<XPCDashboardProvider>(client_, context_.get_executor(), logger_),
            std::make_unique<dashboard_testing::ManualSleeper>(
                std::make_shared<dashboard_testing::ManualSleepClock>()));
        // Runs one model operation and pumps events until its Finished callback fires. The ASSERT
        // inside only returns from this lambda.
        const auto run = [](const std::function<void(DashboardViewModel::Finished)>& operation) {
            bool finished = false;
            operation([&finished] { finished = true; });
            ASSERT_TRUE(test::processEventsUntil([&finished] { return finished; }));
        };
        const auto poll = [&](DashboardViewModel::Finished finished) { model.refresh(std::move(finished)); };

        run(poll);
        run([&](auto finished) { model.beginCoolNow(CoolNowDuration::fiveMinutes, std::move(finished)); });
        // The cool-now intent expected revision 4 and was accepted, so the agent answered with
        // revision 5.
        EXPECT_EQ(model.coolingControlState(), dashboard_testing::controlStateAt(5));
        if (pollBeforeRestart) {
            run(poll);
        }
        // Simulates the agent restarting: its revision drops back to 0, below the 5 the model last
        // saw.
        preferenceRevision = 0;
        run(poll);
        // The model adopts revision 0 from the new snapshot even though it is lower than the
        // revision it held.
        EXPECT_EQ(model.coolingControlState(), dashboard_testing::controlStateAt(0));
        run([&](auto finished) { model.stopCoolNow(std::move(finished)); });
        EXPECT_EQ(model.coolingActionError(), std::nullopt);
        // The stop intent expected 0, was accepted, and raised the agent's revision to exactly 1.
        EXPECT_EQ(preferenceRevision.load(), 1u);
    }
}

// Project errors are named by module and class, a standard exception as "std.system_error", a
// thrown int as "int", and a null exception_ptr as "unknown".
TEST(ErrorTypeNameTest, NamesEveryClassStably) {
    EXPECT_EQ(errorTypeName(std::make_exception_ptr(AgentFailure(AgentFailure::Code::unavailable, "gone"))),
              "AppAgentContracts.AgentFailure");
    EXPECT_EQ(errorTypeName(std::make_exception_ptr(SystemdServiceError("no manager"))),
              "PlatformServiceRegistry.SystemdServiceError");
    EXPECT_EQ(errorTypeName(std::make_exception_ptr(DiagnosticsArchiveBuilderError::archiveWasNotCreated())),
              "ThermalLoggingDiagnostics.DiagnosticsArchiveBuilderError");
    EXPECT_EQ(errorTypeName(std::make_exception_ptr(WireCodecError::malformedPayload())),
              "AppAgentIPC.WireCodecError");
    EXPECT_EQ(
        errorTypeName(std::make_exception_ptr(std::system_error(std::make_error_code(std::errc::io_error)))),
        "std.system_error");
    EXPECT_EQ(errorTypeName(std::make_exception_ptr(AgentXPCError::emptyResponse())),
              "AppAgentIPC.AgentXPCError");
    EXPECT_EQ(errorTypeName(std::make_exception_ptr(7)), "int");
    EXPECT_EQ(errorTypeName(nullptr), "unknown");
}

} // namespace
} // namespace orvella
