// The app's client against a small agent served from this test program over a real socket.
#include "DashboardSnapshotSamples.hpp"
#include "WireTestSupport.hpp"

#include <AppAgentIPC/AgentXPCClient.hpp>
#include <AppAgentIPC/AgentXPCError.hpp>
#include <Platform/IPC/UnixSocketConnectionFactory.hpp>
#include <Support/ScopedEnvironment.hpp>
#include <Support/TemporaryFolder.hpp>
#include <asio/co_spawn.hpp>
#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/use_future.hpp>
#include <chrono>
#include <condition_variable>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <thread>
#include <variant>
#include <vector>

namespace orvella {
namespace {

using namespace wire_testing;
using namespace std::chrono_literals;

// What this test program's own identity note says; a requirement naming it admits the test agent.
const std::string ownRequirement = R"(identifier "tech.larkspan.orvella.app-agent-ipc-tests")";

// One request as the agent received it, with the reply still to be sent.
struct ReceivedRequest {
    // The decoded envelope keeps the request identifier, which replyWith copies into the response
    // so the client can match it to its call.
    WireEnvelope<AgentRequest> envelope;
    IpcReplyHandler reply;
};

// The agent's end: decodes every request and hands it to the test's answer, which may reply at once,
// later, or never. Records the connections it admitted.
class TestAgent final : public IpcPerforming, public IpcListenerDelegate {
public:
    using Answer = std::function<void(ReceivedRequest)>;

    // Guarded because perform runs on the context's threads, and a test may swap the answer
    // between calls, as the table of bad replies does once per row.
    void setAnswer(Answer answer) {
        std::lock_guard lock{mutex_};
        answer_ = std::move(answer);
    }

    // Records the request and copies the answer under the lock, then notifies and runs the answer
    // after releasing it. The answer can therefore hold the request, reply from another thread or
    // call setAnswer without deadlocking on mutex_. The copy also stays valid if setAnswer
    // replaces answer_ while it runs.
    void perform(IpcBytes request, IpcReplyHandler reply) override {
        ReceivedRequest received{WireCodec{}.decodeRequest(request), std::move(reply)};
        Answer answer;
        {
            std::lock_guard lock{mutex_};
            requests_.push_back(received.envelope);
            answer = answer_;
        }
        changed_.notify_all();
        answer(std::move(received));
    }

    // Accepts every connection. The exported object is an aliasing pointer that shares ownership
    // with self, so each connection keeps the agent alive, and self must already be set, as SetUp
    // does. The connection is recorded before activate so that connections() already counts it
    // when its first request arrives.
    bool shouldAcceptNewConnection(const std::shared_ptr<IpcConnection>& connection) override {
        connection->setExportedObject(std::shared_ptr<IpcPerforming>(shared_from(), this));
        {
            std::lock_guard lock{mutex_};
            connections_.push_back(connection);
        }
        connection->activate();
        return true;
    }

    std::vector<WireEnvelope<AgentRequest>> requests() const {
        std::lock_guard lock{mutex_};
        return requests_;
    }
    std::vector<std::shared_ptr<IpcConnection>> connections() const {
        std::lock_guard lock{mutex_};
        return connections_;
    }
    // Waits for the n-th request; false after a generous guard against a hang.
    bool waitForRequests(std::size_t count) {
        std::unique_lock lock{mutex_};
        return changed_.wait_for(lock, 20s, [&] { return requests_.size() >= count; });
    }

    // The connections hold the agent as their exported object: let go of them to end the cycle.
    void forgetConnections() {
        std::lock_guard lock{mutex_};
        connections_.clear();
    }

