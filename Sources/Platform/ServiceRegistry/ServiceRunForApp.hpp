// A service that the program which started the app runs for it, outside any service manager (scripts/run
// starts the agent and the helper itself and stops them when the app ends): it runs, registering it has
// nothing to do, and the app cannot stop it.
#pragma once

#include <Platform/ServiceRegistry/ServiceRegistry.hpp>
#include <string_view>

namespace orvella {

class ServiceRunForApp final : public ServiceRegistry {
public:
    // The variable, set to "1" by whoever runs the services for the app.
    static constexpr std::string_view environmentVariable = "ORVELLA_SERVICES_RUN_FOR_APP";

    // Whether this process's environment says so; the variable is then taken out of the environment, so
    // that no program the app starts (a file manager, a viewer, another app) inherits a claim about the
    // services that was made for this one. Call it before any other thread runs: the environment is not
    // guarded against threads. A process started with raised privileges ignores the variable, as it
    // ignores the variables that move its folders; it only changes what an unprivileged app shows and
    // offers.
    static bool takeFromEnvironment();

    // Always 1 (enabled).
    std::int64_t status() override { return enabledCode; }
    void registerService() override {}
    // Completes with a ServiceRegistryError: only the program that runs the service can stop it.
    void unregisterService(UnregisterCompletion completion) override;
    void openApprovalSettings() override {}
    // The status never changes.
    void setStatusChangeHandler(std::function<void()>) override {}
};

} // namespace orvella
