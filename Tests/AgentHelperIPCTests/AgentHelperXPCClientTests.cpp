/*
 * Tests the agent's client for the helper. Requests share one connection made through a connection
 * factory, each awaits its own reply, and failures, time-outs and reconnects decide whether that
 * connection is kept or replaced. Most tests use a fake factory and a manual time-out scheduler on
 * one io_context that is only polled, so replies, delivery errors and time-outs arrive in exactly
 * the order a test chooses. Each request runs in a detached coroutine whose outcome is captured.
 * The last tests drive the client over Unix sockets against a server or bare listener in a
 * temporary runtime folder.
 */
#include "AgentHelperLinkTestSupport.hpp"

#include <AgentHelperIPC/AgentHelperXPCProtocol.hpp>
#include <AgentHelperIPC/Client/AgentHelperXPCClient.hpp>
#include <AgentHelperIPC/Server/AgentHelperXPCServer.hpp>
#include <Platform/IPC/Testing/FakeIpcConnectionFactory.hpp>
#include <Platform/IPC/UnixSocketConnectionFactory.hpp>
#include <Support/BoundedWait.hpp>
#include <Support/ScopedEnvironment.hpp>
#include <Support/TemporaryFolder.hpp>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>
#include <asio/strand.hpp>
#include <future>
#include <gtest/gtest.h>
#include <limits>
#include <thread>

namespace orvella {
namespace {

using namespace orvella::test;
using Error = HelperControlClientError;

// Runs scheduled work only when the test says, so every race between reply, error and time-out can be
// played in any order.
class ManualTimeoutScheduler final : public AgentHelperTimeoutScheduling {
public:
    // One scheduled piece of work. It is held by shared_ptr, so the cancel function returned from
    // schedule can still mark it after the vector has grown.
    struct Entry {
        std::chrono::nanoseconds delay;
        std::function<void()> work;
        bool cancelled = false;
    };

    // Records the work instead of running it. Entries are indexed in scheduling order, and fire
    // uses that index. The returned function only sets cancelled, so a forced fire can still run
    // the work afterwards.
    std::function<void()> schedule(std::chrono::nanoseconds delay, std::function<void()> work) override {
        entries.push_back(std::make_shared<Entry>(Entry{delay, std::move(work)}));
        return [entry = entries.back()] { entry->cancelled = true; };
    }
    // Runs the work unless it was cancelled; with force, also then (it was already running).
    void fire(std::size_t index, bool force = false) {
        // at throws for an index that was never scheduled, which fails the test instead of reading
        // past the vector.
        if (force || !entries.at(index)->cancelled) {
            entries.at(index)->work();
        }
    }

    std::vector<std::shared_ptr<Entry>> entries;
};

// What a request of the client ended with, and how often its caller was resumed.
template <class T> struct Outcome {
    std::optional<T> value;
    std::optional<Error> error;
    // Counted after the value or error is stored. Tests expect exactly 1, so a caller resumed
    // twice shows up here.
    int completions = 0;
};

// Awaits the operation and stores either its value or its client error. An exception of another
// type leaves the coroutine before completions is incremented.
template <class T>
asio::awaitable<void> capture(asio::awaitable<T> operation, std::shared_ptr<Outcome<T>> outcome) {
    try {
        outcome->value = co_await std::move(operation);
    } catch (const Error& error) {
        outcome->error = error;
    }
    ++outcome->completions;
}

// The client is built in a member initializer from factory and scheduler, so those members must
// stay declared before it.
class ClientTest : public ::testing::Test {
public:
    asio::io_context context;
    std::shared_ptr<FakeIpcConnectionFactory> factory = std::make_shared<FakeIpcConnectionFactory>();
    std::shared_ptr<ManualTimeoutScheduler> scheduler = std::make_shared<ManualTimeoutScheduler>();
    // One million nanoseconds. The manual scheduler never runs work by itself, so this value only
    // sets the recorded delay.
    std::shared_ptr<AgentHelperXPCClient> client = makeClient(1'000'000);
    AgentHelperWireCodec codec;

    std::shared_ptr<AgentHelperXPCClient> makeClient(std::uint64_t timeout) {
        return std::make_shared<AgentHelperXPCClient>(
            context.get_executor(), factory,
            AgentHelperXPCClientOptions{.timeoutNanoseconds = timeout, .timeoutScheduler = scheduler});
    }

