// A service registry for tests: scripted statuses and registration failures, unregistrations that can be
// held, and a count of every call.
#pragma once

#include <Platform/ServiceRegistry/ServiceRegistry.hpp>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace orvella {

class FakeServiceRegistryError final : public ServiceRegistryError {
public:
    using ServiceRegistryError::ServiceRegistryError;
};

class FakeServiceRegistry final : public ServiceRegistry {
public:
    // One scripted registration: an error (none: success) and the status the service shows afterwards.
    struct Registration {
        std::optional<std::string> error;
        std::int64_t statusAfterwards = enabledCode;
    };

    std::int64_t statusCode = notRegisteredCode;
    // Taken one per registration; when empty a registration succeeds and the status becomes
    // statusAfterSuccess.
    std::deque<Registration> registrations;
    std::int64_t statusAfterSuccess = enabledCode;
    // While set, unregistrations wait for completeHeldUnregistration(); otherwise they complete during
    // the call with unregistrationError.
    bool holdsUnregistrations = false;
    std::optional<std::string> unregistrationError;

    int statusReads = 0;
    int registerCalls = 0;
    int unregisterCalls = 0;
    int approvalOpenings = 0;

    std::int64_t status() override;
    void registerService() override;
    void unregisterService(UnregisterCompletion completion) override;
    void openApprovalSettings() override { ++approvalOpenings; }
    void setStatusChangeHandler(std::function<void()> handler) override {
        statusChangeHandler_ = std::move(handler);
    }

    std::size_t heldUnregistrations() const { return held_.size(); }
    // Completes the oldest held unregistration: success sets the status to not registered.
    void completeHeldUnregistration(std::optional<std::string> error = std::nullopt);
    // Changes the status as the manager would on its own and tells the handler.
    void changeStatusOnItsOwn(std::int64_t code);

private:
    void complete(const UnregisterCompletion& completion, const std::optional<std::string>& error);

    std::deque<UnregisterCompletion> held_;
    std::function<void()> statusChangeHandler_;
};

} // namespace orvella