    // Owning pointer to this agent, set in SetUp and reset last in TearDown. Every pointer handed
    // to a listener or connection shares ownership with it.
    std::shared_ptr<TestAgent> self;

private:
    std::shared_ptr<TestAgent> shared_from() const { return self; }

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    // The default answer ignores the request and sends no reply.
    Answer answer_ = [](ReceivedRequest) {};
    std::vector<WireEnvelope<AgentRequest>> requests_;
    std::vector<std::shared_ptr<IpcConnection>> connections_;
};

// Echoes the request identifier with the current protocol version and no transport error, which is
// the reply shape the client accepts.
void replyWith(const ReceivedRequest& request, AgentResponse response) {
    request.reply(WireCodec{}.encodeResponse(
                      {ProtocolVersion::current, request.envelope.requestID, std::move(response)}),
                  std::nullopt);
}

// The answer of a well-behaved agent to every kind of request.
void answerNormally(const ReceivedRequest& request) {
    // Chooses the reply by payload type at compile time. A dashboard limit of 3 gives 3 history
    // entries, and 600 gives 600 % 4 = 0. Health always reports revision 77. The last branch, a
    // cooling intent, is rejected as stale with expectedRevision + 1, so 41 becomes 42.
    std::visit(
        [&](const auto& payload) {
            using Kind = std::decay_t<decltype(payload)>;
            if constexpr (std::is_same_v<Kind, AgentRequest::Dashboard>) {
                replyWith(request, AgentResponse::dashboard(snapshot_samples::fullSnapshot(
                                       static_cast<std::size_t>(payload.historyLimit % 4), 2)));
            } else if constexpr (std::is_same_v<Kind, AgentRequest::Health>) {
                replyWith(request,
                          AgentResponse::health(AgentHealth{ProtocolVersion::current, "healthy", 77}));
            } else if constexpr (std::is_same_v<Kind, AgentRequest::DeleteHistory>) {
                replyWith(request, AgentResponse::historyDeleted());
            } else {
                replyWith(request, AgentResponse::intentResult(CoolingIntentResult{
                                       payload.intentID,
                                       CoolingIntentOutcome::rejected(CoolingIntentRejection::staleRevision),
                                       payload.expectedRevision + 1, snapshot_samples::controlState()}));
            }
        },
        request.envelope.payload.value);
}

// Runs a real listener and client in one process over the Unix socket factory, with three threads
// sharing one io_context. Calls, replies and connection events can therefore run concurrently with
// the test thread.
class AgentXPCClientTest : public ::testing::Test {
protected:
    // self is set before any connection can be accepted. The work guard is placed before the
    // threads start, so run() does not return at once on a context that still has no work.
    void SetUp() override {
        environment_.set("ORVELLA_RUNTIME_DIR", folder_.path().string());
        agent_->self = agent_;
        agent_->setAnswer(answerNormally);
        work_.emplace(context_.get_executor());
        for (int i = 0; i < 3; ++i) {
            threads_.emplace_back([this] { context_.run(); });
        }
    }

    // Teardown runs in a fixed order. The client goes first. Then the listener and each accepted
    // connection are invalidated, and the recorded connections are forgotten to end their cycle
    // with the agent. Held replies are released while the threads still run. Only then is the
    // context stopped and the threads joined. self is reset last, so agent_ can be freed with the
    // fixture.
    void TearDown() override {
        client_.reset();
        if (listener_) {
            listener_->invalidate();
        }
        for (const auto& connection : agent_->connections()) {
            connection->invalidate();
        }
        agent_->forgetConnections();
        {
            std::lock_guard lock{heldMutex_};
            held_.clear();
        }
        work_.reset();
        context_.stop();
        for (auto& thread : threads_) {
            thread.join();
        }
        agent_->self.reset();
    }

    // Keeps every request without replying: its reply handler stays alive, unanswered.
    void hold(ReceivedRequest request) {
        std::lock_guard lock{heldMutex_};
        held_.push_back(std::move(request));
    }

    // The delegate pointer shares ownership with agent_. Each test calls this before its first
    // call except the last one, whose first call finds no listener.
    void serve() {
        listener_ = factory_.makeListener(service_, {});
        listener_->setDelegate(std::shared_ptr<IpcListenerDelegate>(agent_, agent_.get()));
        listener_->activate();
    }

    // Makes the client once per fixture. The requirement only counts on that first call, so a test
    // resets client_ before asking for a different one.
    AgentXPCClient& client(std::string requirement = ownRequirement) {
        if (!client_) {
            client_ = AgentXPCClient::make(
                context_.get_executor(), factory_, WireCodec{},
                AgentXPCClientSettings{.service = service_, .peerRequirement = requirement});
        }
        return *client_;
    }

    // Results pass back through an optional: Asio hands a spawned coroutine's result over only for
    // default-constructible types.
    template <class T> using Carried = std::conditional_t<std::is_void_v<T>, bool, std::optional<T>>;

    // For a void operation this yields true, so the future always carries a value.
    template <class T> static asio::awaitable<Carried<T>> carried(asio::awaitable<T> operation) {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(operation);
            co_return true;
        } else {
            co_return co_await std::move(operation);
        }
    }

    // use_future makes an exception thrown inside the coroutine surface from future.get() on the
    // test thread.
    template <class T> std::future<Carried<T>> start(asio::awaitable<T> operation) {
        return asio::co_spawn(context_, carried(std::move(operation)), asio::use_future);
    }

