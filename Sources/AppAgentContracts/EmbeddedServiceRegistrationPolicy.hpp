// The pure rules behind registering the app's two embedded services: the agent's action at launch, the
// helper's when the user asks for fan control, whether a recorded registration matches the running build,
// and what follows a failed registration attempt. No state, no I/O.
#pragma once

#include <AppAgentContracts/EmbeddedServiceRegistrationAction.hpp>
#include <AppAgentContracts/EmbeddedServiceRegistrationFailureAction.hpp>
#include <AppAgentContracts/EmbeddedServiceStatus.hpp>
#include <array>
#include <optional>
#include <string>

namespace orvella {

// Bundle versions: the running app's build version ("CFBundleVersion") and the one recorded after the
// service's last successful registration. A current version is usable when present and not empty.
class EmbeddedServiceRegistrationPolicy {
public:
    EmbeddedServiceRegistrationPolicy() = delete;

    // True without a usable current version; otherwise only when the recorded version equals it.
    static bool registrationIsCurrent(const std::optional<std::string>& currentBundleVersion,
                                      const std::optional<std::string>& registeredBundleVersion);

    // Never registers while the user has switched monitoring off or while the service awaits approval.
    static EmbeddedServiceRegistrationAction monitoringLaunchAction(
        EmbeddedServiceStatus status, const std::optional<std::string>& currentBundleVersion,
        const std::optional<std::string>& registeredBundleVersion, bool explicitlyDisabled);

    // The launch rule without the switched-off flag.
    static EmbeddedServiceRegistrationAction
    helperUserAction(EmbeddedServiceStatus status, const std::optional<std::string>& currentBundleVersion,
                     const std::optional<std::string>& registeredBundleVersion);
};

class EmbeddedServiceRegistrationRetryPolicy {
public:
    EmbeddedServiceRegistrationRetryPolicy() = delete;

    // The waits after the first, second and third failed attempt; a fourth failure is final.
    static constexpr std::array<Duration, 3> retryDelays{
        Duration::milliseconds(250), Duration::milliseconds(750), Duration::milliseconds(1500)};

    // failedAttempt counts the failed attempts so far (the first failure is 1); status is the service's,
    // read right after the failure.
    static EmbeddedServiceRegistrationFailureAction action(EmbeddedServiceStatus status, int failedAttempt);
};

} // namespace orvella
