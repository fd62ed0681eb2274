// Building the probe, acquire and recovery contexts.
#include <Mac165HelperAdapter/Mac165RuntimeContextFactory.hpp>
#include <SMCWriteCandidate/Mac165CandidateProfile.hpp>

namespace orvella {

Mac165RuntimeContexts Mac165RuntimeContextFactory::makeContexts() const {
    // All three contexts are built from this single snapshot. They share identical machine facts
    // and differ only in their ownership evidence. Fan count and protocol shape come from the
    // profile.
    const auto snapshot = environment_->currentSnapshot();
    const auto context = [&](Mac165OwnershipEvidence ownership) {
        return Mac165CandidateRuntimeContext{snapshot.modelIdentifier,
                                             snapshot.architecture,
                                             snapshot.operatingSystemVersion,
                                             snapshot.operatingSystemBuild,
                                             snapshot.operatingSystemChannel,
                                             Mac165CandidateProfile::fanCount,
                                             Mac165ProtocolShape::mac165TypedFanInterfaceV1,
                                             ownership};
    };
    // The order must match the fields probe, acquire and recovery. Swapping two entries would give
    // the readiness probe or the restore the wrong ownership evidence.
    return {context(Mac165OwnershipEvidence::unknown), context(Mac165OwnershipEvidence::appleManagedObserved),
            context(Mac165OwnershipEvidence::candidateOverrideMayBeActive)};
}

} // namespace orvella
