/*
 * Tests the fake IPC factory. A fake connection records each call for the test to answer by index,
 * counts activations and invalidations, and after invalidation fails unanswered and new calls
 * through the proxy error handler. An automatic answer or a hidden proxy changes what a caller
 * gets. A fake listener admits a peer only while it is active, first through the peer requirement
 * and then through the delegate.
 */
#include <Platform/IPC/Testing/FakeIpcConnectionFactory.hpp>
#include <gtest/gtest.h>

namespace orvella {
namespace {

IpcBytes bytes(std::string_view text) {
    return IpcBytes(text.begin(), text.end());
}

// Turns each proxy error and each reply into one string in the order they arrive, so a test
// compares the whole sequence at once.
struct Recorder {
    std::vector<std::string> events;

    IpcErrorHandler proxyErrors() {
        return [this](const IpcError& error) { events.push_back("proxy:" + std::to_string(error.code)); };
    }
    IpcReplyHandler replies() {
        return [this](std::optional<IpcBytes> data, std::optional<IpcError> error) {
            // A reply is recorded as reply, followed by :data and :error for whichever parts were
            // present.
            events.push_back(std::string{"reply"} + (data ? ":data" : "") + (error ? ":error" : ""));
        };
    }
};

const auto serviceName = *IpcServiceName::make("io.orvella.test", IpcServiceScope::privileged);

TEST(FakeIpcConnection, HoldsCallsForTheTestAndMirrorsInvalidation) {
    FakeIpcConnectionFactory factory;
    // The second argument sets maximumInboundBodyBytes, which the fake keeps for the test to read
    // back.
    auto connection = factory.makeConnection(serviceName, {1024});
    auto fake = factory.connections().at(0);
    Recorder recorder;
    int interruptions = 0;
    int invalidations = 0;
    connection->setInterruptionHandler([&] { ++interruptions; });
    connection->setInvalidationHandler([&] { ++invalidations; });
    connection->activate();
    auto proxy = connection->remoteProxy(recorder.proxyErrors());
    proxy->perform(bytes("one"), recorder.replies());
    proxy->perform(bytes("two"), recorder.replies());
    proxy->perform(bytes("three"), recorder.replies());
    ASSERT_EQ(fake->callCount(), 3u);
    EXPECT_EQ(fake->request(1), bytes("two"));
    EXPECT_EQ(fake->service(), serviceName);
    EXPECT_EQ(fake->options().maximumInboundBodyBytes, 1024u);
    EXPECT_EQ(fake->activationCount(), 1u);

    // Answers the second call, two, with both data and an error, which its handler records as
    // reply:data:error.
    fake->reply(1, bytes("data"), IpcError{"d", 1, "both"});
    // Two interrupts in a row run the interruption handler only once.
    fake->interrupt();
    fake->interrupt();
    connection->invalidate(); // fails "one" and "three", which are unanswered
    // The fake counts the second invalidate, but the invalidation handler does not run again.
    connection->invalidate();
    fake->reply(0, bytes("late"), std::nullopt); // a late reply still reaches the caller
    proxy->perform(bytes("after"), recorder.replies());

    // The expected order is the answer to two, then connectionInvalid for one and for three at
    // invalidation, then the late data for one, then connectionInvalid for the call made after
    // invalidation.
    const auto invalid = "proxy:" + std::to_string(static_cast<int>(IpcErrorCode::connectionInvalid));
    EXPECT_EQ(recorder.events,
              (std::vector<std::string>{"reply:data:error", invalid, invalid, "reply:data", invalid}));
    EXPECT_EQ(interruptions, 1);
    EXPECT_EQ(invalidations, 1);
    EXPECT_EQ(fake->invalidationCount(), 2u);
}

TEST(FakeIpcConnection, AnswersAutomaticallyOrHidesItsProxy) {
    FakeIpcConnectionFactory factory;
    factory.setConnectionSetup([](FakeIpcConnection& connection) {
        // Each call is answered as soon as it is made. fail yields an error, which reaches the
        // proxy error handler as proxy:3 instead of the reply handler. Any other request gets a
        // reply with neither data nor error.
        connection.setAutomaticAnswer([](const IpcBytes& request) {
            if (request == bytes("fail")) {
                return FakeIpcAnswer{std::nullopt, std::nullopt, IpcError{"other", 3, "delivery failed"}};
            }
            return FakeIpcAnswer{std::nullopt, std::nullopt, std::nullopt};
        });
    });
    auto connection = factory.makeConnection(serviceName, {});
    Recorder recorder;
    auto proxy = connection->remoteProxy(recorder.proxyErrors());
    proxy->perform(bytes("fail"), recorder.replies());
    proxy->perform(bytes("empty"), recorder.replies());
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"proxy:3", "reply"}));

    // Once the proxy is hidden, remoteProxy returns null.
    factory.connections().at(0)->setProxyAvailable(false);
    EXPECT_EQ(connection->remoteProxy(recorder.proxyErrors()), nullptr);
}

TEST(FakeIpcListener, AdmitsPeersThroughRequirementThenDelegate) {
    struct Delegate final : IpcListenerDelegate {
        bool shouldAcceptNewConnection(const std::shared_ptr<IpcConnection>& connection) override {
            const auto peer = connection->peerCredentials();
            // The delegate refuses peers that have no credentials or whose process id is 13. It
            // runs after the requirement.
            if (!peer || peer->processIdentifier == 13) {
                return false;
            }
            connection->setExportedObject(object);
            connection->activate();
            return true;
        }
        std::shared_ptr<IpcPerforming> object;
    };
    struct Echo final : IpcPerforming {
        void perform(IpcBytes request, IpcReplyHandler reply) override {
            reply(std::move(request), std::nullopt);
        }
    };
    FakeIpcConnectionFactory factory;
    auto listener = factory.makeListener(serviceName, {});
    auto delegate = std::make_shared<Delegate>();
    delegate->object = std::make_shared<Echo>();
    listener->setDelegate(delegate);
    listener->setPeerRequirement([](const IpcPeerCredentials& peer) {
        return peer.userIdentifier == 501 ? IpcAdmission::admit : IpcAdmission::refuse;
    });
    auto fake = factory.listeners().at(0);
    // connect takes the process id first and the user id second. Before activate, every peer is
    // refused.
    EXPECT_EQ(fake->connect({100, 501, 20, -1}), nullptr) << "not active yet";
    listener->activate();
    // User 0 fails the requirement.
    EXPECT_EQ(fake->connect({100, 0, 0, -1}), nullptr);
    // User 501 passes the requirement, but the delegate refuses process 13.
    EXPECT_EQ(fake->connect({13, 501, 20, -1}), nullptr);
    auto admitted = fake->connect({100, 501, 20, -1});
    ASSERT_NE(admitted, nullptr);
    Recorder recorder;
    // The admitted connection exports Echo, so the call comes back carrying data.
    EXPECT_TRUE(admitted->deliverCall(bytes("x"), recorder.replies()));
    EXPECT_EQ(recorder.events, std::vector<std::string>{"reply:data"});
    listener->invalidate();
    // After the listener is invalidated, even a peer that passes both checks gets no connection.
    EXPECT_EQ(fake->connect({100, 501, 20, -1}), nullptr);
}

} // namespace
} // namespace orvella
