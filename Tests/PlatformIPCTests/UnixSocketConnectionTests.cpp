/*
 * Tests for a Unix-domain socket IPC connection and its listener: per-connection ordering, large
 * and small bodies, exactly-once completions, invalidation, connections that cannot start, peer
 * credentials, throwing callbacks, stale sockets, folder permissions and socket path length
 * limits. Each test builds a FunctionService, exports it through a listener with an
 * ExportingDelegate or its own delegate, connects a client and records each outcome as a string in
 * an Events log. It then waits for a number of events and compares the whole log, so an extra or
 * reordered event fails the test. Clients are activated before or after their first call,
 * depending on what the test checks.
 */
#include "IpcTestSupport.hpp"

#include <Support/BoundedWait.hpp>
#include <algorithm>
#include <atomic>
#include <fstream>
#include <map>
#include <numeric>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace orvella::test::unix_socket_connection_tests {
namespace {

// Turns an error code into its decimal string, so expected strings can be built the same way the
// logged ones are, e.g. "proxy:" + code(...).
std::string code(IpcErrorCode code) {
    return std::to_string(static_cast<std::int64_t>(code));
}

// One call on a connection the server closed unanswered fails exactly once: either in flight when the
// server closes, or made on a connection that the server's close has already ended.
void expectClosedByServerBeforeAnswering(const Events& events) {
    // The whole log is compared, so a third ordering, a missing event or any extra event, such as
    // a second failure of the same call, fails the check.
    const std::vector<std::vector<std::string>> eitherOrder{
        {"proxy:" + code(IpcErrorCode::connectionInterrupted), "interrupted", "invalidated"},
        {"interrupted", "invalidated", "proxy:" + code(IpcErrorCode::connectionInvalid)},
    };
    // On failure, the actual log is printed.
    EXPECT_NE(std::find(eitherOrder.begin(), eitherOrder.end(), events.all()), eitherOrder.end())
        << ::testing::PrintToString(events.all());
}

// Threads are started only after the base fixture's own setup has run.
class UnixSocketConnectionTest : public SocketTest {
protected:
    void SetUp() override {
        SocketTest::SetUp();
        startThreads();
    }
};

// Three connections send 40 numbered calls each; the service records, per connection, the order in
// which the calls arrive, and whether a second call from the same connection entered while one was
// still inside.
TEST_F(UnixSocketConnectionTest, DeliversCallsOfOneConnectionInOrderAndOneAtATime) {
    constexpr int connections = 3;
    constexpr int callsPerConnection = 40;
    std::mutex mutex;
    // The tag is the request text before ':', which is the connection index, so "2:7" is call 7 of
    // connection 2.
    std::map<std::string, std::vector<int>> seen; // per connection tag
    std::map<std::string, bool> inside;
    bool overlapped = false;
    auto service = std::make_shared<FunctionService>([&](IpcBytes request, IpcReplyHandler reply) {
        const auto body = text(request);
        const auto tag = body.substr(0, body.find(':'));
        {
            std::lock_guard lock{mutex};
            // overlapped stays true once set: inside[tag] is true only while a call of that
            // connection is between the two locked blocks, so a concurrent second delivery for the
            // same tag sets it.
            overlapped = overlapped || inside[tag];
            inside[tag] = true;
            seen[tag].push_back(std::stoi(body.substr(body.find(':') + 1)));
        }
        // Yielding while marked inside widens the window in which an overlapping delivery would be
        // caught.
        std::this_thread::yield();
        {
            std::lock_guard lock{mutex};
            inside[tag] = false;
        }
        // The request is echoed, so the client logs "reply:<c>:<i>".
        reply(request, std::nullopt);
    });
    auto listener = listen(this->service(), std::make_shared<ExportingDelegate>(service));

    // Each Events log is created before any client connects, and the pointers are kept for the
    // loops below.
    std::vector<Events*> events;
    for (int c = 0; c < connections; ++c) {
        events.push_back(&newEvents());
    }
    std::vector<std::shared_ptr<IpcConnection>> clients;
    for (int c = 0; c < connections; ++c) {
        // All 40 calls of a connection are issued back to back before the next connection is made.
        clients.push_back(connect(this->service(), *events[c]));
        for (int i = 0; i < callsPerConnection; ++i) {
            call(*clients.back(), std::to_string(c) + ":" + std::to_string(i), *events[c]);
        }
    }
    for (int c = 0; c < connections; ++c) {
        // Each connection must log 40 completions.
        ASSERT_TRUE(events[c]->waitFor(callsPerConnection));
        // Spot check: for c = 2, "reply:2:7" must appear exactly once.
        EXPECT_EQ(events[c]->count("reply:" + std::to_string(c) + ":7"), 1u);
    }
    // The mutex is taken because the service wrote seen and overlapped under it.
    std::lock_guard lock{mutex};
    EXPECT_FALSE(overlapped);
    for (int c = 0; c < connections; ++c) {
        std::vector<int> expected(callsPerConnection);
        // expected is 0, 1, …, 39, the order in which the calls were sent.
        std::iota(expected.begin(), expected.end(), 0);
        EXPECT_EQ(seen[std::to_string(c)], expected);
    }
}

// Calls sent back to back share reads and writes: small ones arrive together, a large one arrives in many
// reads and leaves in many writes; each is answered whole and in order.
TEST_F(UnixSocketConnectionTest, LargeAndSmallMessagesSentBackToBackArriveWholeAndInOrder) {
    // 3u << 20 is 3,145,728 bytes, below the 4 MiB inbound limit set below.
    constexpr std::size_t large = 3u << 20;
    // Byte i is seed + 7·i truncated to 8 bits, e.g. seed 2, i = 40 gives 282 mod 256 = 26. Each
    // message gets its index as its seed, so a reply mixed up with another one or shifted compares
    // unequal.
    const auto pattern = [](std::size_t size, std::uint8_t seed) {
        IpcBytes data(size);
        for (std::size_t i = 0; i < size; ++i) {
            data[i] = static_cast<std::uint8_t>(seed + i * 7);
        }
        return data;
    };
    auto echo = std::make_shared<FunctionService>(
        [](IpcBytes request, IpcReplyHandler reply) { reply(std::move(request), std::nullopt); });
    // 4u << 20 is 4,194,304 bytes. The options are given to both listener and client, since the
    // echoed reply is as large as the request.
    const IpcConnectionOptions options{.maximumInboundBodyBytes = 4u << 20};
    auto listener = listen(service(), std::make_shared<ExportingDelegate>(echo), options);
    Events& events = newEvents();
    auto client = connect(service(), events, options);
    // The sizes include an empty body and two large ones, each surrounded by small ones.
    const std::vector<std::size_t> sizes{5, 0, large, 17, large, 1, 4000, 4200};
    // Any proxy error is logged as "proxy:<description>", so it shows up as an extra event and
    // fails the comparison.
    auto proxy =
        client->remoteProxy([&events](const IpcError& error) { events.add("proxy:" + error.description); });
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        // The request is captured by value in the completion, so the echo is compared against
        // exactly the bytes that were sent.
        const auto request = pattern(sizes[i], static_cast<std::uint8_t>(i));
        proxy->perform(request, [&events, request, i](std::optional<IpcBytes> data, std::optional<IpcError>) {
            // data is an optional, so a missing reply compares unequal and is logged as different.
            events.add(std::to_string(i) + (data == request ? ":same" : ":different"));
        });
    }
    ASSERT_TRUE(events.waitFor(sizes.size()));
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        expected.push_back(std::to_string(i) + ":same");
    }
    // Completions must arrive in sending order, each one carrying identical bytes: "0:same" …
    // "7:same".
    EXPECT_EQ(events.all(), expected);
}