    // The result of a call, with a guard against a hang (not a timing).
    template <class C> auto finish(std::future<C> future) {
        if (future.wait_for(20s) != std::future_status::ready) {
            ADD_FAILURE() << "the call never completed";
            throw std::runtime_error("hung call");
        }
        if constexpr (std::is_same_v<C, bool>) {
            future.get();
        } else {
            return std::move(*future.get());
        }
    }
    template <class T> T run(asio::awaitable<T> operation) { return finish(start(std::move(operation))); }

    // The error a call threw, as the type it was thrown with.
    template <class Error, class T> std::optional<Error> failure(asio::awaitable<T> operation) {
        try {
            run(std::move(operation));
        } catch (const Error& error) {
            return error;
        }
        return std::nullopt;
    }

    test::TemporaryFolder folder_;
    test::ScopedEnvironment environment_;
    asio::io_context context_;
    UnixSocketConnectionFactory factory_{context_};
    IpcServiceName service_ = *IpcServiceName::make("test.agent", IpcServiceScope::user);
    std::shared_ptr<TestAgent> agent_ = std::make_shared<TestAgent>();
    std::shared_ptr<IpcListener> listener_;
    // Kept so client() can reuse one client across calls, which is how the tests count
    // connections.
    std::shared_ptr<AgentXPCClient> client_;

private:
    // held_ keeps reply handlers alive without answering them. It is guarded because hold runs on
    // the context's threads.
    std::mutex heldMutex_;
    std::vector<ReceivedRequest> held_;
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work_;
    std::vector<std::thread> threads_;
};

// Limits travel as the client sends them: -5 arrives as 0 and 10000 as 600, so both return no
// history. The intent sent with revision 41 comes back with 42.
TEST_F(AgentXPCClientTest, TypedCallsSendOneEnvelopeEachAndReturnTheirValues) {
    serve();
    EXPECT_EQ(run(client().fetchDashboard(-5)).history().size(), 0u);
    EXPECT_EQ(run(client().fetchDashboard(10000)).history().size(), 0u); // 600 % 4
    EXPECT_EQ(run(client().fetchDashboard(3)).history().size(), 3u);
    EXPECT_EQ(run(client().health()), (AgentHealth{ProtocolVersion::current, "healthy", 77}));
    run(client().deleteHistory());
    const auto result = run(client().submitCoolingIntent(intentID, 41, CoolingIntent::stopCoolNow()));
    EXPECT_EQ(result.intentID, intentID);
    EXPECT_EQ(result.dashboardRevision, 42u);
    EXPECT_EQ(result.outcome, CoolingIntentOutcome::rejected(CoolingIntentRejection::staleRevision));

    const auto requests = agent_->requests();
    ASSERT_EQ(requests.size(), 6u);
    EXPECT_EQ(requests[0].payload, AgentRequest::dashboard(0));
    EXPECT_EQ(requests[1].payload, AgentRequest::dashboard(600));
    EXPECT_EQ(requests[2].payload, AgentRequest::dashboard(3));
    EXPECT_EQ(requests[3].payload, AgentRequest::health());
    EXPECT_EQ(requests[4].payload, AgentRequest::deleteHistory());
    EXPECT_EQ(requests[5].payload, AgentRequest::submitIntent(intentID, 41, CoolingIntent::stopCoolNow()));
    // Every pair of requests is compared, so no two calls share an identifier.
    for (std::size_t i = 0; i < requests.size(); ++i) {
        EXPECT_EQ(requests[i].version, ProtocolVersion::current);
        for (std::size_t j = 0; j < i; ++j) {
            EXPECT_NE(requests[i].requestID, requests[j].requestID);
        }
    }
    // One connection, made on first use, served every call.
    EXPECT_EQ(agent_->connections().size(), 1u);
}

// Each wait makes the arrival order dashboard, health, intent. The third arrival then answers all
// three in reverse.
TEST_F(AgentXPCClientTest, RepliesOutOfOrderReachTheirOwnCalls) {
    // Owned by the answer itself: the agent's thread may still be leaving it when the last reply has
    // ended the test.
    struct Held {
        std::mutex mutex;
        std::vector<ReceivedRequest> requests;
    };
    // All three replies are sent under held->mutex from the thread that delivered the third
    // request.
    agent_->setAnswer([held = std::make_shared<Held>()](ReceivedRequest request) {
        std::lock_guard lock{held->mutex};
        held->requests.push_back(std::move(request));
        if (held->requests.size() == 3) {
            for (auto it = held->requests.rbegin(); it != held->requests.rend(); ++it) {
                answerNormally(*it);
            }
        }
    });
    serve();
    auto dashboard = start(client().fetchDashboard(2));
    ASSERT_TRUE(agent_->waitForRequests(1));
    auto health = start(client().health());
    ASSERT_TRUE(agent_->waitForRequests(2));
    auto intent = start(client().submitCoolingIntent(intentID, 9, CoolingIntent::returnToAppleSystem()));
    // The intent was sent with revision 9, so the rejection reports 10.
    EXPECT_EQ(finish(std::move(intent)).dashboardRevision, 10u);
    EXPECT_EQ(finish(std::move(health)).latestRevision, 77u);
    EXPECT_EQ(finish(std::move(dashboard)).history().size(), 2u);
    EXPECT_EQ(agent_->connections().size(), 1u);
}

// Each row sends one malformed or mismatched reply to a health call. The variant names the error
// type the call must throw, and the visit below uses that type for failure<Error>.
TEST_F(AgentXPCClientTest, RepliesThatDoNotAnswerTheCallFailItAndKeepTheConnection) {
    using Expected = std::variant<AgentXPCError, WireCodecError, AgentFailure>;
    struct Row {
        const char* name;
        std::function<void(const ReceivedRequest&)> answer;
        Expected expected;
    };
    const auto envelopeFor = [](const ReceivedRequest& request, AgentResponse response) {
        return WireEnvelope<AgentResponse>{ProtocolVersion::current, request.envelope.requestID,
                                           std::move(response)};
    };
    const std::vector<Row> rows{
        {"another request identifier",
         [](const ReceivedRequest& request) {
             // Uses intentID as the request identifier instead of the one from the received
             // envelope, so the reply belongs to no pending call.
             request.reply(
                 WireCodec{}.encodeResponse({ProtocolVersion::current, intentID,
                                             AgentResponse::health(AgentHealth{{4, 0}, "healthy", 1})}),
                 std::nullopt);
         },
         AgentXPCError::unexpectedResponse()},
        {"another kind",
         [](const ReceivedRequest& request) { replyWith(request, AgentResponse::historyDeleted()); },
         AgentXPCError::unexpectedResponse()},
        {"a failure",
         [](const ReceivedRequest& request) {
             replyWith(request, AgentResponse::failure(AgentFailure(AgentFailure::Code::unavailable,
                                                                    "Cooling state is not available yet")));
         },
         AgentFailure(AgentFailure::Code::unavailable, "Cooling state is not available yet")},
        {"an error from the agent",
         [](const ReceivedRequest& request) {
             request.reply(std::nullopt,
                           IpcError{"AppAgentIPC.WireCodecError", 2, "The request is malformed."});
         },
         AgentXPCError::remoteFailure("The request is malformed.")},
        // The socket carries no reply without bytes: an empty one arrives, which is no envelope.
        {"neither bytes nor error",
         [](const ReceivedRequest& request) { request.reply(std::nullopt, std::nullopt); },
         WireCodecError::malformedPayload()},
        {"undecodable bytes",
         [](const ReceivedRequest& request) {
             request.reply(IpcBytes{'n', 'o'}, std::nullopt);
         },
         WireCodecError::malformedPayload()},
        {"another major version",
         [envelopeFor](const ReceivedRequest& request) {
             auto envelope = envelopeFor(request, AgentResponse::health(AgentHealth{{5, 0}, "healthy", 1}));
             envelope.version = {5, 0};
             request.reply(WireCodec{}.encodeResponse(envelope), std::nullopt);
         },
         WireCodecError::incompatibleProtocol()},
        {"one byte over the budget",
         [](const ReceivedRequest& request) { request.reply(IpcBytes(4194305, 0), std::nullopt); },
         WireCodecError::oversizedPayload(4194305, 4194304)},
    };
    serve();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Captures row by reference. This is valid because rows outlives every call, and the
        // answer is replaced at the end before rows is destroyed.
        agent_->setAnswer([&row](ReceivedRequest request) { row.answer(request); });
        std::visit(
            [&](const auto& expected) {
                using Error = std::decay_t<decltype(expected)>;
                // An error of the wrong type escapes failure<Error>. Catching it here reports it
                // and lets the remaining rows run.
                try {
                    EXPECT_EQ(failure<Error>(client().health()), expected);
                } catch (const std::exception& other) {
                    ADD_FAILURE() << "failed otherwise: " << other.what();
                }
            },
            row.expected);
    }
    agent_->setAnswer(answerNormally);
    EXPECT_EQ(run(client().health()).state, "healthy");
    // None of the rows closed the connection: all eight failures and the final call used the first
    // one.
    EXPECT_EQ(agent_->connections().size(), 1u);
}

