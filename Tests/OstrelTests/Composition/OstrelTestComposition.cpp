// The helper composed for the end-to-end tests and for runs where nobody sits at a console: the same start,
// fan hardware, recovery, peer checks, service and termination as Ostrel, with a fake console user. It
// admits the installed agent beside the bundle it finds (set ORVELLA_BUNDLE_DIR to run it from the build
// tree), as the helper does.
//
//   OstrelTestComposition [--console-user UID] [--no-fan-hardware] [--test-agents]
//
// --console-user    the user who counts as at the console (default 65534, "nobody")
// --no-fan-hardware composes it as on a machine without supported fans
// --test-agents     admits the helper's own test program (tech.larkspan.orvella.ostrel-tests), from anywhere
//                   and of any group, in place of the installed agent
#include <HelperRuntime/OstrelMain.hpp>
#include <Platform/ConsoleUser/Testing/FakeConsoleUserSource.hpp>
#include <Platform/Posix/Accounts.hpp>
#include <Platform/Posix/StandardDescriptors.hpp>
#include <charconv>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <system_error>

namespace {

std::optional<uid_t> userFrom(std::string_view text) {
    uid_t user = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), user);
    if (error != std::errc{} || end != text.data() + text.size() || user == 0) {
        return std::nullopt;
    }
    return user;
}

} // namespace

int main(int argc, char** argv) {
    using namespace orvella;
    posix::openMissingStandardDescriptors();
    uid_t consoleUser = 65534;
    bool noFanHardware = false;
    bool testAgents = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument{argv[i]};
        if (argument == "--no-fan-hardware") {
            noFanHardware = true;
        } else if (argument == "--test-agents") {
            testAgents = true;
        } else if (argument == "--console-user" && i + 1 < argc) {
            const auto user = userFrom(argv[++i]);
            if (!user) {
                return 2;
            }
            consoleUser = *user;
        } else {
            return 2;
        }
    }
    std::string name = std::to_string(consoleUser);
    try {
        if (const auto account = posix::userWithID(consoleUser)) {
            name = account->name;
        }
    } catch (const std::system_error&) {
        // an unreadable user database: the number stands for the name
    }
    OstrelMainOptions options;
    options.consoleUsers = std::make_shared<FakeConsoleUserSource>(ConsoleUser{name, consoleUser});
    if (testAgents) {
        options.peerPolicy =
            AgentHelperPeerPolicy{.codeRequirement = "identifier \"tech.larkspan.orvella.ostrel-tests\"",
                                  .installedAgent = std::nullopt};
    }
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