// Whatever the service does with its reply, the caller sees exactly one completion.
TEST_F(UnixSocketConnectionTest, EveryCallGetsExactlyOneAnswer) {
    struct Case {
        std::string request;
        std::string expected;
    };
    // "drop" matches no branch in the service, so its reply handler is released uncalled. A
    // service that throws also yields noReply. Data together with an error yields the error code
    // 42. A reply with neither yields an empty reply. "later" is answered from a helper thread.
    const std::vector<Case> cases{
        {"twice", "reply:first"},
        {"drop", "error:" + code(IpcErrorCode::noReply)},
        {"throw", "error:" + code(IpcErrorCode::noReply)},
        {"both", "error:42"},
        {"neither", "reply:"},
        {"later", "reply:from another thread"},
    };
    std::vector<JoiningThread> helpers; // joined also when an assertion leaves the test early
    std::mutex helpersMutex;
    // The service is called on connection threads, while the test thread joins the helpers, hence
    // helpersMutex around the vector.
    auto service = std::make_shared<FunctionService>([&](IpcBytes request, IpcReplyHandler reply) {
        const auto what = text(request);
        if (what == "twice") {
            reply(bytes("first"), std::nullopt);
            reply(bytes("second"), std::nullopt);
        } else if (what == "throw") {
            throw std::runtime_error("service failure");
        } else if (what == "both") {
            reply(bytes("data"), IpcError{"test", 42, "both"});
        } else if (what == "neither") {
            reply(std::nullopt, std::nullopt);
        } else if (what == "later") {
            std::lock_guard lock{helpersMutex};
            // The reply handler is copied into the thread, which answers after the service call
            // has returned.
            helpers.emplace_back([reply] { reply(bytes("from another thread"), std::nullopt); });
        }
    });
    auto listener = listen(this->service(), std::make_shared<ExportingDelegate>(service));
    Events& events = newEvents();
    auto client = connect(this->service(), events);
    for (const auto& c : cases) {
        call(*client, c.request, events);
    }
    // A last call answered after all others: any duplicate would have arrived before it.
    call(*client, "twice", events);
    // Six cases plus the final "twice" make seven completions.
    ASSERT_TRUE(events.waitFor(cases.size() + 1));
    {
        // Joining the helpers ensures the "later" answer has been delivered and no thread still
        // uses the handler.
        std::lock_guard lock{helpersMutex};
        for (auto& helper : helpers) {
            helper.join();
        }
    }
    for (const auto& c : cases) {
        // At least one, not exactly one, because "reply:first" is expected from both the first and
        // the final call.
        EXPECT_GE(events.count(c.expected), 1u) << c.request;
    }
    // Exactly seven events in all, so no call completed twice.
    EXPECT_EQ(events.all().size(), cases.size() + 1);
    // The second reply of "twice" must be discarded.
    EXPECT_EQ(events.count("reply:second"), 0u);
}

