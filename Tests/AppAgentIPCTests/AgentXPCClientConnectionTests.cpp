// The client's handling of its connections, on scripted fake connections: what a real socket cannot be
// made to do on cue (a late notice about a replaced connection, a missing proxy, an empty reply).
#include "WireTestSupport.hpp"

#include <AppAgentIPC/AgentXPCClient.hpp>
#include <AppAgentIPC/AgentXPCError.hpp>
#include <AppAgentIPC/XPCReplyGate.hpp>
#include <Platform/IPC/Testing/FakeIpcConnectionFactory.hpp>
#include <Support/BoundedWait.hpp>
#include <asio/co_spawn.hpp>
#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>
#include <asio/use_future.hpp>
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <thread>

namespace orvella {
namespace {

using namespace wire_testing;
using namespace std::chrono_literals;

IpcBytes healthReply(const IpcBytes& request, std::uint64_t revision) {
    const auto envelope = WireCodec{}.decodeRequest(request);
    return WireCodec{}.encodeResponse(
        {ProtocolVersion::current, envelope.requestID,
         AgentResponse::health(AgentHealth{ProtocolVersion::current, "healthy", revision})});
}

class AgentXPCClientConnectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        work_.emplace(context_.get_executor());
        thread_ = std::thread([this] { context_.run(); });
        client_ = AgentXPCClient::make(
            context_.get_executor(), factory_, WireCodec{},
            AgentXPCClientSettings{.service = *IpcServiceName::make("test.agent", IpcServiceScope::user)});
    }
    void TearDown() override {
        // Calls still held fail, so that their coroutines end and the thread can stop.
        for (const auto& made : factory_.connections()) {
            made->invalidate();
        }
        client_.reset();
        work_.reset();
        thread_.join();
    }

    static asio::awaitable<std::optional<AgentHealth>> health(std::shared_ptr<AgentXPCClient> client) {
        co_return co_await client->health();
    }
    std::future<std::optional<AgentHealth>> startHealth() {
        return asio::co_spawn(context_, health(client_), asio::use_future);
    }
    // Lets the client's strand run every task queued so far (the fakes answer on the caller's thread).
    void settle() {
        for (int i = 0; i < 3; ++i) {
            auto done = std::make_shared<std::promise<void>>();
            asio::post(context_, [done] { done->set_value(); });
            if (const auto ran = test::ready("the client's strand", done->get_future()); !ran) {
                throw std::runtime_error(ran.message());
            }
        }
    }
    std::shared_ptr<FakeIpcConnection> connection(std::size_t index) const {
        return factory_.connections().at(index);
    }

    // Waits for a call to reach the connection (the client sends from its own thread).
    void waitForCalls(std::size_t index, std::size_t count) {
        for (int i = 0;
             i < 2000 && (factory_.connections().size() <= index || connection(index)->callCount() < count);
             ++i) {
            settle();
        }
        ASSERT_GT(factory_.connections().size(), index);
        ASSERT_EQ(connection(index)->callCount(), count);
    }

    // A call's result, within a guard against a hang.
    static std::optional<AgentHealth> resultOf(std::future<std::optional<AgentHealth>> future) {
        if (const auto completed = test::ready("the call", future); !completed) {
            throw std::runtime_error(completed.message());
        }
        return future.get();
    }
    static std::optional<AgentXPCError> errorOf(std::future<std::optional<AgentHealth>> future) {
        if (future.wait_for(20s) != std::future_status::ready) {
            ADD_FAILURE() << "the call never completed";
            return std::nullopt;
        }
        try {
            future.get();
        } catch (const AgentXPCError& error) {
            return error;
        }
        return std::nullopt;
    }

    asio::io_context context_;
    FakeIpcConnectionFactory factory_;
    std::shared_ptr<AgentXPCClient> client_;

private:
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work_;
    std::thread thread_;
};

TEST_F(AgentXPCClientConnectionTest, ALateNoticeAboutAReplacedConnectionLeavesTheCurrentOneInPlace) {
    auto waiting = startHealth();
    waitForCalls(0, 1);
    auto failing = startHealth();
    waitForCalls(0, 2);
    // The link fails for one call: the connection is dropped, though the first call still waits on it.
    connection(0)->failCall(1, makeIpcError(IpcErrorCode::connectionInterrupted));
    EXPECT_EQ(errorOf(std::move(failing)), AgentXPCError::remoteFailure("The connection was interrupted"));
    settle();

    factory_.setConnectionSetup([](FakeIpcConnection& made) {
        made.setAutomaticAnswer([](const IpcBytes& request) {
            return FakeIpcAnswer{healthReply(request, 2), {}, {}};
        });
    });
    EXPECT_EQ(resultOf(startHealth())->latestRevision, 2u);
    ASSERT_EQ(factory_.connections().size(), 2u);
    // Now the old connection reports its interruption: the new one stays in use.
    connection(0)->interrupt();
    settle();
    EXPECT_EQ(resultOf(startHealth())->latestRevision, 2u);
    EXPECT_EQ(factory_.connections().size(), 2u);
    EXPECT_EQ(connection(1)->callCount(), 2u);
    EXPECT_EQ(connection(1)->invalidationCount(), 0u);
    // A call already waiting on the old connection still completes through its own reply.
    connection(0)->reply(0, healthReply(connection(0)->request(0), 1), std::nullopt);
    EXPECT_EQ(resultOf(std::move(waiting))->latestRevision, 1u);
}

TEST_F(AgentXPCClientConnectionTest, AMissingProxyOrAnEmptyReplyFailsTheCallAndKeepsTheConnection) {
    factory_.setConnectionSetup([](FakeIpcConnection& made) {
        made.setProxyAvailable(false);
        made.setAutomaticAnswer([](const IpcBytes&) { return FakeIpcAnswer{}; });
    });
    EXPECT_EQ(errorOf(startHealth()), AgentXPCError::missingProxy());
    connection(0)->setProxyAvailable(true);
    EXPECT_EQ(errorOf(startHealth()), AgentXPCError::emptyResponse());
    EXPECT_EQ(factory_.connections().size(), 1u);
    EXPECT_EQ(connection(0)->invalidationCount(), 0u);
    // The client's connection is a per-user one, made once and activated once.
    EXPECT_EQ(connection(0)->activationCount(), 1u);
    EXPECT_EQ(connection(0)->service()->scope(), IpcServiceScope::user);

    client_.reset();
    EXPECT_EQ(connection(0)->invalidationCount(), 1u);
}

TEST_F(AgentXPCClientConnectionTest, AReplyAndALateConnectionErrorCompleteTheCallOnce) {
    auto call = startHealth();
    waitForCalls(0, 1);
    connection(0)->reply(0, healthReply(connection(0)->request(0), 5), std::nullopt);
    connection(0)->failCall(0, makeIpcError(IpcErrorCode::connectionInterrupted));
    connection(0)->reply(0, IpcBytes{'x'}, std::nullopt);
    EXPECT_EQ(resultOf(std::move(call))->latestRevision, 5u);
}

TEST(XPCReplyGateTest, PassesOnlyTheFirstOutcome) {
    std::vector<std::string> outcomes;
    XPCReplyGate gate([&](std::exception_ptr error, IpcBytes bytes) {
        outcomes.push_back(error ? "error" : std::string(bytes.begin(), bytes.end()));
    });
    gate.resume(IpcBytes{'o', 'k'});
    gate.resume(std::make_exception_ptr(AgentXPCError::emptyResponse()));
    gate.resume(IpcBytes{'n', 'o'});
    EXPECT_EQ(outcomes, std::vector<std::string>{"ok"});
}

} // namespace
} // namespace orvella
