// A service registered as systemd units over the managers' D-Bus interface (never a command):
//   - a per-user agent: the units "<name>.socket" and "<name>.service" on the user's manager; registering
//     enables and starts them at once, unregistering stops and disables them;
//   - a system daemon: the same units on the system manager, which the installation ships disabled.
//     Enabling them needs an administrator, so registering starts an enable-and-start authorised through
//     polkit and returns at once; while that request is outstanding, and after it was refused, the status
//     reads 2 (requires approval), and the approval step asks again. The status-change handler hears when
//     the request ends.
// Units are named, never given as paths, so the managers read them only from their own unit folders, and
// a unit found anywhere but in a root-protected folder counts as not found. Without a manager every status
// is 3 (not found).
#pragma once

#include <Platform/ServiceRegistry/ServiceRegistry.hpp>
#include <Platform/ServiceRegistry/SystemdServiceStatus.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace orvella {

class SystemdServiceError final : public ServiceRegistryError {
public:
    using ServiceRegistryError::ServiceRegistryError;
};

class SystemdServiceRegistry final : public ServiceRegistry {
public:
    enum class Scope { userAgent, systemDaemon };

    // The service described by "<name>.plist" in the app's bundle: the units "<name>.socket" and
    // "<name>.service".
    static std::unique_ptr<SystemdServiceRegistry> agentService(std::string_view plistName);
    static std::unique_ptr<SystemdServiceRegistry> daemonService(std::string_view plistName);

    // trustedLocation judges where the manager found a unit file (tests stand in for the file system).
    SystemdServiceRegistry(
        Scope scope, std::vector<std::string> unitNames,
        std::function<bool(const std::filesystem::path&)> trustedLocation = isProtectedUnitFileLocation);
    ~SystemdServiceRegistry() override;
    SystemdServiceRegistry(const SystemdServiceRegistry&) = delete;
    SystemdServiceRegistry& operator=(const SystemdServiceRegistry&) = delete;

    std::int64_t status() override;
    void registerService() override;
    void unregisterService(UnregisterCompletion completion) override;
    void openApprovalSettings() override;
    void setStatusChangeHandler(std::function<void()> handler) override;

    const std::vector<std::string>& unitNames() const { return unitNames_; }

    // The units of "<name>.plist" (the suffix is optional); none when the name cannot name a unit.
    static std::vector<std::string> unitNamesForPlistName(std::string_view plistName);

    struct Shared;

private:
    SystemdServiceObservation observe() const;
    void requestApproval();

    Scope scope_;
    std::vector<std::string> unitNames_;
    std::function<bool(const std::filesystem::path&)> trustedLocation_;
    std::shared_ptr<Shared> shared_;
};

} // namespace orvella