TEST_F(UnixSocketConnectionTest, InvalidateFailsWaitingCallsOnceAndClosesThePeer) {
    std::vector<IpcReplyHandler> held;
    std::mutex heldMutex;
    Events& received = newEvents();
    // The service keeps every reply handler without answering, so both calls stay waiting until
    // the connection ends.
    auto service = std::make_shared<FunctionService>([&](IpcBytes, IpcReplyHandler reply) {
        std::lock_guard lock{heldMutex};
        held.push_back(std::move(reply));
        received.add("call");
    });
    Events& serverEvents = newEvents();
    auto listener = listen(this->service(), std::make_shared<ExportingDelegate>(service, &serverEvents));
    Events& events = newEvents();
    auto client = connect(this->service(), events);
    call(*client, "a", events);
    call(*client, "b", events);
    // Both calls must have reached the service before invalidating, so they are in flight.
    ASSERT_TRUE(received.waitFor(2));

    // Invalidating twice must run the invalidation handler only once, as the single "invalidated"
    // in the expected log shows.
    client->invalidate();
    client->invalidate();
    // A call on an invalidated connection fails at once with connectionInvalid.
    call(*client, "after", events);
    ASSERT_TRUE(events.waitFor(4));
    // Both waiting calls fail before the invalidation handler runs, and the later call fails after
    // it.
    EXPECT_EQ(events.all(),
              (std::vector<std::string>{"proxy:" + code(IpcErrorCode::connectionInvalid),
                                        "proxy:" + code(IpcErrorCode::connectionInvalid), "invalidated",
                                        "proxy:" + code(IpcErrorCode::connectionInvalid)}));
    // The service's side sees its peer leave; its late replies go nowhere.
    ASSERT_TRUE(serverEvents.waitFor(2));
    // The server's connection reports an interruption first, then an invalidation.
    EXPECT_EQ(serverEvents.all(), (std::vector<std::string>{"server-interrupted", "server-invalidated"}));
    std::lock_guard lock{heldMutex};
    // Answering after the peer has left must simply return; the test only requires that these
    // calls do not fail it.
    for (auto& reply : held) {
        reply(bytes("late"), std::nullopt);
    }
    held.clear();
}