TEST_F(AgentXPCClientTest, AnInterruptedConnectionIsDroppedAndTheNextCallReconnects) {
    // The request is held, so the call is still pending when its connection is invalidated.
    agent_->setAnswer([this](ReceivedRequest request) { hold(std::move(request)); });
    serve();
    auto waiting = start(client().health());
    ASSERT_TRUE(agent_->waitForRequests(1));
    // The agent goes away while the call waits, as when it restarts.
    agent_->connections().front()->invalidate();
    try {
        finish(std::move(waiting));
        ADD_FAILURE() << "the interrupted call succeeded";
    } catch (const AgentXPCError& error) {
        EXPECT_EQ(error, AgentXPCError::remoteFailure("The connection was interrupted"));
    }
    agent_->setAnswer(answerNormally);
    EXPECT_EQ(run(client().health()).latestRevision, 77u);
    // The dropped connection was not reused: the next call opened a second one.
    EXPECT_EQ(agent_->connections().size(), 2u);
}

// The test agent records every request it decodes, so an empty record shows that none of the
// refused clients sent one.
TEST_F(AgentXPCClientTest, APeerThatFailsTheRequirementIsNeverSentARequest) {
    serve();
    // The transport reports the refusal itself, or, when the refusal came before the call was queued,
    // the connection it invalidated; either way the call fails as a remote failure.
    const auto expectRefused = [](const std::optional<AgentXPCError>& error) {
        ASSERT_TRUE(error);
        EXPECT_EQ(error->errorCase(), AgentXPCError::Case::remoteFailure);
        EXPECT_TRUE(error->remoteDescription() == "The peer does not meet the connection's requirement" ||
                    error->remoteDescription() == "The connection was invalidated")
            << error->remoteDescription();
    };
    // This program is not the agent.
    expectRefused(failure<AgentXPCError>(client(R"(identifier "tech.larkspan.orvella.agent")").health()));
    // The existing client keeps its first requirement, so this call is refused as well.
    expectRefused(failure<AgentXPCError>(client().fetchDashboard(5)));
    // Outside a bundle this program's own requirement on the agent fails closed.
    client_.reset();
    // As the configuration tests show, outside a bundle this requirement carries the
    // MISSING-BUILD-CONFIG marker.
    expectRefused(failure<AgentXPCError>(
        client(AppAgentServiceConfiguration::agentSigningRequirement()).deleteHistory()));
    EXPECT_TRUE(agent_->requests().empty());
    // The link still works for a peer that meets the requirement.
    client_.reset();
    EXPECT_EQ(run(client().health()).latestRevision, 77u);
}

