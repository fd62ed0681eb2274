// The physical candidate's guards around its transaction.
#include <SMCWriteCandidate/Mac165AppleSMCIOPort.hpp>
#include <SMCWriteCandidate/Mac165AppleSMCSocketTransport.hpp>
#include <SMCWriteCandidate/Mac165DormantCandidateAdapter.hpp>
#include <SMCWriteCandidate/Mac165PhysicalCandidateAdapter.hpp>

namespace orvella {

// Default wiring: a socket transport under an SMC port, and a thread-based waiter.
Mac165PhysicalCandidateAdapter::Mac165PhysicalCandidateAdapter()
    : Mac165PhysicalCandidateAdapter(
          std::make_shared<Mac165AppleSMCIOPort>(std::make_shared<Mac165AppleSMCSocketTransport>()),
          std::make_shared<Mac165ThreadWaiter>()) {}

// transaction_ is built from *port_ and *waiter_, so both pointers must be non-null, and port_ and
// waiter_ must be declared before transaction_ to be set when it is constructed. The shared
// pointers keep both alive for the adapter's lifetime.
Mac165PhysicalCandidateAdapter::Mac165PhysicalCandidateAdapter(std::shared_ptr<Mac165TypedSMCPort> ioPort,
                                                               std::shared_ptr<Mac165CandidateWaiter> waiter)
    : port_(std::move(ioPort)), waiter_(std::move(waiter)), transaction_(*port_, *waiter_) {}

Mac165PhysicalCandidateResult
Mac165PhysicalCandidateAdapter::applyBoundedUpwardTest(NormalizedDemand demand,
                                                       const Mac165CandidateRuntimeContext& context) {
    // The lock is held across the guard and the whole transaction, including its hardware waits,
    // so a concurrent restore blocks until this apply returns.
    std::lock_guard guard(operationLock_);
    if (const auto reason = mac165CandidateApplyRejection(contextValidator_, demand, context)) {
        return {Mac165PhysicalCandidateResult::Rejected{*reason}};
    }
    return transaction_.apply(demand);
}

Mac165PhysicalCandidateResult
Mac165PhysicalCandidateAdapter::restoreCandidateControl(const Mac165CandidateRuntimeContext& context) {
    std::lock_guard guard(operationLock_);
    if (const auto guardResult = mac165CandidateRestoreGuard(contextValidator_, context)) {
        if (const auto* reason = std::get_if<Mac165CandidateRejection>(&*guardResult)) {
            return {Mac165PhysicalCandidateResult::Rejected{*reason}};
        }
        return {Mac165PhysicalCandidateResult::NoOperationRequired{
            std::get<Mac165CandidateNoOperationReason>(*guardResult)}};
    }
    // Only candidatePostconditionObserved counts as success. Any other status becomes a
    // restorePostconditionNotObserved failure that carries that status.
    const auto status = transaction_.restore();
    if (status == Mac165CandidateRestorationStatus::candidatePostconditionObserved) {
        return {Mac165PhysicalCandidateResult::RestoreCandidatePostconditionObserved{}};
    }
    return {Mac165PhysicalCandidateResult::Failed{
        Mac165PhysicalCandidateFailure(Mac165PhysicalCandidateFailure::Kind::restorePostconditionNotObserved),
        status}};
}

} // namespace orvella
