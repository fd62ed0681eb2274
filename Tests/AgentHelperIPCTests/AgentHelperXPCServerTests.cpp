/*
 * Exercises the helper's server side: the authorizer that admits only the console user's own
 * non-root processes, and the server that joins a fake listener, a fake control handler and that
 * authorizer. The fixture activates the server in SetUp and opens fake agent connections with
 * chosen credentials. It encodes requests with the wire codec and captures each reply through the
 * connection's reply callback. The tests check admission, one exported service per connection, and
 * transport error codes for bad frames. They also check that a held session is restored when its
 * connection is lost or its user leaves the console, and that invalidating the server stops only
 * new connections.
 */
#include "AgentHelperLinkTestSupport.hpp"

#include <AgentHelperIPC/Server/ActiveConsoleAgentAuthorizer.hpp>
#include <AgentHelperIPC/Server/AgentHelperXPCServer.hpp>
#include <AgentHelperIPC/Server/AgentHelperXPCService.hpp>
#include <Platform/ConsoleUser/Testing/FakeConsoleUserSource.hpp>
#include <Platform/IPC/Testing/FakeIpcListener.hpp>
#include <gtest/gtest.h>

namespace orvella {
namespace {

using namespace orvella::test;
using Calls = std::vector<std::string>;

// Each case builds a fresh authorizer over its own fake console. The table expects admission only
// when four things hold: the process identifier is positive, the peer's user is non-root, it
// matches the console user, and that console user has a name that is not loginwindow. The peer's
// group never changes the answer.
TEST(ActiveConsoleAgentAuthorizerTest, AdmitsOnlyTheConsoleUsersOwnProcesses) {
    struct Case {
        const char* name;
        std::optional<ConsoleUser> console;
        AgentHelperPeerIdentity peer;
        bool admitted;
    };
    const ConsoleUser ada{"ada", 501};
    const std::vector<Case> cases{
        {"the console user's process", ada, {4242, 501, 20}, true},
        {"whatever its group", ada, {4242, 501, 0}, true},
        {"another logged-in user", ada, {4242, 502, 20}, false},
        {"root", ada, {4242, 0, 0}, false},
        {"root, even when root is at the console", ConsoleUser{"root", 0}, {4242, 0, 0}, false},
        {"no process identifier", ada, {0, 501, 20}, false},
        {"a negative process identifier", ada, {-1, 501, 20}, false},
        {"only the login window at the console", ConsoleUser{"loginwindow", 501}, {4242, 501, 20}, false},
        {"a console user without a name", ConsoleUser{"", 501}, {4242, 501, 20}, false},
        {"no console at all", std::nullopt, {4242, 501, 20}, false},
    };
    for (const auto& c : cases) {
        // Tags any failing expectation with the case name, so the loop's failures can be told
        // apart.
        SCOPED_TRACE(c.name);
        auto console = std::make_shared<FakeConsoleUserSource>(c.console);
        EXPECT_EQ(ActiveConsoleAgentAuthorizer{console}.permits(c.peer), c.admitted);
    }
    // The console is asked afresh every time.
    auto console = std::make_shared<FakeConsoleUserSource>(ada);
    const ActiveConsoleAgentAuthorizer authorizer{console};
    EXPECT_TRUE(authorizer.permits({4242, 501, 20}));
    // The peer keeps user 501 while the console now holds 502, so the same credentials that were
    // admitted a moment ago are refused.
    console->set(ConsoleUser{"grace", 502});
    EXPECT_FALSE(authorizer.permits({4242, 501, 20}));
    // Two permits calls give two console queries, so nothing from the first answer is kept.
    EXPECT_EQ(console->queries(), 2);
}

// What a reply carried.
struct Reply {
    // Set when the callback received data; tests dereference it only after a successful call.
    std::optional<IpcBytes> data;
    // Set when the callback received an error; transportCode reads its domain and code.
    std::optional<IpcError> error;
    // Counts callback invocations, so a test can prove each frame was answered exactly once.
    int count = 0;
};

class ServerTest : public ::testing::Test {
protected:
    // Records the name of each request it handles, which the tests compare as Calls.
    std::shared_ptr<FakeControlHandler> handler = std::make_shared<FakeControlHandler>();
    std::shared_ptr<FakeIpcListener> listener = std::make_shared<FakeIpcListener>();
    // Starts with user 501 at the console, which makes connectAgent's default user admissible.
    std::shared_ptr<FakeConsoleUserSource> console =
        std::make_shared<FakeConsoleUserSource>(ConsoleUser{"ada", 501});
    // Incremented by the server's lost-connection callback, once per connection that ends.
    int lost = 0;
    // Declared after handler, listener, console and lost so they already exist when the server is
    // built. The nullopt means there is no code-identity requirement.
    AgentHelperXPCServer server{listener, std::nullopt, handler,
                                std::make_shared<ActiveConsoleAgentAuthorizer>(console), [this] { ++lost; }};
    AgentHelperWireCodec codec;

