// The helper composed for the end-to-end tests: the same start, fan hardware, recovery, service and
// termination as Ostrel, with the user "nobody" (65534) at a fake console and the test program's identity
// in place of the agent's. --no-fan-hardware composes it as on a machine without supported fans.
//
//   OstrelTestComposition [--no-fan-hardware]
#include <HelperRuntime/OstrelMain.hpp>
#include <Platform/ConsoleUser/Testing/FakeConsoleUserSource.hpp>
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
    options.peerPolicy =
        AgentHelperPeerPolicy{.codeRequirement = "identifier \"tech.larkspan.orvella.ostrel-tests\"",
                              .installedAgent = std::nullopt};
    if (noFanHardware) {
        options.adapterBootstrap = [] { return HelperAdapterBinding::unavailable(); };
    }
    try {
        OstrelMain::main(options);
    } catch (...) {
        return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}
