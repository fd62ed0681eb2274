// A service run by the app's launcher.
#include <Platform/ServiceRegistry/ServiceRunForApp.hpp>
#include <cstdlib>
#include <string>

namespace orvella {

bool ServiceRunForApp::saidByEnvironment() {
    // secure_getenv answers nothing in secure-execution mode (set-user-ID, set-group-ID, capabilities).
    const char* value = ::secure_getenv(std::string(environmentVariable).c_str());
    return value != nullptr && std::string_view(value) == "1";
}

void ServiceRunForApp::unregisterService(UnregisterCompletion completion) {
    completion(std::make_exception_ptr(ServiceRegistryError(
        "The service is run by the program that started Orvella, not by a service manager.")));
}

} // namespace orvella
