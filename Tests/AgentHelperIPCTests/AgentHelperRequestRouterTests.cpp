/*
 * Checks that AgentHelperRequestRouter keeps a record of which connection holds a session and
 * guards a FakeControlHandler with it. An acquisition from a second connection is answered as
 * already active, and a request for a session the connection does not hold throws an
 * AgentHelperTransportErrorCode; neither reaches the handler. Everything else is forwarded.
 * Answers that end a session, a lost connection and a restore naming no session all drop the
 * record. Each test routes wire requests as connections a and b, then checks the handler's
 * recorded calls and the router's later answers.
 */
#include "AgentHelperLinkTestSupport.hpp"

#include <AgentHelperIPC/AgentHelperTransportErrorCode.hpp>
#include <AgentHelperIPC/Server/AgentHelperRequestRouter.hpp>
#include <gtest/gtest.h>
#include <thread>

namespace orvella {
namespace {

using namespace orvella::test;
using Calls = std::vector<std::string>;

// One handler and router per test, so records never carry over; a and b are random connection
// identifiers standing for two clients.
class RouterTest : public ::testing::Test {
protected:
    std::shared_ptr<FakeControlHandler> handler = std::make_shared<FakeControlHandler>();
    AgentHelperRequestRouter router{handler};
    const UUID a = UUID::random();
    const UUID b = UUID::random();

