// A service run by the app's launcher.
#include <Platform/ServiceRegistry/ServiceRunForApp.hpp>
#include <cstdlib>
#include <string>

namespace orvella {

bool ServiceRunForApp::takeFromEnvironment() {
    const std::string name(environmentVariable);
    // secure_getenv answers nothing in secure-execution mode (set-user-ID, set-group-ID, capabilities).
    const char* value = ::secure_getenv(name.c_str());
    const bool said = value != nullptr && std::string_view(value) == "1";
    ::unsetenv(name.c_str());
    return said;
}

void ServiceRunForApp::unregisterService(UnregisterCompletion completion) {
    completion(std::make_exception_ptr(ServiceRegistryError(
        "The service is run by the program that started Orvella, not by a service manager.")));
}

} // namespace orvella
