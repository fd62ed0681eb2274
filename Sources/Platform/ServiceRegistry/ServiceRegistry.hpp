// One service the app registers with the system's service manager: its status, registration,
// unregistration and the approval step. The app's service controller drives it; tests pass a fake.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <stdexcept>

namespace orvella {

// A failure of the service manager; what() is the description shown to the user.
class ServiceRegistryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ServiceRegistry {
public:
    // The status codes. Other codes may appear and mean a state this layer does not know.
    static constexpr std::int64_t notRegisteredCode = 0;
    static constexpr std::int64_t enabledCode = 1;
    static constexpr std::int64_t requiresApprovalCode = 2;
    static constexpr std::int64_t notFoundCode = 3;

    // Runs once, on any thread, with no error or the failure.
    using UnregisterCompletion = std::function<void(std::exception_ptr error)>;

    virtual ~ServiceRegistry() = default;

    // The service's status as the manager reports it now.
    virtual std::int64_t status() = 0;
    // Synchronous; throws ServiceRegistryError (or another exception) when the service could not be
    // registered.
    virtual void registerService() = 0;
    // Returns at once; the completion reports the outcome later. No completion runs after the registry
    // was destroyed.
    virtual void unregisterService(UnregisterCompletion completion) = 0;
    // Asks the user to approve a service that awaits approval.
    virtual void openApprovalSettings() = 0;
    // The handler runs, on any thread, whenever the status changed without a call of this interface
    // returning (an approval that completed); never after the registry was destroyed.
    virtual void setStatusChangeHandler(std::function<void()> handler) = 0;
};

} // namespace orvella