// Each case arranges a service name the client cannot use, an optional peer check, and the error
// that the first call must get.
TEST_F(UnixSocketConnectionTest, ConnectionsThatCannotStartFailTheirCallsAndInvalidateOnce) {
    struct Case {
        std::string name;
        std::function<IpcServiceName()> arrange;
        IpcPeerCheck requirement;
        IpcErrorCode expected;
    };
    auto echo = std::make_shared<FunctionService>(
        [](IpcBytes request, IpcReplyHandler reply) { reply(request, {}); });
    std::vector<std::shared_ptr<IpcListener>> listeners;
    const std::vector<Case> cases{
        {"nothing listens", [this] { return service(IpcServiceScope::user, "absent"); }, nullptr,
         IpcErrorCode::serviceUnavailable},
        {"privileged folder writable by others",
         [&, this] {
             auto name = service(IpcServiceScope::privileged, "loose");
             listeners.push_back(listen(name, std::make_shared<ExportingDelegate>(echo)));
             ::chmod(name.socketDirectory().c_str(), 0777);
             return name;
         },
         nullptr, IpcErrorCode::serviceUnavailable},
        {"service refused by the requirement",
         [&, this] {
             auto name = service(IpcServiceScope::user, "refused");
             listeners.push_back(listen(name, std::make_shared<ExportingDelegate>(echo)));
             return name;
         },
         [](const IpcPeerCredentials& peer) {
             // Admits a peer only with this process's id and user id 12345; the listener runs in
             // this process, so it is refused unless the test runs as that user.
             return peer.processIdentifier == ::getpid() && peer.userIdentifier == 12345
                        ? IpcAdmission::admit
                        : IpcAdmission::refuse;
         },
         IpcErrorCode::peerRefused},
        {"requirement that throws",
         [&, this] {
             auto name = service(IpcServiceScope::user, "undecided");
             listeners.push_back(listen(name, std::make_shared<ExportingDelegate>(echo)));
             return name;
         },
         [](const IpcPeerCredentials&) -> IpcAdmission { throw std::runtime_error("cannot decide"); },
         IpcErrorCode::peerRefused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cases run in order, and the arranged listeners are kept alive in listeners until the
        // test ends.
        if (c.name.starts_with("privileged") && ::geteuid() != 0) {
            continue; // only root makes a privileged service's folder
        }
        const auto name = c.arrange();
        Events& events = newEvents();
        // The connection is built by hand, so the requirement and both handlers are in place
        // before activating.
        auto client = factory_.makeConnection(name, {});
        client->setPeerRequirement(c.requirement);
        client->setInterruptionHandler([&events] { events.add("interrupted"); });
        client->setInvalidationHandler([&events] { events.add("invalidated"); });
        // A call made before activating waits, then fails with the case's error once activation
        // fails.
        call(*client, "held until activated", events);
        client->activate();
        // Two events: the call's error and the invalidation.
        ASSERT_TRUE(events.waitFor(2));
        // After failing to start, the connection is invalid, so later calls fail with
        // connectionInvalid.
        call(*client, "after", events);
        ASSERT_TRUE(events.waitFor(3));
        EXPECT_EQ(events.all(), (std::vector<std::string>{"proxy:" + code(c.expected), "invalidated",
                                                          "proxy:" + code(IpcErrorCode::connectionInvalid)}));
    }
}

TEST_F(UnixSocketConnectionTest, BothEndsSeeTheOtherProcessCredentials) {
    Events& accepted = newEvents();
    auto delegate = std::make_shared<ExportingDelegate>(
        std::make_shared<FunctionService>(
            [](IpcBytes request, IpcReplyHandler reply) { reply(request, {}); }),
        &accepted);
    // The listener's check and the client's check each store the credentials they were shown, then
    // admit.
    std::optional<IpcPeerCredentials> seenByListener;
    auto listener = factory_.makeListener(service(), {});
    listener->setPeerRequirement([&](const IpcPeerCredentials& peer) {
        seenByListener = peer;
        return IpcAdmission::admit;
    });
    listener->setDelegate(delegate);
    listener->activate();

    Events& events = newEvents();
    std::optional<IpcPeerCredentials> seenByClient;
    auto client = factory_.makeConnection(service(), {});
    client->setPeerRequirement([&](const IpcPeerCredentials& peer) {
        seenByClient = peer;
        return IpcAdmission::admit;
    });
    client->activate();
    call(*client, "hello", events);
    ASSERT_TRUE(events.waitFor(1));
    EXPECT_EQ(events.all(), std::vector<std::string>{"reply:hello"});
    // Credentials from four places: both checks, the server-side connection held by the delegate,
    // and the client. Since both ends are this process, each must carry its pid, effective uid and
    // gid, and an open pidfd (≥ 0).
    for (const auto& peer : {seenByListener, seenByClient, delegate->connections().at(0)->peerCredentials(),
                             client->peerCredentials()}) {
        ASSERT_TRUE(peer.has_value());
        EXPECT_EQ(peer->processIdentifier, ::getpid());
        EXPECT_EQ(peer->userIdentifier, ::geteuid());
        EXPECT_EQ(peer->groupIdentifier, ::getegid());
        EXPECT_GE(peer->pidfd, 0);
    }
}

TEST_F(UnixSocketConnectionTest, InvalidatedListenerKeepsItsConnectionsAndRefusesNewOnes) {
    auto echo = std::make_shared<FunctionService>(
        [](IpcBytes request, IpcReplyHandler reply) { reply(request, {}); });
    auto listener = listen(service(), std::make_shared<ExportingDelegate>(echo));
    Events& events = newEvents();
    auto admitted = connect(service(), events);
    call(*admitted, "before", events);
    ASSERT_TRUE(events.waitFor(1));

    // Invalidating the listener must stop new connections without ending the one already admitted.
    listener->invalidate();
    Events& refused = newEvents();
    auto late = factory_.makeConnection(service(), {});
    late->setInvalidationHandler([&refused] { refused.add("invalidated"); });
    // The call is queued before activating, so it gets the failure that activation meets.
    call(*late, "late", refused);
    late->activate();
    // Two events: the proxy error and "invalidated"; only the error is checked.
    ASSERT_TRUE(refused.waitFor(2));
    EXPECT_EQ(refused.all()[0], "proxy:" + code(IpcErrorCode::serviceUnavailable));
    // The invalidated listener has removed its socket file.
    EXPECT_FALSE(std::filesystem::exists(service().socketPath()));

    // The connection admitted before still gets replies.
    call(*admitted, "after", events);
    ASSERT_TRUE(events.waitFor(2));
    EXPECT_EQ(events.all(), (std::vector<std::string>{"reply:before", "reply:after"}));
}

// A check or delegate that throws ends only the connection it was asked about.
TEST_F(UnixSocketConnectionTest, ListenerOutlivesACheckOrDelegateThatThrows) {
    // Asks the exporting delegate first, so the connection is already accepted and wired to
    // serverEvents, then throws on the first call only. std::exchange reads the flag and clears
    // it.
    struct ThrowingOnce final : IpcListenerDelegate {
        ThrowingOnce(std::shared_ptr<IpcPerforming> object, Events& events, bool throwFirst)
            : exporting(std::move(object), &events), throwNext(throwFirst) {}
        bool shouldAcceptNewConnection(const std::shared_ptr<IpcConnection>& connection) override {
            const bool accepted = exporting.shouldAcceptNewConnection(connection);
            if (std::exchange(throwNext, false)) {
                throw std::runtime_error("delegate failure after activating");
            }
            return accepted;
        }
        ExportingDelegate exporting;
        bool throwNext;
    };
    struct Case {
        std::string name;
        bool requirementThrows;
        std::vector<std::string> serverEvents;
    };
    // When the check throws, the connection never reaches the delegate, so no server event is
    // expected. When the delegate throws after accepting, the test expects that connection to end
    // with "server-invalidated".
    const std::vector<Case> cases{
        {"requirement", true, {}},
        {"delegate", false, {"server-invalidated"}},
    };
    auto echo = std::make_shared<FunctionService>(
        [](IpcBytes request, IpcReplyHandler reply) { reply(request, {}); });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto name = service(IpcServiceScope::user, "throwing-" + c.name);
        Events& serverEvents = newEvents();
        auto listener = factory_.makeListener(name, {});
        // Shared through a pointer because the check is stored as a copy; std::exchange makes only
        // the first check throw.
        auto throwNext = std::make_shared<bool>(c.requirementThrows);
        listener->setPeerRequirement([throwNext](const IpcPeerCredentials&) {
            if (std::exchange(*throwNext, false)) {
                throw std::runtime_error("check failure");
            }
            return IpcAdmission::admit;
        });
        // The delegate throws on its first call only in the delegate case.
        listener->setDelegate(std::make_shared<ThrowingOnce>(echo, serverEvents, !c.requirementThrows));
        listener->activate();

        Events& first = newEvents();
        auto failed = connect(name, first);
        call(*failed, "first", first);
        // Three events: both sequences accepted by expectClosedByServerBeforeAnswering have three.
        ASSERT_TRUE(first.waitFor(3));
        expectClosedByServerBeforeAnswering(first);
        Events& second = newEvents();
        // A second connection must be served normally, showing the listener survived the throw.
        auto served = connect(name, second);
        call(*served, "second", second);
        ASSERT_TRUE(second.waitFor(1));
        EXPECT_EQ(second.all(), std::vector<std::string>{"reply:second"});
        // The first connection's end reaches the server on whichever thread runs it.
        ASSERT_TRUE(serverEvents.waitFor(c.serverEvents.size()));
        EXPECT_EQ(serverEvents.all(), c.serverEvents);
    }
}

