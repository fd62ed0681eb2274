// The lease thread: a fixed-rate tick that polls the deadline and retries failed restorations.
#include <HelperSafetyCore/HelperDeadlineMonitor.hpp>
#include <HelperSafetyCore/RestorationCode.hpp>
#include <string>

namespace orvella {

HelperDeadlineMonitor::HelperDeadlineMonitor(std::shared_ptr<HelperSafetyStateMachine> machine,
                                             std::shared_ptr<EventLogging> logger)
    : machine_(std::move(machine)), logger_(std::move(logger)) {}

// cancelled_ is set under lock_ so that run's wait predicate sees it, and the notify ends the wait
// early. The join still waits for any poll that is already running, so destruction can block for
// as long as a hardware call takes.
HelperDeadlineMonitor::~HelperDeadlineMonitor() {
    {
        const std::lock_guard guard(lock_);
        cancelled_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) {
        thread_.join();
    }
}

void HelperDeadlineMonitor::activate() {
    const std::lock_guard guard(lock_);
    // A second activate call, or a call once the destructor has begun, starts no thread.
    if (thread_.joinable() || cancelled_) {
        return;
    }
    // The thread uses this; the destructor joins it before any member is destroyed.
    thread_ = std::thread([this] { run(); });
}

void HelperDeadlineMonitor::run() {
    // The first look comes one period after activation, not at once.
    auto next = std::chrono::steady_clock::now() + period;
    std::unique_lock guard(lock_);
    // wait_until with a predicate returns true only once cancelled_ is set; on a timeout it
    // returns false and the loop polls.
    while (!wake_.wait_until(guard, next, [this] { return cancelled_; })) {
        // lock_ is released during the poll so that the destructor can mark cancellation without
        // waiting for the hardware.
        guard.unlock();
        pollOnce();
        guard.lock();
        // A look that waited behind a long hardware write is not followed by a burst of catch-up looks.
        const auto now = std::chrono::steady_clock::now();
        // This keeps the fixed grid. With period P and next at t0+P, a poll ending at t0+3.5P
        // moves next through 2P and 3P to t0+4P, giving one look rather than three quick ones.
        next += period;
        while (next <= now) {
            next += period;
        }
    }
}

void HelperDeadlineMonitor::pollOnce() {
    // pollLock_, separate from lock_, lets only one poll pass run at a time while cancellation
    // stays unblocked.
    const std::lock_guard guard(pollLock_);
    const DeadlinePollResult poll = machine_->pollDeadline();
    if (const auto* expired = std::get_if<DeadlinePollResult::Expired>(&poll.value)) {
        // An unverified expiry is only logged here; the retry call below in the same pass takes
        // over its restoration.
        if (!restorationIsComplete(expired->restoration)) {
            logger_->record(ThermalLogLevel::error, "helper.lease_expiry_restore_unverified",
                            {{"restoration", restorationCode(expired->restoration)}});
        }
    }

    const RestorationRetryResult retry = machine_->retryPendingRestoration();
    if (const auto* failed = std::get_if<RestorationRetryResult::Failed>(&retry.value)) {
        // The pause stops growing at its maximum; from then on a failure repeats what was logged.
        if (lastLoggedPause_ != failed->nextPauseNanoseconds) {
            lastLoggedPause_ = failed->nextPauseNanoseconds;
            logger_->record(
                ThermalLogLevel::error, "helper.restore_retry_failed",
                {{"attempt", std::to_string(failed->attempt)},
                 {"restoration", restorationCode(failed->restoration)},
                 {"retry_in_seconds", std::to_string(failed->nextPauseNanoseconds / 1'000'000'000)}});
        }
    } else if (const auto* completed = std::get_if<RestorationRetryResult::Completed>(&retry.value)) {
        // Clearing the last logged pause makes the first failure of any later series log again,
        // even if its pause equals the old one.
        lastLoggedPause_.reset();
        logger_->record(ThermalLogLevel::notice, "helper.restore_retry_succeeded",
                        {{"attempt", std::to_string(completed->attempt)},
                         {"restoration", restorationCode(completed->restoration)}});
    } else if (std::holds_alternative<RestorationRetryResult::NotNeeded>(retry.value)) {
        // Cleared for the same reason as after a completed retry.
        lastLoggedPause_.reset();
    }
}

} // namespace orvella
