// The registration rules; each table reads top to bottom and the first matching row decides.
#include <AppAgentContracts/EmbeddedServiceRegistrationPolicy.hpp>

namespace orvella {
namespace {

// A version counts only when it is present and non-empty: both nullopt and "" fail.
bool usable(const std::optional<std::string>& version) {
    return version.has_value() && !version->empty();
}

} // namespace

bool EmbeddedServiceRegistrationPolicy::registrationIsCurrent(
    const std::optional<std::string>& currentBundleVersion,
    const std::optional<std::string>& registeredBundleVersion) {
    // With no usable current version there is nothing to compare, so the registration counts as
    // current and never leads to a re-registration. For example, a current "" against a recorded
    // "41" gives true.
    if (!usable(currentBundleVersion)) {
        return true;
    }
    // A missing or different recorded version gives false. For example, a current "42" against a
    // recorded "41" is not current, so an enabled service is re-registered.
    return registeredBundleVersion.has_value() && *registeredBundleVersion == *currentBundleVersion;
}

EmbeddedServiceRegistrationAction EmbeddedServiceRegistrationPolicy::monitoringLaunchAction(
    EmbeddedServiceStatus status, const std::optional<std::string>& currentBundleVersion,
    const std::optional<std::string>& registeredBundleVersion, bool explicitlyDisabled) {
    // The user's switch-off wins over every status and version.
    if (explicitlyDisabled) {
        return EmbeddedServiceRegistrationAction::none;
    }
    return helperUserAction(status, currentBundleVersion, registeredBundleVersion);
}

EmbeddedServiceRegistrationAction EmbeddedServiceRegistrationPolicy::helperUserAction(
    EmbeddedServiceStatus status, const std::optional<std::string>& currentBundleVersion,
    const std::optional<std::string>& registeredBundleVersion) {
    // Awaiting approval leaves the service alone whatever the versions. A missing registration is
    // registered without checking versions, and only an enabled service goes on to the version
    // check.
    switch (status) {
    case EmbeddedServiceStatus::requiresApproval:
        return EmbeddedServiceRegistrationAction::none;
    case EmbeddedServiceStatus::notRegistered:
    case EmbeddedServiceStatus::notFound:
        return EmbeddedServiceRegistrationAction::register_;
    case EmbeddedServiceStatus::enabled:
        break;
    }
    return registrationIsCurrent(currentBundleVersion, registeredBundleVersion)
               ? EmbeddedServiceRegistrationAction::none
               : EmbeddedServiceRegistrationAction::reregister;
}

EmbeddedServiceRegistrationFailureAction
EmbeddedServiceRegistrationRetryPolicy::action(EmbeddedServiceStatus status, int failedAttempt) {
    // A count below 1 is not a failed attempt, so it fails at once. It never reaches retryDelays
    // with index -1.
    if (failedAttempt < 1) {
        return EmbeddedServiceRegistrationFailureAction::fail();
    }
    // An enabled or awaiting state means the failed attempt took effect anyway. This is checked
    // before the count, so even a fourth failure is accepted in these states.
    if (status == EmbeddedServiceStatus::enabled || status == EmbeddedServiceStatus::requiresApproval) {
        return EmbeddedServiceRegistrationFailureAction::acceptObservedState();
    }
    // Failure n waits retryDelays[n - 1]: failure 1 waits 250 ms and failure 3 waits 1500 ms. From
    // failure 4 on, it falls through to fail.
    if (static_cast<std::size_t>(failedAttempt) <= retryDelays.size()) {
        return EmbeddedServiceRegistrationFailureAction::retry(retryDelays[failedAttempt - 1]);
    }
    return EmbeddedServiceRegistrationFailureAction::fail();
}

} // namespace orvella