// A reply handler that throws must not leave the connection without a reader and its other calls waiting.
TEST_F(UnixSocketConnectionTest, ReplyHandlerThatThrowsEndsTheConnectionAndFailsTheOtherCalls) {
    // Shared with the service so the handlers held for "held" stay alive until the test ends.
    auto held = std::make_shared<std::vector<IpcReplyHandler>>();
    auto service = std::make_shared<FunctionService>([held](IpcBytes request, IpcReplyHandler reply) {
        if (text(request) == "answered") {
            reply(request, std::nullopt);
        } else {
            held->push_back(std::move(reply)); // only the connection's end can complete this call
        }
    });
    auto listener = listen(this->service(), std::make_shared<ExportingDelegate>(service));
    Events& events = newEvents();
    auto client = connect(this->service(), events);
    // This call is never answered by the service, so only the connection's end can complete it.
    call(*client, "held", events);
    auto proxy = client->remoteProxy(
        [&events](const IpcError& error) { events.add("proxy:" + std::to_string(error.code)); });
    // Its completion logs an event, then throws from the client's reply delivery.
    proxy->perform(bytes("answered"), [&events](std::optional<IpcBytes>, std::optional<IpcError>) {
        events.add("throwing handler");
        throw std::runtime_error("caller fault");
    });
    // The thrown handler must end the connection: the held call fails with connectionInvalid, then
    // the invalidation handler runs.
    ASSERT_TRUE(events.waitFor(3));
    EXPECT_EQ(events.all(),
              (std::vector<std::string>{"throwing handler", "proxy:" + code(IpcErrorCode::connectionInvalid),
                                        "invalidated"}));
}

