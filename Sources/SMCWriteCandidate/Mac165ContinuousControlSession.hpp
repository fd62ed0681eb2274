// The one object that takes the two fans from the system, drives them towards the demand, verifies
// what it wrote and gives them back. Every failure after its first write is followed, inside the same
// call, by a restoration of the system's control.
#pragma once

#include <SMCWriteCandidate/Mac165CandidateContextValidator.hpp>
#include <SMCWriteCandidate/Mac165CandidateWaiter.hpp>
#include <SMCWriteCandidate/Mac165ContinuousAcquirePreflightReader.hpp>
#include <SMCWriteCandidate/Mac165ContinuousOwnershipAcquirer.hpp>
#include <SMCWriteCandidate/Mac165ContinuousOwnershipProbe.hpp>
#include <SMCWriteCandidate/Mac165ContinuousSessionControlling.hpp>
#include <SMCWriteCandidate/Mac165ContinuousTachVerifier.hpp>
#include <SMCWriteCandidate/Mac165ContinuousTargetPlanner.hpp>
#include <SMCWriteCandidate/Mac165ContinuousTargetWriter.hpp>
#include <SMCWriteCandidate/Mac165PhysicalRestoration.hpp>
#include <SMCWriteCandidate/Mac165TypedSMCPort.hpp>
#include <memory>
#include <mutex>
#include <variant>

namespace orvella {

struct Mac165ContinuousActiveSession {
    Mac165ContinuousTargetSet lastAppliedTargets;
    // Whether the acquisition switched force-test on; it always does.
    bool forceTestEnabled = true;
    friend bool operator==(const Mac165ContinuousActiveSession&,
                           const Mac165ContinuousActiveSession&) = default;
};

class Mac165ContinuousControlSession final : public Mac165ContinuousSessionControlling {
public:
    // Opens the device's controller connection (Mac165SMCIOError unavailable when it cannot) and
    // sleeps the calling thread for its waits.
    Mac165ContinuousControlSession();
    // Reads and writes nothing until asked.
    Mac165ContinuousControlSession(std::shared_ptr<Mac165TypedSMCPort> ioPort,
                                   std::shared_ptr<Mac165CandidateWaiter> waiter);

    Mac165ContinuousSessionState state() override;
    Mac165ContinuousReadinessResult probeReadiness(const Mac165CandidateRuntimeContext& context) override;
    Mac165ContinuousDemandResult acquire(NormalizedDemand demand,
                                         const Mac165CandidateRuntimeContext& context) override;
    Mac165ContinuousDemandResult update(NormalizedDemand demand) override;
    Mac165ContinuousRestoreResult restore(const Mac165CandidateRuntimeContext& context) override;

private:
    struct Idle {};
    struct RestorationRequired {};
    using Storage = std::variant<Mac165ContinuousActiveSession, Idle, RestorationRequired>;

    // Idle when the restoration saw the system in control, otherwise a restoration is still owed.
    static Storage afterRestoration(Mac165CandidateRestorationStatus status);

    std::shared_ptr<Mac165TypedSMCPort> port_;
    std::shared_ptr<Mac165CandidateWaiter> waiter_;
    Mac165CandidateContextValidator contextValidator_;
    Mac165RecoveryContextValidator recoveryValidator_;
    Mac165ContinuousAcquirePreflightReader preflight_;
    Mac165ContinuousOwnershipAcquirer ownershipAcquirer_;
    Mac165ContinuousOwnershipProbe ownershipProbe_;
    Mac165ContinuousTargetPlanner targetPlanner_;
    Mac165ContinuousTargetWriter targetWriter_;
    Mac165ContinuousTachVerifier tachVerifier_;
    Mac165PhysicalRestoration restoration_;
    std::mutex operationLock_;
    Storage storage_ = Idle{};
};

} // namespace orvella