    // Spawns the operation and polls once. By the time this returns, the request has been sent or
    // has already failed, and later settles fill in the outcome.
    template <class T> std::shared_ptr<Outcome<T>> start(asio::awaitable<T> operation) {
        auto outcome = std::make_shared<Outcome<T>>();
        asio::co_spawn(context, capture(std::move(operation), outcome), asio::detached);
        settle();
        return outcome;
    }
    std::shared_ptr<Outcome<SessionAcquisitionResult>> startAcquire() {
        return start(client->acquireSession(acquireRequest()));
    }
    void reconnect() {
        asio::co_spawn(context, client->reconnect(), asio::detached);
        settle();
    }
    // restart is needed because poll leaves the context stopped once it runs out of ready work.
    // poll never blocks and runs only ready handlers, so nothing happens that the test did not
    // provoke.
    void settle() {
        context.restart();
        context.poll();
    }
    // Fails whatever still waits, as closing its connection would, so that no request outlives the test.
    void finishAll() {
        for (const auto& connection : factory->connections()) {
            connection->invalidate();
        }
        settle();
    }
    void TearDown() override { finishAll(); }
    // A new client with its own connections and time-outs.
    void freshClient(std::uint64_t timeout = 1'000'000) {
        // The old connections are failed first, so requests of the previous client complete before
        // its factory and scheduler are replaced.
        finishAll();
        factory = std::make_shared<FakeIpcConnectionFactory>();
        scheduler = std::make_shared<ManualTimeoutScheduler>();
        client = makeClient(timeout);
    }

