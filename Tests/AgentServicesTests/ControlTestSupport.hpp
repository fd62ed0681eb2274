// Test support for the control loop and the lifecycle: a helper client that answers as scripted and can
// hold a reply open, a status provider that can be changed or held, and a driver that runs the actors'
// coroutines on one hand-run io_context.
#pragma once

#include <AgentServices/ControlRequestIDGenerating.hpp>
#include <AgentServices/HelperProvisioningStatusProviding.hpp>
#include <FanControlContracts/HelperControlClient.hpp>
#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>
#include <asio/redirect_error.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <concepts>
#include <deque>
#include <exception>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orvella::test {

inline const LeaseDuration fullLease = LeaseDuration::validatingNanoseconds(50'400'000'000);

// Calls parked until the test lets them go, oldest first.
class HeldCalls {
public:
    // Holds the next call, or the next call of one kind ("acquire", "update"...).
    void holdNext(std::string kind = {}) { holdNext_ = std::move(kind); }
    std::size_t count() const { return held_.size(); }
    // Lets the oldest held call take its answer; false when none is held.
    bool releaseOldest() {
        if (held_.empty()) {
            return false;
        }
        held_.front()->cancel();
        held_.pop_front();
        return true;
    }

    asio::awaitable<void> waitIfHeld(std::string kind) {
        if (!holdNext_ || (!holdNext_->empty() && *holdNext_ != kind)) {
            co_return;
        }
        holdNext_.reset();
        auto timer = std::make_shared<asio::steady_timer>(co_await asio::this_coro::executor,
                                                          asio::steady_timer::time_point::max());
        held_.push_back(timer);
        std::error_code cancelled;
        co_await timer->async_wait(asio::redirect_error(asio::use_awaitable, cancelled));
    }

private:
    std::optional<std::string> holdNext_;
    std::deque<std::shared_ptr<asio::steady_timer>> held_;
};

// One scripted answer: a fixed result, a thrown error, or a function of the request.
template <typename Result, typename Request> struct Step {
    Step(Result value) : respond([value](const Request&) { return value; }) {} // NOLINT: implicit
    Step(HelperControlClientError::Case error)                                 // NOLINT: implicit
        : respond([error](const Request&) -> Result { throw HelperControlClientError{error}; }) {}
    Step(std::exception_ptr error) // NOLINT: implicit
        : respond([error](const Request&) -> Result { std::rethrow_exception(error); }) {}
    template <std::invocable<const Request&> F>
    Step(F function) : respond(std::move(function)) {} // NOLINT: implicit

    std::function<Result(const Request&)> respond;
};

// Answers each kind of call from its own script, oldest step first, and by default once a script is
// empty: a fresh session with the full lease, an applied update renewing the full lease, a verified
// restoration, a release without override, a successful reconnect. Writes down every call as
// "reconnect", "acquire", "update s<n>#<sequence>", "restore s<n>" or "restore none", "release s<n>",
// where s<n> is the n-th session identifier the client has seen.
class ScriptedHelperControlClient final : public HelperControlClient {
public:
    std::deque<std::exception_ptr> reconnects; // a null entry succeeds
    std::deque<Step<SessionAcquisitionResult, AcquireSessionRequest>> acquisitions;
    std::deque<Step<UpdateControlResult, ControlUpdateRequest>> updates;
    std::deque<Step<RestoreSystemControlResult, RestoreSystemControlRequest>> restorations;
    std::deque<Step<ReleaseSessionResult, ReleaseSessionRequest>> releases;
    LeaseDuration lease = fullLease;
    HeldCalls held;

    std::vector<std::string> calls;
    std::vector<AcquireSessionRequest> acquireRequests;
    std::vector<ControlUpdateRequest> updateRequests;

    asio::awaitable<void> reconnect() override {
        calls.emplace_back("reconnect");
        co_await held.waitIfHeld("reconnect");
        if (!reconnects.empty()) {
            auto error = reconnects.front();
            reconnects.pop_front();
            if (error) {
                std::rethrow_exception(error);
            }
        }
    }
    asio::awaitable<SessionAcquisitionResult> acquireSession(AcquireSessionRequest request) override {
        calls.emplace_back("acquire");
        acquireRequests.push_back(request);
        co_await held.waitIfHeld("acquire");
        if (acquisitions.empty()) {
            const SessionID session{UUID::random()};
            name(session);
            co_return SessionAcquisitionResult::acquired(SessionGrant{session, lease});
        }
        co_return take(acquisitions).respond(request);
    }
    asio::awaitable<UpdateControlResult> updateControl(ControlUpdateRequest request) override {
        calls.push_back("update " + name(request.sessionID) + "#" +
                        std::to_string(request.sequence.rawValue()));
        updateRequests.push_back(request);
        co_await held.waitIfHeld("update");
        if (updates.empty()) {
            co_return UpdateControlResult::applied(
                {request.sequence, request.demand, ControlApplicationKind::applied}, lease);
        }
        co_return take(updates).respond(request);
    }
    asio::awaitable<RestoreSystemControlResult>
    restoreSystemControl(RestoreSystemControlRequest request) override {
        calls.push_back("restore " + (request.sessionID ? name(*request.sessionID) : std::string("none")));
        co_await held.waitIfHeld("restore");
        if (restorations.empty()) {
            co_return RestoreSystemControlResult::restored(RestorationResult::appleOwnershipVerified());
        }
        co_return take(restorations).respond(request);
    }
    asio::awaitable<ReleaseSessionResult> releaseSession(ReleaseSessionRequest request) override {
        calls.push_back("release " + name(request.sessionID));
        co_await held.waitIfHeld("release");
        if (releases.empty()) {
            co_return ReleaseSessionResult::releasedWithoutOverride();
        }
        co_return take(releases).respond(request);
    }

    // The n-th session identifier seen (from 1), as the call log names it.
    SessionID session(std::size_t n) const { return sessions_.at(n - 1); }
    // A grant of a new session, named in the call log like the default ones.
    SessionGrant grant(LeaseDuration granted) {
        const SessionID session{UUID::random()};
        name(session);
        return SessionGrant{session, granted};
    }
    // Takes the calls written down so far.
    std::vector<std::string> takeCalls() { return std::exchange(calls, {}); }

private:
    template <typename T> static T take(std::deque<T>& script) {
        T step = std::move(script.front());
        script.pop_front();
        return step;
    }
    std::string name(const SessionID& session) {
        for (std::size_t i = 0; i < sessions_.size(); ++i) {
            if (sessions_[i] == session) {
                return "s" + std::to_string(i + 1);
            }
        }
        sessions_.push_back(session);
        return "s" + std::to_string(sessions_.size());
    }

    std::vector<SessionID> sessions_;
};

// The receipt of an update as a helper that applied it exactly gives it.
inline ControlApplicationReceipt receiptFor(const ControlUpdateRequest& request,
                                            ControlApplicationKind kind = ControlApplicationKind::applied) {
    return {request.sequence, request.demand, kind};
}

class SequentialRequestIDs final : public ControlRequestIDGenerating {
public:
    RequestID makeRequestID() override {
        UUID::Bytes bytes{};
        bytes[15] = static_cast<std::uint8_t>(++count);
        return RequestID{UUID{bytes}};
    }
    int count = 0;
};

class ScriptedStatusProvider final : public HelperProvisioningStatusProviding {
public:
    explicit ScriptedStatusProvider(HelperProvisioningStatus status) : status(status) {}
    asio::awaitable<HelperProvisioningStatus> currentStatus() override {
        ++queries;
        co_await held.waitIfHeld("status");
        co_return status;
    }
    HelperProvisioningStatus status;
    int queries = 0;
    HeldCalls held;
};

// Runs the actors' coroutines on one io_context that only the test thread runs, so that every
// interleaving is chosen by the test.
class ActorDriver {
public:
    template <typename T> using Pending = std::shared_ptr<std::optional<T>>;

    // Starts an operation and runs everything that is ready; the result is present once it has ended.
    template <typename T> Pending<T> start(asio::awaitable<T> operation) {
        auto result = std::make_shared<std::optional<T>>();
        asio::co_spawn(io, std::move(operation), [result](std::exception_ptr error, T value) {
            if (error) {
                ADD_FAILURE() << "an actor operation threw";
                return;
            }
            *result = std::move(value);
        });
        settle();
        return result;
    }
    // Runs an operation that must end without outside help.
    template <typename T> T run(asio::awaitable<T> operation) {
        auto result = start(std::move(operation));
        if (!*result) {
            ADD_FAILURE() << "the operation did not end";
            return T{};
        }
        return std::move(**result);
    }
    void run(asio::awaitable<void> operation) {
        auto ended = std::make_shared<bool>(false);
        asio::co_spawn(io, std::move(operation), [ended](std::exception_ptr error) {
            EXPECT_FALSE(error) << "an actor operation threw";
            *ended = true;
        });
        settle();
        EXPECT_TRUE(*ended) << "the operation did not end";
    }
    void settle() {
        io.restart();
        io.poll();
    }

    asio::io_context io;
};

} // namespace orvella::test
