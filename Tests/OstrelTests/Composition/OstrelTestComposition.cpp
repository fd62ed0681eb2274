// The helper composed for the end-to-end tests: the same start, recovery, service and termination as
// Ostrel, with the user "nobody" (65534) at a fake console, the test program's identity in place of the
// agent's, and the stand-in fan adapter on the virtual Mac16,5.
//
//   OstrelTestComposition [--no-fan-hardware]
#include "StandInDeviceFanAdapter.hpp"

#include <HelperRuntime/OstrelMain.hpp>
#include <Platform/ConsoleUser/Testing/FakeConsoleUserSource.hpp>
#include <Platform/Paths/Paths.hpp>
#include <Platform/Posix/StandardDescriptors.hpp>
#include <cstdlib>
#include <string_view>

int main(int argc, char** argv) {
    using namespace orvella;
    posix::openMissingStandardDescriptors();
    const bool noFanHardware = argc == 2 && std::string_view{argv[1]} == "--no-fan-hardware";
    if (argc > 1 && !noFanHardware) {
        return 2;
    }
    OstrelMainOptions options;
    options.consoleUsers = std::make_shared<FakeConsoleUserSource>(ConsoleUser{"nobody", 65534});
    options.peerRequirement = "identifier \"tech.larkspan.orvella.ostrel-tests\"";
    options.adapterBootstrap = [noFanHardware] {
        return noFanHardware ? HelperAdapterBinding::unavailable()
                             : test::StandInDeviceFanAdapter::bind(paths::virtualMacDirectory() / "smc.sock");
    };
    try {
        OstrelMain::main(options);
    } catch (...) {
        return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}
