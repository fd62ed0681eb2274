// The bootstrap's steps, each failing one answering unavailable.
#include <Mac165HelperAdapter/Mac165HelperAdapterBootstrapFactory.hpp>
#include <SMCWriteCandidate/HostMac165RuntimeEnvironment.hpp>
#include <SMCWriteCandidate/Mac165CandidateProfile.hpp>

namespace orvella {

// Uses the running host's environment snapshot and the live session builder.
Mac165HelperAdapterBootstrapFactory::Mac165HelperAdapterBootstrapFactory()
    : Mac165HelperAdapterBootstrapFactory(
          Mac165RuntimeContextFactory(std::make_shared<HostMac165RuntimeEnvironment>()),
          std::make_shared<LiveMac165ContinuousSessionBuilder>()) {}

Mac165HelperAdapterBootstrapFactory::Mac165HelperAdapterBootstrapFactory(
    Mac165RuntimeContextFactory contextFactory,
    std::shared_ptr<Mac165ContinuousSessionBuilding> sessionBuilder)
    : contextFactory_(std::move(contextFactory)), sessionBuilder_(std::move(sessionBuilder)) {}

// Every failing step returns an empty result. Its null adapter reads as unavailable.
Mac165HelperAdapterBootstrapResult Mac165HelperAdapterBootstrapFactory::make() {
    Mac165RuntimeContexts contexts;
    // Any exception counts, whatever its type, so unreadable machine facts give unavailable.
    try {
        contexts = contextFactory_.makeContexts();
    } catch (...) {
        return {};
    }
    // Model and architecture are compared with the profile before any session is built, so the
    // controller is never opened on another machine.
    if (contexts.probe.modelIdentifier != Mac165CandidateProfile::modelIdentifier ||
        contexts.probe.architecture != Mac165CandidateProfile::architecture) {
        return {};
    }
    std::unique_ptr<Mac165ContinuousSessionControlling> session;
    try {
        // A builder may either throw or return null; both give unavailable.
        session = sessionBuilder_->makeSession();
    } catch (...) {
        return {};
    }
    if (!session) {
        return {};
    }
    // The adapter's constructor probes readiness at once, so the adapter returned here already
    // carries its readiness.
    return {std::make_shared<Mac165FanControlHardwareAdapter>(std::move(session), std::move(contexts))};
}

} // namespace orvella