    // Activating in SetUp lets every test connect at once.
    void SetUp() override { server.activate(); }

    // Returns nullptr when the listener refuses the peer. Only the user varies; the process
    // identifier 4242 and group 20 stay fixed.
    std::shared_ptr<FakeIpcConnection> connectAgent(uid_t user = 501) {
        return listener->connect(
            IpcPeerCredentials{.processIdentifier = 4242, .userIdentifier = user, .groupIdentifier = 20});
    }
    // The lambda captures reply by reference, so the fake must invoke it before deliverCall
    // returns; otherwise count stays 0 and the count checks fail.
    static Reply call(FakeIpcConnection& connection, IpcBytes frame) {
        Reply reply;
        EXPECT_TRUE(connection.deliverCall(std::move(frame), [&reply](auto data, auto error) {
            reply.data = std::move(data);
            reply.error = std::move(error);
            ++reply.count;
        }));
        return reply;
    }
    // A fresh random request identifier is used unless the test supplies one to match against the
    // decoded response.
    Reply send(FakeIpcConnection& connection, const AgentHelperWireRequest& request,
               const UUID& requestID = UUID::random()) {
        return call(connection, codec.encodeRequest(request, requestID, AgentHelperProtocolVersion::current));
    }
    // std::get throws std::bad_variant_access, failing the test, if the response is not an
    // acquisition or its result is not Acquired.
    SessionID acquiredOver(FakeIpcConnection& connection) {
        const auto reply = send(connection, AgentHelperWireRequest::acquire(acquireRequest()));
        const auto response = codec.decodeResponse(*reply.data).payload;
        return std::get<SessionAcquisitionResult::Acquired>(
                   std::get<AgentHelperWireResponse::Acquisition>(response.value).result.value)
            .grant.sessionID;
    }
    // Returns 0 when there is no error, which then mismatches any expected code.
    static std::int64_t transportCode(const Reply& reply) {
        EXPECT_FALSE(reply.data);
        EXPECT_EQ(reply.error->domain, AgentHelperTransportErrorCode::errorDomain);
        return reply.error ? reply.error->code : 0;
    }
};

TEST_F(ServerTest, AdmitsTheConsoleUsersAgentAndExportsItsOwnService) {
    // A non-console user and root are both refused at connect time.
    EXPECT_EQ(connectAgent(502), nullptr);
    EXPECT_EQ(connectAgent(0), nullptr);
    auto first = connectAgent();
    auto second = connectAgent();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->activationCount(), 1u);
    // Each admitted connection exports its own service object, which the distinct connectionIDs
    // confirm.
    const auto* one = dynamic_cast<AgentHelperXPCService*>(first->exportedObject().get());
    const auto* two = dynamic_cast<AgentHelperXPCService*>(second->exportedObject().get());
    ASSERT_TRUE(one && two);
    EXPECT_NE(one->connectionID(), two->connectionID());
    // No requirement text: the listener checks no code identity; with one it does.
    EXPECT_FALSE(listener->peerRequirement());
    auto checked = std::make_shared<FakeIpcListener>();
    // A second server with a requirement string; its nullptr lost callback is allowed here.
    AgentHelperXPCServer withRequirement{checked, "identifier \"tech.larkspan.orvella.agent\"", handler,
                                         std::make_shared<ActiveConsoleAgentAuthorizer>(console), nullptr};
    ASSERT_TRUE(checked->peerRequirement());
    // This test program is not the agent.
    EXPECT_EQ(checked->peerRequirement()(IpcPeerCredentials{.processIdentifier = ::getpid(),
                                                            .userIdentifier = ::geteuid(),
                                                            .groupIdentifier = ::getegid()}),
              IpcAdmission::refuse);
}

TEST_F(ServerTest, AnswersEachFrameOnceWithTheResponseOrATransportError) {
    auto agent = connectAgent();
    auto other = connectAgent();
    const auto requestID = UUID::random();
    // Passing requestID explicitly lets the decoded response be checked for the same identifier.
    const auto health = send(*agent, AgentHelperWireRequest::health(), requestID);
    EXPECT_EQ(health.count, 1);
    EXPECT_FALSE(health.error);
    EXPECT_EQ(codec.decodeResponse(*health.data),
              (DecodedAgentHelperResponse{requestID, AgentHelperWireResponse::health(sampleHealth)}));

    // The session belongs to agent, so the last case presents it from other.
    const auto session = acquiredOver(*agent);
    auto version12 = codec.encodeRequest(AgentHelperWireRequest::health(), UUID::random(),
                                         AgentHelperProtocolVersion::current);
    // Overwriting one byte of an otherwise valid health frame gives the frame the case below names
    // version 1.2.
    version12[7] = 2;
    struct Case {
        const char* name;
        Reply reply;
        std::int64_t code;
    };
    // Each call runs while the vector is built, in order. Every case except the last goes over
    // agent.
    const std::vector<Case> cases{
        {"version 1.2", call(*agent, version12), 4},
        {"not a frame", call(*agent, IpcBytes{1, 2, 3}), 3},
        {"over the budget", call(*agent, IpcBytes(1025, 0)), 1},
        {"a response frame",
         call(*agent, codec.encodeResponse(AgentHelperWireResponse::health(sampleHealth), UUID::random(),
                                           AgentHelperProtocolVersion::current)),
         5},
        {"another connection's session", send(*other, AgentHelperWireRequest::update(updateRequest(session))),
         7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.reply.count, 1);
        EXPECT_EQ(transportCode(c.reply), c.code);
    }
    // Only health and acquire reached the handler, so none of the refused frames was passed on.
    EXPECT_EQ(handler->calls(), (Calls{"health", "acquire"}));
    // The connection stays open.
    EXPECT_FALSE(send(*agent, AgentHelperWireRequest::update(updateRequest(session))).error);
}

TEST_F(ServerTest, ALostConnectionRestoresItsSessionOnceAndIsForgotten) {
    auto agent = connectAgent();
    auto idle = connectAgent();
    const auto session = acquiredOver(*agent);
    // The connection is both interrupted and invalidated, yet the calls show one restore, so the
    // session is handed back only once.
    agent->interrupt();
    agent->invalidateFromPeer();
    EXPECT_EQ(handler->calls(), (Calls{"acquire", "restore:" + text(session)}));
    EXPECT_EQ(lost, 1);
    // A connection that held nothing makes no restore.
    idle->invalidateFromPeer();
    EXPECT_EQ(handler->calls().size(), 2u);
    EXPECT_EQ(lost, 2);
    // Its session gone, another agent connection may acquire.
    auto next = connectAgent();
    // acquiredOver throws if this is not Acquired, proving the old session was released.
    acquiredOver(*next);
}

// The console rule, and the installed agent's group when there is one, are decided from the credentials
// before any identity check.
TEST_F(ServerTest, TheConsoleRuleAndTheAgentsGroupArePreChecks) {
    // The local server is destroyed when the lambda returns, yet the returned pre-check is called
    // afterwards, so it must work without that server.
    const auto preCheckOf = [&](std::optional<AgentHelperInstalledAgent> installed) {
        if (!installed) {
            return listener->peerPreCheck();
        }
        auto other = std::make_shared<FakeIpcListener>();
        AgentHelperXPCServer server{
            other, AgentHelperPeerPolicy{"identifier \"tech.larkspan.orvella.agent\"", installed}, handler,
            std::make_shared<ActiveConsoleAgentAuthorizer>(console), nullptr};
        return other->peerPreCheck();
    };
    const AgentHelperInstalledAgent agent{"/usr/lib/orvella/Orvella/MacOS/Vaskel", 777};
    // An installed agent without a group: the last case expects every peer refused.
    const AgentHelperInstalledAgent withoutItsGroup{"/usr/lib/orvella/Orvella/MacOS/Vaskel", std::nullopt};
    struct Case {
        const char* name;
        std::optional<AgentHelperInstalledAgent> installed;
        IpcPeerCredentials peer;
        IpcAdmission expected;
    };
    // With an installed agent, the peer needs both the console user and exactly the agent's group;
    // a matching group cannot rescue another user or root.
    const std::vector<Case> cases{
        {"the console user", std::nullopt, {4242, 501, 20}, IpcAdmission::admit},
        {"another user", std::nullopt, {4242, 502, 20}, IpcAdmission::refuse},
        {"root", std::nullopt, {4242, 0, 0}, IpcAdmission::refuse},
        {"the console user with the agent's group", agent, {4242, 501, 777}, IpcAdmission::admit},
        {"the console user with the user's own group", agent, {4242, 501, 20}, IpcAdmission::refuse},
        {"another user with the agent's group", agent, {4242, 502, 777}, IpcAdmission::refuse},
        {"root with the agent's group", agent, {4242, 0, 777}, IpcAdmission::refuse},
        {"an agent group that does not exist", withoutItsGroup, {4242, 501, 777}, IpcAdmission::refuse},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto preCheck = preCheckOf(c.installed);
        ASSERT_TRUE(preCheck);
        EXPECT_EQ(preCheck(c.peer), c.expected);
    }
}

// The refusals of whoever sits at the console now, with or without the agent's group, are reported apart.
TEST_F(ServerTest, TheConsoleUsersRefusalsAreFavouredWhoeverSitsThere) {
    // The favoured-user function reads the console on each call, so a console change shows without
    // rebuilding the server.
    const auto favoured = listener->favouredUser();
    ASSERT_TRUE(favoured);
    EXPECT_EQ(favoured(), std::optional<uid_t>{501});
    console->set(ConsoleUser{"grace", 502});
    EXPECT_EQ(favoured(), std::optional<uid_t>{502});
}

// When the console passes to another user, the connections of the user who left end, and whatever session
// they held is handed back: when asked, and as soon as the next user's agent is admitted.
TEST_F(ServerTest, ConnectionsOfAUserWhoLeftTheConsoleEnd) {
    auto first = connectAgent();
    auto second = connectAgent();
    const auto session = acquiredOver(*first);
    // The console is unchanged, so this call closes nothing.
    server.closeConnectionsNoLongerPermitted();
    EXPECT_EQ(first->invalidationCount() + second->invalidationCount(), 0u);

    console->set(ConsoleUser{"grace", 502});
    // Both of ada's connections end, the one session is restored once, and lost reaches 2.
    server.closeConnectionsNoLongerPermitted();
    EXPECT_EQ(first->invalidationCount(), 1u);
    EXPECT_EQ(second->invalidationCount(), 1u);
    EXPECT_EQ(handler->calls(), (Calls{"acquire", "restore:" + text(session)}));
    EXPECT_EQ(lost, 2);

    auto grace = connectAgent(502);
    ASSERT_TRUE(grace);
    acquiredOver(*grace);
    console->set(ConsoleUser{"ada", 501});
    // Admitting ada's agent alone ends grace's connection, with no
    // closeConnectionsNoLongerPermitted call.
    ASSERT_TRUE(connectAgent(501));
    EXPECT_EQ(grace->invalidationCount(), 1u);
    EXPECT_EQ(lost, 3);
    // "restore:" is 8 characters, so this checks that the last handler call was a restore.
    EXPECT_EQ(handler->calls().back().substr(0, 8), "restore:");
}

TEST_F(ServerTest, InvalidatingTheServerStopsNewConnectionsAndKeepsAdmittedOnes) {
    auto agent = connectAgent();
    server.invalidate();
    // After invalidate the listener refuses new peers, while agent's existing connection is still
    // answered.
    EXPECT_EQ(connectAgent(), nullptr);
    EXPECT_FALSE(send(*agent, AgentHelperWireRequest::health()).error);
}

} // namespace
} // namespace orvella