    // std::get throws if the router answers anything but an acquisition, which fails the test.
    SessionAcquisitionResult acquire(const UUID& connection) {
        const auto response = router.route(AgentHelperWireRequest::acquire(acquireRequest()), connection);
        return std::get<AgentHelperWireResponse::Acquisition>(response.value).result;
    }
    // The session a grant names; fails the test for any other answer.
    SessionID acquired(const UUID& connection) {
        const auto result = acquire(connection);
        const auto* acquired = std::get_if<SessionAcquisitionResult::Acquired>(&result.value);
        EXPECT_NE(acquired, nullptr);
        // The nil-identifier fallback only lets the test run on after the EXPECT_NE above has
        // already failed.
        return acquired ? acquired->grant.sessionID : SessionID{UUID{}};
    }
    // Compares the whole result, so a grant or any other rejection counts as false.
    bool alreadyActive(const UUID& connection) {
        return acquire(connection) ==
               SessionAcquisitionResult::rejected(SessionAcquisitionRejection::sessionAlreadyActive);
    }
    // The transport code the router refused the request with, or 0 when it routed it.
    std::int64_t refusal(const AgentHelperWireRequest& request, const UUID& connection) {
        // The routed response is discarded; only whether a transport code was thrown matters, and
        // any other exception still fails the test.
        try {
            router.route(request, connection);
        } catch (const AgentHelperTransportErrorCode& code) {
            return code.rawValue();
        }
        return 0;
    }
};

TEST_F(RouterTest, AnotherConnectionsAcquisitionIsRefusedWithoutReachingTheHandler) {
    acquired(a);
    // b is turned away while the handler's call list still holds only a's acquisition.
    EXPECT_TRUE(alreadyActive(b));
    EXPECT_EQ(handler->calls(), (Calls{"acquire"}));
    // The owner's own second acquisition does reach it.
    acquire(a);
    EXPECT_EQ(handler->calls(), (Calls{"acquire", "acquire"}));
}

TEST_F(RouterTest, RequestsForASessionTheConnectionDoesNotHoldAreRefusedWithCodeSeven) {
    const auto held = acquired(a);
    const auto unknown = SessionID{UUID::random()};
    struct Case {
        const char* name;
        AgentHelperWireRequest request;
        UUID connection;
    };
    // Each of update, release and named restore is tried against a's session from b, and against a
    // never-granted session from a.
    const std::vector<Case> cases{
        {"update of another connection's session", AgentHelperWireRequest::update(updateRequest(held)), b},
        {"release of another connection's session", AgentHelperWireRequest::release({held}), b},
        {"named restore of another connection's session", AgentHelperWireRequest::restore({held}), b},
        {"update of a session without a record", AgentHelperWireRequest::update(updateRequest(unknown)), a},
        {"release of a session without a record", AgentHelperWireRequest::release({unknown}), a},
        {"named restore of a session without a record", AgentHelperWireRequest::restore({unknown}), a},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every one of the six cases is refused with the same code.
        EXPECT_EQ(refusal(c.request, c.connection), 7);
    }
    // None of the refused requests reached the handler.
    EXPECT_EQ(handler->calls(), (Calls{"acquire"}));
}

// Which answers end the record of the session they name.
TEST_F(RouterTest, AnswersThatEndTheSessionEndItsRecord) {
    // Each case acquires as a, routes the scripted answer, and then probes with an update at
    // sequence 2; the probe is refused exactly when the record ended. An acquisition from b is
    // rejected exactly when the record survived. Busy and stale answers keep the record; expiry,
    // failure, noActiveSession and wrongSession end it.
    const auto restoration = RestorationResult::appleOwnershipVerified();
    struct Case {
        const char* name;
        std::function<void(FakeControlHandler&)> script;
        std::function<AgentHelperWireRequest(const SessionID&)> request;
        bool recordEnds;
    };
    const auto update = [](const SessionID& s) { return AgentHelperWireRequest::update(updateRequest(s)); };
    const auto release = [](const SessionID& s) { return AgentHelperWireRequest::release({s}); };
    const auto restore = [](const SessionID& s) { return AgentHelperWireRequest::restore({s}); };
    const auto updateAnswers = [](UpdateControlResult result) {
        return [result](FakeControlHandler& h) { h.onUpdate = [result](const auto&) { return result; }; };
    };
    const auto releaseAnswers = [](ReleaseSessionResult result) {
        return [result](FakeControlHandler& h) { h.onRelease = [result](const auto&) { return result; }; };
    };
    const auto restoreAnswers = [](RestoreSystemControlResult result) {
        return [result](FakeControlHandler& h) { h.onRestore = [result](const auto&) { return result; }; };
    };
    const auto sampleReceipt = ControlApplicationReceipt{
        ControlSequence::validating(1), NormalizedDemand::zero, ControlApplicationKind::applied};
    const std::vector<Case> cases{
        {"update applied", updateAnswers(UpdateControlResult::applied(sampleReceipt, sampleLease)), update,
         false},
        {"update raised", updateAnswers(UpdateControlResult::raised(sampleReceipt, sampleLease)), update,
         false},
        {"update duplicate", updateAnswers(UpdateControlResult::duplicate(sampleReceipt)), update, false},
        {"update stale", updateAnswers(UpdateControlResult::rejected(UpdateControlRejection::staleSequence)),
         update, false},
        {"update expired", updateAnswers(UpdateControlResult::expired(restoration)), update, true},
        {"update expired during I/O", updateAnswers(UpdateControlResult::expiredDuringIO(restoration)),
         update, true},
        {"update relinquished", updateAnswers(UpdateControlResult::relinquished(restoration)), update, true},
        {"update failed to apply",
         updateAnswers(
             UpdateControlResult::applicationFailed(ControlApplyFailureReason::ioFailure, restoration)),
         update, true},
        {"update of a session the helper no longer holds",
         updateAnswers(UpdateControlResult::rejected(UpdateControlRejection::noActiveSession)), update, true},
        {"update of a session that is not the live one",
         updateAnswers(UpdateControlResult::rejected(UpdateControlRejection::wrongSession)), update, true},
        {"release busy",
         releaseAnswers(ReleaseSessionResult::rejected(ReleaseSessionRejection::operationInProgress)),
         release, false},
        {"release without override", releaseAnswers(ReleaseSessionResult::releasedWithoutOverride()), release,
         true},
        {"release restored", releaseAnswers(ReleaseSessionResult::restored(restoration)), release, true},
        {"release of a session the helper no longer holds",
         releaseAnswers(ReleaseSessionResult::rejected(ReleaseSessionRejection::noActiveSession)), release,
         true},
        {"restore busy",
         restoreAnswers(RestoreSystemControlResult::rejected(RestoreRequestRejection::operationInProgress)),
         restore, false},
        {"restore of a session that is not the live one",
         restoreAnswers(RestoreSystemControlResult::rejected(RestoreRequestRejection::wrongSession)), restore,
         true},
        {"restore restored", restoreAnswers(RestoreSystemControlResult::restored(restoration)), restore,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh handler and router per case, so one case's record cannot leak into the next.
        auto handler = std::make_shared<FakeControlHandler>();
        c.script(*handler);
        AgentHelperRequestRouter router{handler};
        const auto response = router.route(AgentHelperWireRequest::acquire(acquireRequest()), a);
        const auto session = std::get<SessionAcquisitionResult::Acquired>(
                                 std::get<AgentHelperWireResponse::Acquisition>(response.value).result.value)
                                 .grant.sessionID;
        // The response itself is not checked here; only its effect on the record is.
        router.route(c.request(session), a);
        bool refused = false;
        try {
            // Sequence 2 follows the default 1 used by the "update" request, and the default
            // onUpdate applies it when it gets through.
            router.route(AgentHelperWireRequest::update(updateRequest(session, 2)), a);
        } catch (const AgentHelperTransportErrorCode&) {
            refused = true;
        }
        EXPECT_EQ(refused, c.recordEnds);
        // With the record gone, another connection may acquire.
        const auto other = router.route(AgentHelperWireRequest::acquire(acquireRequest()), b);
        EXPECT_EQ(std::holds_alternative<SessionAcquisitionResult::Rejected>(
                      std::get<AgentHelperWireResponse::Acquisition>(other.value).result.value),
                  !c.recordEnds);
    }
}

TEST_F(RouterTest, ARestoreNamingNoSessionComesFromAnyConnectionAndClearsEveryRecord) {
    // b holds nothing, yet its unnamed restore still reaches the handler.
    const auto held = acquired(a);
    handler->onRestore = [](const auto&) {
        return RestoreSystemControlResult::rejected(RestoreRequestRejection::operationInProgress);
    };
    router.route(AgentHelperWireRequest::restore({}), b);
    // The busy answer leaves a's record, so a's update still routes.
    EXPECT_EQ(refusal(AgentHelperWireRequest::update(updateRequest(held)), a), 0);

    handler->onRestore = [](const auto&) {
        return RestoreSystemControlResult::restored(RestorationResult::notRequired());
    };
    // A restored answer, even one where no restoration was required, clears the record.
    router.route(AgentHelperWireRequest::restore({}), b);
    // Sequence 2 keeps this update from matching the earlier one; it is refused because the record
    // is gone.
    EXPECT_EQ(refusal(AgentHelperWireRequest::update(updateRequest(held, 2)), a), 7);
    // The refused second update never reached the handler: one update appears between the two
    // unnamed restores.
    EXPECT_EQ(handler->calls(), (Calls{"acquire", "restore:none", "update:" + text(held), "restore:none"}));
}

TEST_F(RouterTest, HealthIsAnsweredForAnyConnectionAndTouchesNoRecord) {
    const auto held = acquired(a);
    // b holds nothing, but health still gets the handler's snapshot.
    const auto response = router.route(AgentHelperWireRequest::health(), b);
    EXPECT_EQ(response, AgentHelperWireResponse::health(sampleHealth));
    EXPECT_EQ(refusal(AgentHelperWireRequest::update(updateRequest(held)), a), 0);
    // a's record survives the health call, so b is still turned away.
    EXPECT_TRUE(alreadyActive(b));
}

TEST_F(RouterTest, ALostConnectionHasItsSessionRestoredOnceAndTheRecordRemoved) {
    // Losing a connection that holds nothing makes no handler call.
    router.connectionInvalidated(a); // holds nothing: no handler call
    EXPECT_TRUE(handler->calls().empty());

    const auto held = acquired(a);
    // The restore's outcome does not keep the record.
    handler->onRestore = [](const auto&) {
        return RestoreSystemControlResult::rejected(RestoreRequestRejection::operationInProgress);
    };
    // b holds no record, so this adds nothing to the calls.
    router.connectionInvalidated(b);
    router.connectionInvalidated(a);
    // The first loss of a removed the record despite the busy answer, so the repeat does not
    // restore again.
    router.connectionInvalidated(a);
    EXPECT_EQ(handler->calls(), (Calls{"acquire", "restore:" + text(held)}));
    // b can now acquire, which shows that a's record is gone.
    acquired(b);
}

// A session can end inside the helper (its lease runs out) without a result telling the router. The
// connection's next grant replaces the stale record, so a loss restores the live session and leaves no
// record behind that would refuse every later acquisition.
TEST_F(RouterTest, ANewGrantReplacesTheConnectionsStaleRecord) {
    const auto expired = acquired(a);
    // The default onAcquire grants a fresh session, and it replaces the record of the first one.
    const auto live = acquired(a);
    router.connectionInvalidated(a);
    // Only the live session is restored on loss, not the replaced one.
    EXPECT_EQ(handler->calls(), (Calls{"acquire", "acquire", "restore:" + text(live)}));
    // The replaced session is no longer held by a, so its update is refused.
    EXPECT_EQ(refusal(AgentHelperWireRequest::update(updateRequest(expired)), a), 7);
    // The loss also removed the live record, so b is granted.
    acquired(b);
}

TEST_F(RouterTest, AnAcquisitionAnsweredSessionExpiredEndsTheConnectionsRecord) {
    acquired(a);
    // From here on, a's acquisitions are answered sessionExpired.
    handler->onAcquire = [](const auto&) {
        return SessionAcquisitionResult::rejected(SessionAcquisitionRejection::sessionExpired);
    };
    acquire(a);
    router.connectionInvalidated(a);
    // No restore follows the loss, because the sessionExpired answer already ended a's record.
    EXPECT_EQ(handler->calls(), (Calls{"acquire", "acquire"}));
    // b is not turned away, so no record remains.
    EXPECT_FALSE(alreadyActive(b));
}

TEST_F(RouterTest, TheHandlerSeesOneCallAtATime) {
    handler->onUpdate = [](const ControlUpdateRequest& request) {
        // The yield lengthens each handler call, so overlapping calls are more likely to be
        // caught.
        std::this_thread::yield(); // widens the window in which a second call could come in
        return UpdateControlResult::applied(receipt(request), sampleLease);
    };
    const auto held = acquired(a);
    std::vector<std::thread> threads;
    // Thread 0 updates a's session, thread 1 drops and queries b, and threads 2 and 3 try to
    // release a's session as b and then update it as a. Only whether two handler calls ran at once
    // is checked, not the outcome of each call.
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                if (t == 0) {
                    router.route(AgentHelperWireRequest::update(updateRequest(held)), a);
                } else if (t == 1) {
                    // b never acquires, so this only exercises the router's invalidation path
                    // alongside the other calls.
                    router.connectionInvalidated(b);
                    router.route(AgentHelperWireRequest::health(), b);
                } else {
                    try {
                        // b does not hold a's session, so the release is refused by throwing; it
                        // is caught and ignored.
                        router.route(AgentHelperWireRequest::release({held}), b);
                    } catch (const AgentHelperTransportErrorCode&) {
                    }
                    router.route(AgentHelperWireRequest::update(updateRequest(held)), a);
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    // overlapped stays false only if no handler call began while another was still running.
    EXPECT_FALSE(handler->overlapped());
}

} // namespace
} // namespace orvella
