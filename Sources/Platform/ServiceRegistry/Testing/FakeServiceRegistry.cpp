// The scripted service registry of the tests.
#include <Platform/ServiceRegistry/Testing/FakeServiceRegistry.hpp>

namespace orvella {

std::int64_t FakeServiceRegistry::status() {
    ++statusReads;
    return statusCode;
}

// Each call consumes the front of the script; with the script empty it succeeds and sets
// statusAfterSuccess.
void FakeServiceRegistry::registerService() {
    ++registerCalls;
    if (registrations.empty()) {
        statusCode = statusAfterSuccess;
        return;
    }
    const Registration next = registrations.front();
    registrations.pop_front();
    // The scripted status is set even when the entry then throws.
    statusCode = next.statusAfterwards;
    if (next.error) {
        throw FakeServiceRegistryError(*next.error);
    }
}

// Held completions queue in call order for completeHeldUnregistration; otherwise the completion
// runs at once on the caller's thread.
void FakeServiceRegistry::unregisterService(UnregisterCompletion completion) {
    ++unregisterCalls;
    if (holdsUnregistrations) {
        held_.push_back(std::move(completion));
        return;
    }
    complete(completion, unregistrationError);
}

// With nothing held this does nothing; otherwise the oldest held completion runs.
void FakeServiceRegistry::completeHeldUnregistration(std::optional<std::string> error) {
    if (held_.empty()) {
        return;
    }
    UnregisterCompletion completion = std::move(held_.front());
    held_.pop_front();
    complete(completion, error);
}

// Plays an approval that completed: the handler runs after the status was changed.
void FakeServiceRegistry::changeStatusOnItsOwn(std::int64_t code) {
    statusCode = code;
    if (statusChangeHandler_) {
        statusChangeHandler_();
    }
}

// Success sets the status to 0 before the completion runs, so the completion already reads it; a
// failure leaves the status unchanged.
void FakeServiceRegistry::complete(const UnregisterCompletion& completion,
                                   const std::optional<std::string>& error) {
    if (error) {
        completion(std::make_exception_ptr(FakeServiceRegistryError(*error)));
        return;
    }
    statusCode = notRegisteredCode;
    completion(nullptr);
}

} // namespace orvella