TEST_F(AgentXPCClientTest, AnAgentThatNeverAnswersHoldsItsCallUntilTheConnectionCloses) {
    // Only dashboard requests are held, so health calls on the same connection still get answers.
    agent_->setAnswer([this](ReceivedRequest request) {
        if (std::holds_alternative<AgentRequest::Health>(request.envelope.payload.value)) {
            answerNormally(request);
        } else {
            hold(std::move(request));
        }
    });
    serve();
    auto waiting = start(client().fetchDashboard(10));
    ASSERT_TRUE(agent_->waitForRequests(1));
    // Other calls go on around it on the same connection.
    EXPECT_EQ(run(client().health()).latestRevision, 77u);
    // A zero wait only checks, without blocking, that the held call has not completed.
    EXPECT_EQ(waiting.wait_for(0s), std::future_status::timeout);
    // There is no time-out: only closing the connection ends the wait.
    run(client().invalidate());
    try {
        finish(std::move(waiting));
        ADD_FAILURE() << "the unanswered call succeeded";
    } catch (const AgentXPCError& error) {
        EXPECT_EQ(error, AgentXPCError::remoteFailure("The connection was invalidated"));
    }
    EXPECT_EQ(run(client().health()).latestRevision, 77u);
    // The invalidated connection was replaced by a new one for the last call.
    EXPECT_EQ(agent_->connections().size(), 2u);
}

// serve has not been called, so the first call finds no listener. The same client then succeeds
// once the agent is serving.
TEST_F(AgentXPCClientTest, WithoutAnAgentTheCallFailsAndTheNextOneConnectsAfresh) {
    // The transport reports the missing service, or the connection that failure closed when it came
    // before the call was queued.
    const auto error = failure<AgentXPCError>(client().health());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->errorCase(), AgentXPCError::Case::remoteFailure);
    EXPECT_TRUE(error->remoteDescription() == "The service is not available" ||
                error->remoteDescription() == "The connection was invalidated")
        << error->remoteDescription();
    serve();
    EXPECT_EQ(run(client().health()).state, "healthy");
}

} // namespace
} // namespace orvella