TEST_F(UnixSocketConnectionTest, RefusedConnectionIsClosedWithoutReply) {
    // Refuses every connection without exporting anything.
    struct Refusing final : IpcListenerDelegate {
        bool shouldAcceptNewConnection(const std::shared_ptr<IpcConnection>&) override { return false; }
    };
    auto listener = listen(service(), std::make_shared<Refusing>());
    Events& events = newEvents();
    auto client = connect(service(), events);
    call(*client, "anyone there", events);
    // The refused client sees the same three events as a connection the server closed unanswered.
    ASSERT_TRUE(events.waitFor(3));
    expectClosedByServerBeforeAnswering(events);
}

TEST_F(UnixSocketConnectionTest, ListenerTakesOverAStaleSocketAndRefusesUntrustedFolders) {
    const auto name = service(IpcServiceScope::user, "stale");
    // Owner-only permissions, so the folder itself passes the listener's checks.
    std::filesystem::create_directory(name.socketDirectory());
    ::chmod(name.socketDirectory().c_str(), 0700);
    {
        // A socket file left by a process that died.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // At most sizeof sun_path − 1 bytes are copied, so the zeroed last byte ends the string.
        name.socketPath().string().copy(address.sun_path, sizeof address.sun_path - 1);
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
    }
    auto echo = std::make_shared<FunctionService>(
        [](IpcBytes request, IpcReplyHandler reply) { reply(request, {}); });
    // The listener must replace the stale file and serve.
    auto listener = listen(name, std::make_shared<ExportingDelegate>(echo));
    Events& events = newEvents();
    auto client = connect(name, events);
    call(*client, "ok", events);
    ASSERT_TRUE(events.waitFor(1));
    EXPECT_EQ(events.all(), std::vector<std::string>{"reply:ok"});

    // A second listener must not steal a live socket.
    EXPECT_THROW(factory_.makeListener(name, {})->activate(), IpcListenerError);

    struct Case {
        std::string name;
        std::function<void()> arrange;
        IpcServiceName service;
    };
    // A regular file, used below as a folder in a path so the folder cannot be created.
    const auto blocker = root_ / "blocker";
    std::ofstream{blocker} << "a regular file";
    // Cases run in order and their changes persist, so each later case still sees the earlier
    // ones.
    const std::vector<Case> cases{
        {"user folder open to others", [&] { ::chmod(name.socketDirectory().c_str(), 0755); },
         *IpcServiceName::make("other", IpcServiceScope::user)},
        {"privileged folder writable by its group",
         [&] {
             std::filesystem::create_directory(root_ / "run");
             ::chmod((root_ / "run").c_str(), 0775);
         },
         *IpcServiceName::make("other", IpcServiceScope::privileged)},
        {"folder cannot be made",
         [&] { environment_.set("ORVELLA_SYSTEM_RUNTIME_DIR", (blocker / "run").string()); },
         *IpcServiceName::make("other", IpcServiceScope::privileged)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        // Each case must make activation throw IpcListenerError.
        EXPECT_THROW(factory_.makeListener(c.service, {})->activate(), IpcListenerError);
    }
}

// Whoever started the service learns which path did not fit, and what would.
TEST_F(UnixSocketConnectionTest, ListenerRefusesASocketPathTooLongNamingThePathAndTheLimit) {
    // A 100-character name makes the socket path longer than the 107 usable bytes of sun_path.
    const auto name = service(IpcServiceScope::user, std::string(100, 'n'));
    const auto path = name.socketPath().string();
    try {
        factory_.makeListener(name, {})->activate();
        // Reached only if activation did not throw; the path is reported with the failure.
        ADD_FAILURE() << "listening at " << path;
    } catch (const IpcListenerError& error) {
        // The error's code must compare equal to std::errc::filename_too_long.
        EXPECT_EQ(error.code(), std::errc::filename_too_long);
        const std::string text = error.what();
        // The message must name the path's length, the 107-byte limit and the path, followed by a
        // colon and more text.
        EXPECT_NE(text.find("(" + std::to_string(path.size()) + " bytes, at most 107): " + path + ":"),
                  std::string::npos)
            << text;
    }
}

// A client is told which path did not fit, and what would, as the call's error; before anything else is
// checked, so a privileged service's folder, here absent, is never looked at.
TEST_F(UnixSocketConnectionTest, AClientOfASocketPathTooLongIsToldThePathAndTheLimit) {
    // Both scopes are checked; the privileged folder does not exist, and the expected error never
    // mentions it.
    for (const auto scope : {IpcServiceScope::user, IpcServiceScope::privileged}) {
        const auto name = service(scope, std::string(100, 'n'));
        const auto path = name.socketPath().string();
        SCOPED_TRACE(path);
        Events& events = newEvents();
        auto client = factory_.makeConnection(name, {});
        client->setInvalidationHandler([&events] { events.add("invalidated"); });
        // Logs each call error as its code, a space, then its description.
        auto proxy = client->remoteProxy([&events](const IpcError& error) {
            events.add(std::to_string(error.code) + " " + error.description);
        });
        // The completion is ignored; the error reaches the log through the proxy's error handler.
        proxy->perform(bytes("held until activated"),
                       [](std::optional<IpcBytes>, std::optional<IpcError>) {});
        client->activate();
        ASSERT_TRUE(events.waitFor(2));
        // Unlike the listener's message, the client's description ends right after the path, and
        // "invalidated" follows it.
        EXPECT_EQ(events.all(),
                  (std::vector<std::string>{code(IpcErrorCode::serviceUnavailable) +
                                                " The service is not available: socket path too long (" +
                                                std::to_string(path.size()) + " bytes, at most 107): " + path,
                                            "invalidated"}));
    }
}

} // namespace
} // namespace orvella::test::unix_socket_connection_tests
