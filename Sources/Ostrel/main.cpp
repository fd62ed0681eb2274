// Ostrel: the privileged helper, the only program that writes the fan controller.
#include <HelperRuntime/OstrelMain.hpp>
#include <Platform/Posix/StandardDescriptors.hpp>
#include <cstdlib>

int main() {
    orvella::posix::openMissingStandardDescriptors();
    try {
        orvella::OstrelMain::main();
    } catch (...) {
        // Already logged as "helper.bootstrap_failed".
        return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}
