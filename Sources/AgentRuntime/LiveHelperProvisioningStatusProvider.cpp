// The helper's health, turned into the provisioning status the control lifecycle shows.
#include <AgentHelperIPC/AgentHelperProtocol.hpp>
#include <AgentRuntime/LiveHelperProvisioningStatusProvider.hpp>
#include <optional>
#include <stdexcept>
#include <utility>

namespace orvella {

// A null provider is rejected here, so currentStatus can use healthProvider_ without checking it.
LiveHelperProvisioningStatusProvider::LiveHelperProvisioningStatusProvider(
    std::shared_ptr<AgentHelperHealthProviding> healthProvider,
    AgentHelperAdapterProfile expectedAdapterProfile)
    : healthProvider_(std::move(healthProvider)), expectedAdapterProfile_(expectedAdapterProfile) {
    if (!healthProvider_) {
        throw std::invalid_argument("the helper's status needs a health provider");
    }
}

asio::awaitable<HelperProvisioningStatus> LiveHelperProvisioningStatusProvider::currentStatus() {
    // A co_await cannot sit in a handler: the failure is kept and judged after the try.
    std::optional<HelperProvisioningStatus> failed;
    try {
        // An exception from the request, or from judging its answer, lands in the handlers below.
        const AgentHelperHealthSnapshot health = co_await healthProvider_->health();
        co_return status(health, expectedAdapterProfile_);
    } catch (const HelperControlClientError& error) {
        failed = status(error);
    } catch (...) {
        failed = HelperProvisioningStatus::faulted;
    }
    // This line is reached only after a handler has run, and each handler assigns failed, so it
    // always holds a value here.
    co_return *failed;
}

HelperProvisioningStatus LiveHelperProvisioningStatusProvider::status(const AgentHelperHealthSnapshot& health,
                                                                      AgentHelperAdapterProfile expected) {
    // The minor version is the frame codec's business: it already demands the current one.
    if (health.protocolVersion.major != AgentHelperProtocolVersion::current.major) {
        return HelperProvisioningStatus::faulted;
    }
    // Checked before comparing with the expected profile. A helper reporting unavailable while X
    // is expected is notAvailableInBuild, not faulted.
    if (health.adapterProfile == AgentHelperAdapterProfile::unavailable) {
        return HelperProvisioningStatus::notAvailableInBuild;
    }
    if (health.adapterProfile != expected) {
        return HelperProvisioningStatus::faulted;
    }
    // States that need recovery, or that report a hardware fault, are faults. Every other listed
    // state, restoringApple included, counts as authenticated.
    switch (health.state) {
    case AgentHelperHealthState::recoveryRequired:
    case AgentHelperHealthState::recoveryRecordPending:
    case AgentHelperHealthState::hardwareFault:
        return HelperProvisioningStatus::faulted;
    case AgentHelperHealthState::appleOwned:
    case AgentHelperHealthState::sessionReserved:
    case AgentHelperHealthState::arming:
    case AgentHelperHealthState::appControlled:
    case AgentHelperHealthState::restoringApple:
        return HelperProvisioningStatus::authenticated;
    }
    // A state value outside the listed enumerators falls out of the switch and is treated as a
    // fault.
    return HelperProvisioningStatus::faulted;
}

HelperProvisioningStatus
LiveHelperProvisioningStatusProvider::status(const HelperControlClientError& failure) {
    // Failures to reach the helper in time (interrupted, invalidated, unavailable, timed out) are
    // waited out. Failures in the content of the exchange are faults.
    switch (failure.errorCase()) {
    case HelperControlClientError::connectionInterrupted:
    case HelperControlClientError::connectionInvalidated:
    case HelperControlClientError::serviceUnavailable:
    case HelperControlClientError::requestTimedOut:
        return HelperProvisioningStatus::enabledAwaitingAuthentication;
    case HelperControlClientError::authenticationFailed:
    case HelperControlClientError::protocolMismatch:
    case HelperControlClientError::requestTooLarge:
    case HelperControlClientError::malformedResponse:
    case HelperControlClientError::mismatchedResponse:
    case HelperControlClientError::sessionOwnershipMismatch:
        return HelperProvisioningStatus::faulted;
    }
    // An error case outside the listed ones is treated as a fault.
    return HelperProvisioningStatus::faulted;
}

} // namespace orvella