    std::shared_ptr<FakeIpcConnection> connection(std::size_t index) {
        return factory->connections().at(index);
    }
    std::size_t connectionCount() { return factory->connections().size(); }
    // A response frame that answers the given call of the connection.
    IpcBytes answer(FakeIpcConnection& connection, std::size_t call, const AgentHelperWireResponse& response,
                    std::optional<UUID> requestID = std::nullopt) {
        // Decodes the recorded request to reuse its request ID. A caller can pass another ID to
        // build a reply that belongs to no waiting request.
        const auto request = codec.decodeRequest(connection.request(call));
        return codec.encodeResponse(response, requestID.value_or(request.requestID),
                                    AgentHelperProtocolVersion::current);
    }
    IpcBytes granted(FakeIpcConnection& connection, std::size_t call) {
        return answer(connection, call, AgentHelperWireResponse::acquisition(grant()));
    }
    static SessionAcquisitionResult grant() {
        // A function-local static, so every call in the run carries the same session ID and an
        // outcome can be compared with a second call.
        static const auto session = SessionID{UUID::random()};
        return SessionAcquisitionResult::acquired(SessionGrant{session, sampleLease});
    }
};

TEST_F(ClientTest, RequestsShareOneConnectionToTheHelperAndEachGetsItsOwnReply) {
    // Both requests start before any reply. They must share one connection, which then holds two
    // calls.
    auto first = startAcquire();
    auto second = start(client->health());
    ASSERT_EQ(connectionCount(), 1u);
    auto& link = *connection(0);
    EXPECT_EQ(link.service(), agentHelperServiceName());
    EXPECT_EQ(link.options(), agentHelperConnectionOptions);
    EXPECT_EQ(link.activationCount(), 1u);
    EXPECT_TRUE(link.peerRequirement());
    ASSERT_EQ(link.callCount(), 2u);
    EXPECT_EQ(codec.decodeRequest(link.request(1)).payload, AgentHelperWireRequest::health());

    // The second call is answered first, so the test shows that replies are matched by request and
    // not by order.
    link.reply(1, answer(link, 1, AgentHelperWireResponse::health(sampleHealth)), std::nullopt);
    link.reply(0, granted(link, 0), std::nullopt);
    settle();
    EXPECT_EQ(first->value, grant());
    EXPECT_EQ(second->value, sampleHealth);
    EXPECT_EQ(connectionCount(), 1u);
}

// Reply, delivery error and time-out race: whichever comes first decides and the caller is resumed once.
// A delivery error or a time-out that ran drops the connection; a reply never does.
TEST_F(ClientTest, EachRequestCompletesExactlyOnceWhicheverEventComesFirst) {
    // lateTimeout forces the scheduled work to run even after it was cancelled, like a time-out
    // already in progress when the reply arrived.
    enum Event { reply, deliveryError, timeout, lateTimeout };
    struct Case {
        std::vector<Event> events;
        std::optional<Error> expected; // none: the grant
        bool connectionDropped;
    };
    const std::vector<Case> cases{
        {{reply, timeout}, std::nullopt, false},
        // The time-out was already running when the reply cancelled it.
        {{reply, lateTimeout}, std::nullopt, true},
        {{timeout, reply}, Error::requestTimedOut, true},
        {{timeout, deliveryError}, Error::requestTimedOut, true},
        {{deliveryError, timeout}, Error::connectionInvalidated, true},
        {{deliveryError, lateTimeout}, Error::connectionInvalidated, true},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& c = cases[i];
        freshClient();
        auto outcome = startAcquire();
        auto& link = *connection(0);
        // The events run in the listed order with a settle after each one, so every later event
        // arrives after the first has already completed the request.
        for (const auto event : c.events) {
            switch (event) {
            case reply:
                link.reply(0, granted(link, 0), std::nullopt);
                break;
            case deliveryError:
                link.failCall(0, makeIpcError(IpcErrorCode::connectionInterrupted));
                break;
            case timeout:
                scheduler->fire(0);
                break;
            case lateTimeout:
                scheduler->fire(0, true);
                break;
            }
            settle();
        }
        EXPECT_EQ(outcome->completions, 1);
        EXPECT_EQ(outcome->error, c.expected);
        if (!c.expected) {
            EXPECT_EQ(outcome->value, grant());
        }
        // Whatever completed the request first cancelled its time-out.
        EXPECT_TRUE(scheduler->entries.at(0)->cancelled);
        // A second acquisition shows whether the first connection survived: a new connection is
        // made only if the old one was dropped.
        startAcquire();
        EXPECT_EQ(connectionCount(), c.connectionDropped ? 2u : 1u);
    }
}

// A failure that drops the connection, met on the caller's io_context, may resume the caller at once; the
// request it then makes goes over a new connection, not the one that just failed.
TEST_F(ClientTest, ACallerThatRetriesAtOnceAfterAFailureUsesANewConnection) {
    const std::vector<std::pair<const char*, std::function<void(ClientTest&)>>> failures{
        {"delivery error",
         [](ClientTest& test) {
             test.connection(0)->failCall(0, makeIpcError(IpcErrorCode::connectionInterrupted));
         }},
        {"time-out", [](ClientTest& test) { test.scheduler->fire(0); }},
    };
    for (const auto& [name, fail] : failures) {
        SCOPED_TRACE(name);
        freshClient();
        auto retried = std::make_shared<Outcome<AgentHelperHealthSnapshot>>();
        // Within one coroutine, the caller retries as soon as its first health call throws, so the
        // retry is made while the failure is still being handled.
        asio::co_spawn(
            context,
            [client = client, retried]() -> asio::awaitable<void> {
                try {
                    co_await client->health();
                } catch (const Error&) {
                }
                co_await capture(client->health(), retried);
            },
            asio::detached);
        settle();
        ASSERT_EQ(connectionCount(), 1u);
        // The failure is posted so that it runs as a handler on the caller's own io_context.
        asio::post(context, [this, fail = fail] { fail(*this); });
        settle();
        ASSERT_EQ(connectionCount(), 2u);
        // The failed connection took only the first call. The retry is the first and only call on
        // the new connection.
        EXPECT_EQ(connection(0)->callCount(), 1u);
        auto& fresh = *connection(1);
        ASSERT_EQ(fresh.callCount(), 1u);
        fresh.reply(0, answer(fresh, 0, AgentHelperWireResponse::health(sampleHealth)), std::nullopt);
        settle();
        EXPECT_EQ(retried->value, sampleHealth);
    }
}

TEST_F(ClientTest, TimeOutIsAtLeastOneNanosecondAndAtMostTheLargestSignedValue) {
    // A configured 0 becomes 1 nanosecond, and the unsigned maximum is clamped to the signed
    // maximum. Other values pass through unchanged, so the default gives 55,400,000,000 ns.
    const std::vector<std::pair<std::uint64_t, std::int64_t>> cases{
        {0, 1},
        {1, 1},
        {AgentHelperXPCClient::defaultTimeoutNanoseconds, 55'400'000'000},
        {std::numeric_limits<std::uint64_t>::max(), std::numeric_limits<std::int64_t>::max()},
    };
    for (const auto& [configured, waited] : cases) {
        SCOPED_TRACE(configured);
        freshClient(configured);
        startAcquire();
        ASSERT_EQ(scheduler->entries.size(), 1u);
        EXPECT_EQ(scheduler->entries[0]->delay.count(), waited);
    }
}

// How each way a request can fail reaches the caller, and whether the connection survives it.
TEST_F(ClientTest, EveryFailureIsMappedToItsClientError) {
    // Builds an error in the helper's transport error domain with the given code.
    const auto transport = [](std::int64_t code) {
        return IpcError{std::string(AgentHelperTransportErrorCode::errorDomain), code, "from the helper"};
    };
    using Answer = std::function<void(ClientTest&, FakeIpcConnection&)>;
    // Replies with the given error and, when withData is set, with a valid grant frame as well. In
    // that case the error wins, as the row for code 7 shows.
    const auto replyWith = [](std::optional<IpcError> error, bool withData = false) -> Answer {
        return [error, withData](ClientTest& test, FakeIpcConnection& link) {
            link.reply(0, withData ? std::optional{test.granted(link, 0)} : std::nullopt, error);
        };
    };
    const auto replyFrame = [](std::function<IpcBytes(ClientTest&, FakeIpcConnection&)> frame) -> Answer {
        return [frame](ClientTest& test, FakeIpcConnection& link) {
            link.reply(0, frame(test, link), std::nullopt);
        };
    };
    struct Case {
        const char* name;
        Answer answer;
        Error expected;
        bool connectionDropped;
    };
    // An error carried in a reply never drops the connection. Only a failed delivery, a refused
    // peer or a time-out that ran makes the next request open a second connection.
    std::vector<Case> cases{
        {"transport code 0", replyWith(transport(0)), Error::connectionInvalidated, false},
        {"transport code 12", replyWith(transport(12)), Error::connectionInvalidated, false},
        {"error of another domain", replyWith(IpcError{"elsewhere", 6, ""}), Error::connectionInvalidated,
         false},
        {"error and data together", replyWith(transport(7), true), Error::sessionOwnershipMismatch, false},
        {"neither error nor data", replyWith(std::nullopt), Error::malformedResponse, false},
        {"frame that does not decode", replyFrame([](auto&, auto&) {
             return IpcBytes{1, 2, 3};
         }),
         Error::malformedResponse, false},
        {"frame over the budget", replyFrame([](auto&, auto&) { return IpcBytes(1025, 0); }),
         Error::malformedResponse, false},
        {"frame of version 1.2", replyFrame([](ClientTest& test, FakeIpcConnection& link) {
             auto frame = test.granted(link, 0);
             // Overwrites byte 7 of a valid grant frame. The row name reads this as version 1.2,
             // and the client reports it as a protocol mismatch rather than a malformed frame.
             frame[7] = 2;
             return frame;
         }),
         Error::protocolMismatch, false},
        {"frame of another request", replyFrame([](ClientTest& test, FakeIpcConnection& link) {
             // A well-formed grant carrying a random request ID, so it answers no request that is
             // waiting.
             return test.answer(link, 0, AgentHelperWireResponse::acquisition(grant()), UUID::random());
         }),
         Error::mismatchedResponse, false},
        {"frame of another kind", replyFrame([](ClientTest& test, FakeIpcConnection& link) {
             // A valid health reply to an acquisition request, so the kind does not match.
             return test.answer(link, 0, AgentHelperWireResponse::health(sampleHealth));
         }),
         Error::mismatchedResponse, false},
        {"delivery failed",
         [](ClientTest&, FakeIpcConnection& link) { link.failCall(0, makeIpcError(IpcErrorCode::noReply)); },
         Error::connectionInvalidated, true},
        {"helper refused as peer",
         [](ClientTest&, FakeIpcConnection& link) {
             link.failCall(0, makeIpcError(IpcErrorCode::peerRefused));
         },
         Error::connectionInvalidated, true},
        {"no time-out yet, then the time-out",
         [](ClientTest& test, FakeIpcConnection&) { test.scheduler->fire(0); }, Error::requestTimedOut, true},
    };
    // Transport codes 1 through 11 each map to their own client error. Codes 0 and 12, which are
    // outside this set, appear above as connectionInvalidated.
    const std::vector<std::pair<std::int64_t, Error>> transportCodes{
        {1, Error::requestTooLarge},          {2, Error::malformedResponse}, {3, Error::malformedResponse},
        {4, Error::protocolMismatch},         {5, Error::malformedResponse}, {6, Error::authenticationFailed},
        {7, Error::sessionOwnershipMismatch}, {8, Error::malformedResponse}, {9, Error::malformedResponse},
        {10, Error::malformedResponse},       {11, Error::requestTimedOut},
    };
    for (const auto& [code, expected] : transportCodes) {
        cases.push_back({"transport code", replyWith(transport(code)), expected, false});
    }
    // Each row uses a fresh client, answers its one acquisition, then starts another acquisition
    // to see whether a second connection is made.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(std::string(c.name) + " (row " + std::to_string(i) + ")");
        freshClient();
        auto outcome = startAcquire();
        c.answer(*this, *connection(0));
        settle();
        EXPECT_EQ(outcome->completions, 1);
        EXPECT_EQ(outcome->error, c.expected);
        startAcquire();
        EXPECT_EQ(connectionCount(), c.connectionDropped ? 2u : 1u);
    }
}

// A session goes with the connection that acquired it: the helper's refusal of a session acquired over an
// earlier connection is that connection's loss, and only the same refusal over the acquiring connection
// itself is a broken protocol.
TEST_F(ClientTest, ARefusedSessionOfAnEarlierConnectionIsALostConnectionNotAProtocolFault) {
    // The session ID inside the shared grant. Update, restore and release requests name this ID
    // unless a case changes latest.
    const SessionID granted = std::get<SessionAcquisitionResult::Acquired>(grant().value).grant.sessionID;
    const SessionID neverGranted{UUID::random()};
    // What happens to the client's connection after the acquisition and before the request that
    // the helper refuses.
    enum class Between { nothing, interruption, reconnect, invalidate, interruptionAndNewGrant };
    struct Case {
        const char* name;
        bool duplicateGrant;
        Between between;
        std::function<AgentHelperWireRequest(const SessionID& latest)> request;
        std::int64_t transportCode;
        Error expected;
    };
    const auto update = [](const SessionID& session) {
        return AgentHelperWireRequest::update(updateRequest(session));
    };
    const auto restore = [](const SessionID& session) { return AgentHelperWireRequest::restore({session}); };
    const auto release = [](const SessionID& session) { return AgentHelperWireRequest::release({session}); };
    // Code 7 over the acquiring connection stays sessionOwnershipMismatch. For a session granted
    // over a connection that has since been lost, it becomes connectionInterrupted. A restore
    // naming no session, a session never granted, or a different code keeps the plain mapping.
    const std::vector<Case> cases{
        {"update over the acquiring connection", false, Between::nothing, update, 7,
         Error::sessionOwnershipMismatch},
        {"update after the connection was interrupted", false, Between::interruption, update, 7,
         Error::connectionInterrupted},
        {"named restore after the connection was interrupted", false, Between::interruption, restore, 7,
         Error::connectionInterrupted},
        {"release after the connection was interrupted", false, Between::interruption, release, 7,
         Error::connectionInterrupted},
        {"update after a reconnect", false, Between::reconnect, update, 7, Error::connectionInterrupted},
        {"update after the client dropped its connection", false, Between::invalidate, update, 7,
         Error::connectionInterrupted},
        {"update of a duplicate grant after an interruption", true, Between::interruption, update, 7,
         Error::connectionInterrupted},
        {"update of the grant made over the new connection", false, Between::interruptionAndNewGrant, update,
         7, Error::sessionOwnershipMismatch},
        {"restore naming no session", false, Between::interruption,
         [](const SessionID&) { return AgentHelperWireRequest::restore({std::nullopt}); }, 7,
         Error::sessionOwnershipMismatch},
        {"update of a session never granted", false, Between::interruption,
         [&](const SessionID&) { return update(neverGranted); }, 7, Error::sessionOwnershipMismatch},
        {"another refusal after an interruption", false, Between::interruption, update, 4,
         Error::protocolMismatch},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        freshClient();
        auto acquired = startAcquire();
        connection(0)->reply(0,
                             answer(*connection(0), 0,
                                    AgentHelperWireResponse::acquisition(
                                        c.duplicateGrant ? SessionAcquisitionResult::duplicate(
                                                               SessionGrant{granted, sampleLease})
                                                         : grant())),
                             std::nullopt);
        settle();
        ASSERT_TRUE(acquired->value);
        // The session the request will name. Only the new-grant case replaces it with the grant
        // made over the second connection.
        SessionID latest = granted;
        switch (c.between) {
        case Between::nothing:
            break;
        case Between::interruption:
            connection(0)->interrupt();
            settle();
            break;
        case Between::reconnect:
            reconnect();
            break;
        case Between::invalidate:
            client->invalidate();
            settle();
            break;
        case Between::interruptionAndNewGrant: {
            connection(0)->interrupt();
            settle();
            // A new session ID for the grant over connection 1, so the update names a session
            // acquired over the current connection.
            latest = SessionID{UUID::random()};
            startAcquire();
            auto& link = *connection(1);
            link.reply(0,
                       answer(link, 0,
                              AgentHelperWireResponse::acquisition(
                                  SessionAcquisitionResult::acquired(SessionGrant{latest, sampleLease}))),
                       std::nullopt);
            settle();
            break;
        }
        }
        auto outcome = std::make_shared<Outcome<bool>>();
        const auto request = c.request(latest);
        // Sends the request variant through its matching client method. The bool only gives
        // capture a value type, since these calls are awaited for completion alone.
        const auto send = [](std::shared_ptr<AgentHelperXPCClient> client,
                             AgentHelperWireRequest request) -> asio::awaitable<bool> {
            if (const auto* u = std::get_if<AgentHelperWireRequest::Update>(&request.value)) {
                co_await client->updateControl(u->request);
            } else if (const auto* r = std::get_if<AgentHelperWireRequest::Restore>(&request.value)) {
                co_await client->restoreSystemControl(r->request);
            } else {
                co_await client->releaseSession(
                    std::get<AgentHelperWireRequest::Release>(request.value).request);
            }
            co_return true;
        };
        asio::co_spawn(context, capture(send(client, request), outcome), asio::detached);
        settle();
        // The refusal answers the last call of the newest connection, which is the request just
        // sent, as the next assertion confirms.
        auto& link = *connection(connectionCount() - 1);
        ASSERT_EQ(codec.decodeRequest(link.request(link.callCount() - 1)).payload, request);
        link.reply(link.callCount() - 1, std::nullopt,
                   IpcError{std::string(AgentHelperTransportErrorCode::errorDomain), c.transportCode,
                            "from the helper"});
        settle();
        EXPECT_EQ(outcome->completions, 1);
        EXPECT_EQ(outcome->error, c.expected);
    }
}

TEST_F(ClientTest, AConnectionWithoutAProxyFailsAsUnavailableAndIsKept) {
    // Every connection the factory makes reports no proxy.
    factory->setConnectionSetup([](FakeIpcConnection& link) { link.setProxyAvailable(false); });
    auto outcome = startAcquire();
    // The request fails as serviceUnavailable without sending any call. The next request reuses
    // the same connection rather than making another.
    EXPECT_EQ(outcome->error, Error::serviceUnavailable);
    startAcquire();
    EXPECT_EQ(connectionCount(), 1u);
    EXPECT_EQ(connection(0)->callCount(), 0u);
}

// A request that fails as it is made resumes its caller later, not inside the request: a caller that tries
// again at once, however often, does not go deeper each time.
TEST_F(ClientTest, ACallerRetryingRequestsThatFailAsTheyAreMadeKeepsItsStackFlat) {
    factory->setConnectionSetup([](FakeIpcConnection& link) { link.setProxyAvailable(false); });
    // If each failure resumed its caller inside the request, the stack would grow with every
    // attempt. A single settle must run all 50,000 attempts in turn.
    constexpr int attempts = 50'000;
    auto failed = std::make_shared<int>(0);
    asio::co_spawn(
        context,
        [client = client, failed]() -> asio::awaitable<void> {
            for (int i = 0; i < attempts; ++i) {
                try {
                    co_await client->health();
                } catch (const Error& error) {
                    *failed += error == Error::serviceUnavailable ? 1 : 0;
                }
            }
        },
        asio::detached);
    settle();
    EXPECT_EQ(*failed, attempts);
}

TEST_F(ClientTest, ReconnectOpensANewConnectionThatLateEventsOfTheOldOneCannotDrop) {
    // Each reconnect invalidates the current connection, if there is one, and activates a new one.
    reconnect(); // without a connection it simply opens one
    ASSERT_EQ(connectionCount(), 1u);
    auto waiting = startAcquire();
    // With a request outstanding, reconnecting invalidates the old connection once, which fails
    // that request, and activates the new connection once.
    reconnect();
    ASSERT_EQ(connectionCount(), 2u);
    EXPECT_EQ(connection(0)->invalidationCount(), 1u);
    EXPECT_EQ(connection(1)->activationCount(), 1u);
    EXPECT_EQ(waiting->error, Error::connectionInvalidated); // the old connection failed its call

    // The old connection's handlers fire late.
    connection(0)->interrupt();
    connection(0)->invalidateFromPeer();
    settle();
    auto next = startAcquire();
    EXPECT_EQ(connectionCount(), 2u);
    EXPECT_EQ(connection(1)->callCount(), 1u);

    // The current connection's own interruption does drop it.
    connection(1)->interrupt();
    settle();
    startAcquire();
    EXPECT_EQ(connectionCount(), 3u);
}

TEST_F(ClientTest, InvalidateDropsTheConnectionAndTheNextRequestMakesAnother) {
    startAcquire();
    // After invalidation the first connection is counted as invalidated once, and the next request
    // has to open a second connection.
    client->invalidate();
    settle();
    EXPECT_EQ(connection(0)->invalidationCount(), 1u);
    startAcquire();
    EXPECT_EQ(connectionCount(), 2u);
}

// A reply read on the caller's io_context resumes the caller there at once, and still on the caller's own
// strand, never on the strand that read it.
TEST_F(ClientTest, ACallerIsResumedOnItsOwnStrand) {
    // The caller runs on its own strand; the reply will be delivered from a different strand of
    // the same context.
    auto callerStrand = asio::make_strand(context);
    auto resumedOnItsStrand = std::make_shared<std::optional<bool>>();
    asio::co_spawn(
        callerStrand,
        [&, resumedOnItsStrand]() -> asio::awaitable<void> {
            co_await client->health();
            *resumedOnItsStrand = callerStrand.running_in_this_thread();
        },
        asio::detached);
    settle();
    auto& link = *connection(0);
    auto readingStrand = asio::make_strand(context);
    // Delivers the reply from a second strand. The caller must still find itself on callerStrand
    // after it resumes.
    asio::post(readingStrand, [&] {
        link.reply(0, answer(link, 0, AgentHelperWireResponse::health(sampleHealth)), std::nullopt);
    });
    settle();
    EXPECT_EQ(*resumedOnItsStrand, true);
}

// Callers on several threads share the client and its one connection; each gets its own reply, on its own
// strand.
TEST(ClientOverASocketTest, ConcurrentCallersEachGetTheirOwnReply) {
    orvella::test::TemporaryFolder root;
    orvella::test::ScopedEnvironment environment;
    // The runtime directory variable points at the temporary folder while the test runs.
    environment.set("ORVELLA_RUNTIME_DIR", root.path().string());
    asio::io_context io;
    auto sockets = std::make_shared<UnixSocketConnectionFactory>(io);
    const std::string ownRequirement = "identifier \"tech.larkspan.orvella.agent-helper-ipc-tests\"";
    const auto service = *IpcServiceName::make("helper.under.test", IpcServiceScope::user);
    // An authorizer that permits every peer identity.
    struct Everyone final : AgentHelperPeerAuthorizing {
        bool permits(const AgentHelperPeerIdentity&) const override { return true; }
    };
    auto handler = std::make_shared<FakeControlHandler>();
    // The server listens on the user-scoped service, with the same requirement string that the
    // client gives for the helper.
    AgentHelperXPCServer server{sockets->makeListener(service, agentHelperConnectionOptions), ownRequirement,
                                handler, std::make_shared<Everyone>(), nullptr};
    server.activate();
    auto client = std::make_shared<AgentHelperXPCClient>(
        io.get_executor(), sockets,
        AgentHelperXPCClientOptions{.connectionSource =
                                        AgentHelperConnectionSource{service, ownRequirement}});

    constexpr int callers = 4;
    constexpr int callsEach = 50;
    std::mutex mutex;
    std::vector<std::string> outcomes;
    std::promise<void> allDone;
    for (int c = 0; c < callers; ++c) {
        auto strand = asio::make_strand(io);
        asio::co_spawn(
            strand,
            [&, strand]() -> asio::awaitable<std::string> {
                // Each iteration updates a session that no connection acquired, so the server must
                // refuse it as sessionOwnershipMismatch. An update that succeeds or fails in
                // another way ends this caller with its own distinct string.
                for (int i = 0; i < callsEach; ++i) {
                    const auto session = SessionID{UUID::random()};
                    const auto request = updateRequest(session, static_cast<std::uint64_t>(i + 1));
                    try {
                        co_await client->updateControl(request);
                        co_return "update refused as another connection's session";
                    } catch (const HelperControlClientError& error) {
                        if (error.errorCase() != HelperControlClientError::sessionOwnershipMismatch) {
                            co_return "failed";
                        }
                    }
                    // A health call must then return the handler's sample and resume on this
                    // caller's strand, even though three threads run io.
                    if (co_await client->health() != sampleHealth || !strand.running_in_this_thread()) {
                        co_return "wrong answer or strand";
                    }
                }
                co_return "ok";
            },
            [&](std::exception_ptr, std::string outcome) {
                std::lock_guard lock{mutex};
                outcomes.push_back(std::move(outcome));
                if (outcomes.size() == callers) {
                    allDone.set_value();
                }
            });
    }
    // The work guard keeps io.run from returning while every caller waits on a socket. Three
    // threads run the same context, so strands keep each caller's steps in order.
    auto work = asio::make_work_guard(io);
    std::vector<std::thread> threads;
    for (int i = 0; i < 3; ++i) {
        threads.emplace_back([&] { io.run(); });
    }
    // Waits at most 20 seconds. The shutdown below runs either way, so the threads are joined
    // before any assertion can return early.
    const bool done = allDone.get_future().wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    client->invalidate();
    server.invalidate();
    work.reset();
    io.stop();
    for (auto& thread : threads) {
        thread.join();
    }
    ASSERT_TRUE(done);
    EXPECT_EQ(outcomes, std::vector<std::string>(callers, "ok"));
    // The handler must have recorded callers × callsEach = 4 × 50 = 200 calls.
    EXPECT_EQ(handler->calls().size(), static_cast<std::size_t>(callers * callsEach));
}

// A helper that cannot be reached or that will not talk to the agent fails every request as a connection
// to make again, never as a refusal of the agent.
TEST_F(ClientTest, AnUnreachableHelperIsAConnectionToRetryNeverAnAuthenticationFailure) {
    orvella::test::TemporaryFolder root;
    orvella::test::ScopedEnvironment environment;
    environment.set("ORVELLA_RUNTIME_DIR", root.path().string());
    environment.set("ORVELLA_SYSTEM_RUNTIME_DIR", (root.path() / "run").string());
    // io runs on its own thread, so socket work progresses while the test blocks on futures. The
    // work guard keeps that thread alive between cases.
    asio::io_context io;
    auto work = asio::make_work_guard(io);
    JoiningThread thread([&] { io.run(); }, [&] { io.stop(); });
    auto sockets = std::make_shared<UnixSocketConnectionFactory>(io);
    const std::string ownRequirement = "identifier \"tech.larkspan.orvella.agent-helper-ipc-tests\"";

    // A listener whose delegate admits or refuses every connection.
    struct Delegate final : IpcListenerDelegate {
        // An admitted connection is activated with a service whose perform drops the reply
        // handler, so no call ever gets an answer.
        explicit Delegate(bool admits) : admits(admits) {}
        bool shouldAcceptNewConnection(const std::shared_ptr<IpcConnection>& connection) override {
            if (!admits) {
                return false;
            }
            connection->setExportedObject(std::make_shared<FunctionlessService>());
            connection->activate();
            return true;
        }
        struct FunctionlessService final : IpcPerforming {
            void perform(IpcBytes, IpcReplyHandler) override {}
        };
        bool admits;
    };
    enum class Helper { absent, refusesTheAgent, failsTheRequirement };
    struct Case {
        const char* name;
        IpcServiceScope scope;
        Helper helper;
    };
    // The privileged scope, with only the user runtime folder created, stands for a missing socket
    // folder.
    const std::vector<Case> cases{
        {"no privileged socket folder", IpcServiceScope::privileged, Helper::absent},
        {"helper not running", IpcServiceScope::user, Helper::absent},
        {"helper refuses the agent", IpcServiceScope::user, Helper::refusesTheAgent},
        {"helper fails the agent's requirement", IpcServiceScope::user, Helper::failsTheRequirement},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto service = *IpcServiceName::make("helper.under.test", c.scope);
        std::shared_ptr<IpcListener> listener;
        if (c.helper != Helper::absent) {
            listener = sockets->makeListener(service, agentHelperConnectionOptions);
            listener->setDelegate(std::make_shared<Delegate>(c.helper != Helper::refusesTheAgent));
            listener->activate();
        }
        // Only the last case gives the client a requirement that differs from the helper's own
        // requirement string.
        const auto requirement = c.helper == Helper::failsTheRequirement
                                     ? std::string("identifier \"another.program\"")
                                     : ownRequirement;
        auto real = std::make_shared<AgentHelperXPCClient>(
            io.get_executor(), sockets,
            AgentHelperXPCClientOptions{.connectionSource =
                                            AgentHelperConnectionSource{service, requirement}});
        auto outcome = std::make_shared<Outcome<SessionAcquisitionResult>>();
        auto done = std::make_shared<std::promise<void>>();
        asio::co_spawn(io, capture(real->acquireSession(acquireRequest()), outcome),
                       [done](std::exception_ptr) { done->set_value(); });
        // ready bounds the wait, so a request that never ends fails this case instead of hanging
        // the test.
        ASSERT_TRUE(ready("the session's acquisition to end", done->get_future()));
        // All four causes reach the caller as connectionInvalidated and never as
        // authenticationFailed.
        EXPECT_EQ(outcome->error, Error::connectionInvalidated);
        // The listener is invalidated before the next case makes one for the same service name.
        if (listener) {
            listener->invalidate();
        }
    }
    work.reset();
    thread.join();
}

} // namespace
} // namespace orvella
