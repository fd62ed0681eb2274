// Acquisition, updates and restores of the continuous session, each under its one lock.
#include <SMCWriteCandidate/Mac165AppleSMCIOPort.hpp>
#include <SMCWriteCandidate/Mac165AppleSMCSocketTransport.hpp>
#include <SMCWriteCandidate/Mac165ContinuousControlSession.hpp>
#include <SMCWriteCandidate/Mac165SMCIOError.hpp>
#include <array>
#include <optional>

namespace orvella {

namespace {

using Failure = Mac165ContinuousControlFailure;
using Rejection = Mac165ContinuousControlRejection;

// Runs a step and turns whatever it throws into the session's failure: register metadata or values
// that do not fit the Mac16,5 are a profile mismatch, every other error an input/output failure.
template <typename Step> std::optional<Failure> attempt(Step&& step) {
    // Returns nullopt only when the step finishes without throwing. The catch order matters: the
    // session's own failures must be caught first so that they keep their kind and channel instead
    // of being reclassified.
    try {
        step();
        return std::nullopt;
    } catch (const Failure& failure) {
        return failure;
    } catch (const Mac165SMCIOError& error) {
        const bool profile = error.kind() == Mac165SMCIOError::Kind::metadataMismatch ||
                             error.kind() == Mac165SMCIOError::Kind::malformedValue;
        // Converted failures carry no channel. For example, a firmware refusal or an unavailable
        // connection becomes ioFailure, while a register whose metadata does not match becomes
        // hardwareProfileMismatch.
        return Failure(profile ? Failure::Kind::hardwareProfileMismatch : Failure::Kind::ioFailure);
    } catch (...) {
        // Any other exception type is also reported as ioFailure, so no exception escapes the
        // session's public operations through this helper.
        return Failure(Failure::Kind::ioFailure);
    }
}

} // namespace

// Builds the real socket-backed port and the thread-sleeping waiter, then delegates to the
// injecting constructor.
Mac165ContinuousControlSession::Mac165ContinuousControlSession()
    : Mac165ContinuousControlSession(
          std::make_shared<Mac165AppleSMCIOPort>(std::make_shared<Mac165AppleSMCSocketTransport>()),
          std::make_shared<Mac165ThreadWaiter>()) {}

// Members are initialised in declaration order, and port_ and waiter_ are declared before the
// components that keep references to *port_ and *waiter_. Moving those two below the components
// would dereference empty pointers. The shared pointers also keep both objects alive for as long
// as the components hold references to them.
Mac165ContinuousControlSession::Mac165ContinuousControlSession(std::shared_ptr<Mac165TypedSMCPort> ioPort,
                                                               std::shared_ptr<Mac165CandidateWaiter> waiter)
    : port_(std::move(ioPort)), waiter_(std::move(waiter)), preflight_(*port_),
      ownershipAcquirer_(*port_, *waiter_), ownershipProbe_(*port_), targetWriter_(*port_, *waiter_),
      tachVerifier_(*port_, *waiter_), restoration_(*port_, *waiter_) {}

Mac165ContinuousControlSession::Storage
Mac165ContinuousControlSession::afterRestoration(Mac165CandidateRestorationStatus status) {
    // Any other status, notRequired and unverified included, leaves RestorationRequired. That
    // state makes acquire refuse until restore observes the system back in control.
    if (status == Mac165CandidateRestorationStatus::candidatePostconditionObserved) {
        return Idle{};
    }
    return RestorationRequired{};
}

Mac165ContinuousSessionState Mac165ContinuousControlSession::state() {
    std::lock_guard guard(operationLock_);
    // RestorationRequired is the only remaining alternative, so any storage that is neither active
    // nor Idle reports restorationRequired.
    if (std::holds_alternative<Mac165ContinuousActiveSession>(storage_)) {
        return Mac165ContinuousSessionState::appControlled;
    }
    return std::holds_alternative<Idle>(storage_) ? Mac165ContinuousSessionState::idle
                                                  : Mac165ContinuousSessionState::restorationRequired;
}

Mac165ContinuousReadinessResult
Mac165ContinuousControlSession::probeReadiness(const Mac165CandidateRuntimeContext& context) {
    std::lock_guard guard(operationLock_);
    // Only reads are made here, and storage_ is never changed, so probing is allowed in every
    // session state.
    if (const auto reason = contextValidator_.rejection(context)) {
        return Mac165ContinuousReadinessResult::rejected(Rejection::invalidContext(*reason));
    }
    // This initial value is never returned: when the inspection throws, the function returns the
    // failure before fingerprint is used.
    auto fingerprint = Mac165ContinuousFingerprintOwnership::appleManaged;
    if (const auto failure = attempt([&] { fingerprint = ownershipProbe_.inspectFingerprint(); })) {
        return Mac165ContinuousReadinessResult::failed(*failure);
    }
    // A fingerprint showing force-test on or a manual fan means some override is still present, so
    // the caller is told a recovery is needed rather than that the system owns the fans.
    return Mac165ContinuousReadinessResult::ready(
        fingerprint == Mac165ContinuousFingerprintOwnership::overridePresent
            ? Mac165ContinuousReadinessOwnership::recoveryRequired
            : Mac165ContinuousReadinessOwnership::appleOwned);
}

Mac165ContinuousDemandResult
Mac165ContinuousControlSession::acquire(NormalizedDemand demand,
                                        const Mac165CandidateRuntimeContext& context) {
    std::lock_guard guard(operationLock_);
    // RestorationRequired is also refused here and reported as sessionAlreadyActive, so a session
    // cannot start over fans that were never confirmed restored.
    if (!std::holds_alternative<Idle>(storage_)) {
        return Mac165ContinuousDemandResult::rejected(Rejection::of(Rejection::Kind::sessionAlreadyActive));
    }
    if (const auto reason = contextValidator_.rejection(context)) {
        return Mac165ContinuousDemandResult::rejected(Rejection::invalidContext(*reason));
    }
    // The caller's evidence must say the system was seen managing the fans; the controller itself
    // is read only later, in the preflight.
    if (context.ownership != Mac165OwnershipEvidence::appleManagedObserved) {
        return Mac165ContinuousDemandResult::rejected(
            Rejection::of(Rejection::Kind::appleOwnershipNotObserved));
    }

    // Nothing is written unless the whole preflight passes.
    std::array<Mac165ContinuousFanPreflight, 2> fans{};
    // The global check runs before the per-fan reads. The first exception stops the loop, and the
    // partly filled fans array is then discarded.
    if (const auto failure = attempt([&] {
            preflight_.validateGlobalState();
            for (const auto channel : allMac165FanChannels) {
                fans[indexOf(channel)] = preflight_.readFan(channel, demand);
            }
        })) {
        // The preflight only reads, so a failure here needs no restoration and storage_ stays
        // Idle.
        return Mac165ContinuousDemandResult::failed(*failure, Mac165CandidateRestorationStatus::notRequired);
    }
    const Mac165ContinuousTargetSet targets{fans[0].target, fans[1].target};
    const std::array<Mac165FanBaseline, 2> baselines{fans[0].baseline, fans[1].baseline};

    bool forceTestEnabled = false;
    // Once acquire starts writing, a failure in it, in the target write or in the direction check
    // is followed by a restoration within this same call. storage_ then becomes Idle or
    // RestorationRequired according to what that restoration observed.
    if (const auto failure = attempt([&] {
            forceTestEnabled = ownershipAcquirer_.acquire();
            targetWriter_.apply(targets);
            tachVerifier_.verifyInitialDirection(targets, baselines);
        })) {
        const auto status = restoration_.restore();
        storage_ = afterRestoration(status);
        return Mac165ContinuousDemandResult::failed(*failure, status);
    }
    // These targets become lastAppliedTargets, which the planner reads on the next update;
    // forceTestEnabled is recorded so that observe can compare against it.
    storage_ = Mac165ContinuousActiveSession{targets, forceTestEnabled};
    // The result is raisedToSafetyFloor if either fan's target had to be lifted above what the
    // demand mapped to.
    return fans[0].raised || fans[1].raised ? Mac165ContinuousDemandResult::raisedToSafetyFloor()
                                            : Mac165ContinuousDemandResult::applied();
}

Mac165ContinuousDemandResult Mac165ContinuousControlSession::update(NormalizedDemand demand) {
    std::lock_guard guard(operationLock_);
    // Only an active session can be updated; Idle and RestorationRequired are both rejected
    // without reading the controller.
    const auto* active = std::get_if<Mac165ContinuousActiveSession>(&storage_);
    if (active == nullptr) {
        return Mac165ContinuousDemandResult::rejected(Rejection::of(Rejection::Kind::sessionNotActive));
    }
    // The session is copied because storage_ is reassigned below, which destroys the active
    // alternative and would leave the pointer dangling.
    const Mac165ContinuousActiveSession session = *active;

    auto observation = Mac165ContinuousOwnershipObservation::inconsistent;
    Mac165ContinuousTargetSet targets;
    bool raised = false;
    auto failure = attempt([&] { observation = ownershipProbe_.observe(session.forceTestEnabled); });
    if (!failure) {
        // Force-test off with both fans automatic means the system already holds the fans, so the
        // session ends as Idle without writing anything.
        if (observation == Mac165ContinuousOwnershipObservation::appleManaged) {
            // The system took the fans back by itself: nothing to write and nothing to restore.
            storage_ = Idle{};
            return Mac165ContinuousDemandResult::failed(Failure(Failure::Kind::controlOwnershipLost),
                                                        Mac165CandidateRestorationStatus::notRequired);
        }
        // Neither the system's pattern nor the session's was seen, so the fans are restored before
        // the failure is reported.
        if (observation == Mac165ContinuousOwnershipObservation::inconsistent) {
            const auto status = restoration_.restore();
            storage_ = afterRestoration(status);
            return Mac165ContinuousDemandResult::failed(
                Failure(Failure::Kind::appleOwnershipPreconditionFailed), status);
        }
        for (const auto channel : allMac165FanChannels) {
            // Each fan is planned from the targets last written rather than from the tachometer,
            // and raisedHere reports whether the planner lifted that target.
            const auto [target, raisedHere] =
                targetPlanner_.target(demand, channel, session.lastAppliedTargets);
            targets[channel] = target;
            raised = raised || raisedHere;
        }
        // Unlike acquire, an update checks only that the tachometers are plausible; it does not
        // wait to see them move towards the new targets.
        failure = attempt([&] {
            targetWriter_.apply(targets);
            tachVerifier_.verifyPlausibility();
        });
    }
    // This failure may come from the ownership probe or from the write and check. Either way, a
    // restoration follows.
    if (failure) {
        const auto status = restoration_.restore();
        storage_ = afterRestoration(status);
        return Mac165ContinuousDemandResult::failed(*failure, status);
    }
    // The new targets replace lastAppliedTargets only after the write and the plausibility check
    // both succeed.
    storage_ = Mac165ContinuousActiveSession{targets, session.forceTestEnabled};
    return raised ? Mac165ContinuousDemandResult::raisedToSafetyFloor()
                  : Mac165ContinuousDemandResult::applied();
}

Mac165ContinuousRestoreResult
Mac165ContinuousControlSession::restore(const Mac165CandidateRuntimeContext& context) {
    std::lock_guard guard(operationLock_);
    // Restoring uses the recovery validator rather than the acquisition one, and it runs in any
    // state, including Idle, so an override left by an earlier process can be cleared.
    if (const auto reason = recoveryValidator_.rejection(context)) {
        return Mac165ContinuousRestoreResult::rejected(Rejection::invalidContext(*reason));
    }
    auto fingerprint = Mac165ContinuousFingerprintOwnership::appleManaged;
    // This is set even when the session was Idle, so that a later acquire is refused until a
    // restore reads the controller successfully.
    if (const auto failure = attempt([&] { fingerprint = ownershipProbe_.inspectFingerprint(); })) {
        // A controller that cannot be read, or is not a Mac16,5, is not written.
        storage_ = RestorationRequired{};
        return Mac165ContinuousRestoreResult::failed(*failure);
    }
    // With no override present nothing is written, and the session returns to Idle.
    if (fingerprint == Mac165ContinuousFingerprintOwnership::appleManaged) {
        storage_ = Idle{};
        return Mac165ContinuousRestoreResult::alreadyAppleOwned();
    }
    if (restoration_.restore() == Mac165CandidateRestorationStatus::candidatePostconditionObserved) {
        storage_ = Idle{};
        return Mac165ContinuousRestoreResult::restored();
    }
    // Both an unverified status and a notRequired one end here as a failure and leave a
    // restoration owed.
    storage_ = RestorationRequired{};
    return Mac165ContinuousRestoreResult::failed(Failure(Failure::Kind::restorePostconditionNotObserved));
}

} // namespace orvella
