// orvella-virtual-mac: runs the virtual Mac16,5 device in real time on its sockets until SIGTERM or SIGINT;
// with "control", asks a running one something on its control channel.
#include "ControlRequest.hpp"
#include "DeviceServer.hpp"

#include <Platform/Paths/Paths.hpp>
#include <Platform/Posix/PrivateFolder.hpp>
#include <VirtualMac/HostLoad.hpp>
#include <VirtualMac/VirtualMacDevice.hpp>
#include <asio/signal_set.hpp>
#include <asio/steady_timer.hpp>
#include <charconv>
#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

using namespace orvella;
using namespace orvella::virtualmac;

// Printed to standard error, with exit status 2, for any argument the parsers reject.
constexpr const char* usage =
    "usage: orvella-virtual-mac [--drive script|host] [--script STEPS] [--seed N] [--directory FOLDER]\n"
    "       orvella-virtual-mac control [--directory FOLDER] REQUEST...\n"
    "  --drive    script: the thermal model follows the script (default: idle); host: the host's CPU load\n"
    "  --script   thermal script steps such as \"0 load 0.2; 30 load 0.9\" (see BEHAVIOUR.md)\n"
    "  --seed     seed of the tachometer and sensor noise\n"
    "  --directory  socket folder (default: ORVELLA_VIRTUAL_MAC_DIR, else /run/orvella/virtual-mac)\n"
    "  control    sends REQUEST (its words joined by spaces: status, log, fault ..., see BEHAVIOUR.md) to\n"
    "             the running device and prints the reply\n";

struct Arguments {
    bool hostDrive = false;
    std::string script;
    // Without --seed the device keeps its default noise seed.
    std::uint64_t seed = VirtualMacOptions{}.noiseSeed;
    // Empty here means the default folder, chosen in main.
    std::filesystem::path directory;
};

// Options come in pairs, and the last of a repeated option wins; a word without a value, an
// unknown option, a --drive other than script or host, a seed such as "12a", or a relative
// --directory gives none.
std::optional<Arguments> parseArguments(int argc, char** argv) {
    Arguments arguments;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (i + 1 >= argc) {
            return std::nullopt;
        }
        const std::string value = argv[++i];
        if (option == "--drive" && (value == "script" || value == "host")) {
            arguments.hostDrive = value == "host";
        } else if (option == "--script") {
            arguments.script = value;
        } else if (option == "--seed") {
            const auto [stop, error] =
                std::from_chars(value.data(), value.data() + value.size(), arguments.seed);
            if (error != std::errc{} || stop != value.data() + value.size()) {
                return std::nullopt;
            }
        } else if (option == "--directory" && std::filesystem::path{value}.is_absolute()) {
            arguments.directory = value;
        } else {
            return std::nullopt;
        }
    }
    return arguments;
}

// The socket folder must be the device owner's and writable by nobody else, or another user could put
// a socket of their own in its place.
bool prepareDirectory(const std::filesystem::path& directory) {
    std::error_code ignored;
    // Errors making the parent are ignored here.
    std::filesystem::create_directories(directory.parent_path(), ignored);
    try {
        // 0755 lets other users reach smc.sock and facts.sock inside, while control.sock's own
        // 0600 keeps them off the control channel.
        posix::makePrivateFolder(directory, 0755, ::geteuid());
    } catch (const std::system_error& error) {
        std::cerr << "orvella-virtual-mac: " << directory
                  << " must be a folder of this user that group and others cannot write: " << error.what()
                  << "\n";
        return false;
    }
    return true;
}

// `control [--directory FOLDER] REQUEST...`: argv from the word after "control".
int control(int argc, char** argv) {
    std::filesystem::path directory;
    int first = 0;
    // --directory is recognised only as the first word: "control --directory /tmp/vm status" sends
    // "status" to /tmp/vm, while "control status" uses the default folder.
    if (argc >= 2 && std::string_view{argv[0]} == "--directory") {
        directory = argv[1];
        first = 2;
    }
    // At least one request word must follow, and a given folder must be absolute.
    if (first >= argc || (!directory.empty() && !directory.is_absolute())) {
        std::cerr << usage;
        return 2;
    }
    // Words are joined by single spaces, so "fault fan 1" goes out as one line.
    std::string request = argv[first];
    for (int i = first + 1; i < argc; ++i) {
        request += ' ';
        request += argv[i];
    }
    return sendControlRequest(directory.empty() ? paths::virtualMacDirectory() : directory, request,
                              std::cout, std::cerr);
}

} // namespace

int main(int argc, char** argv) {
    // "control" is dispatched before option parsing, and only as the first word.
    if (argc >= 2 && std::string_view{argv[1]} == "control") {
        return control(argc - 2, argv + 2);
    }
    auto arguments = parseArguments(argc, argv);
    if (!arguments) {
        std::cerr << usage;
        return 2;
    }
    if (arguments->directory.empty()) {
        arguments->directory = paths::virtualMacDirectory();
    }
    std::optional<ThermalScript> script;
    if (!arguments->script.empty()) {
        // A script that does not parse exits with 2, as a usage error does.
        auto parsed = ThermalScript::parse(arguments->script);
        if (auto* message = std::get_if<std::string>(&parsed)) {
            std::cerr << "orvella-virtual-mac: " << *message << "\n";
            return 2;
        }
        script = std::get<ThermalScript>(std::move(parsed));
    }
    // Before the folder is made: a folder no socket can be served in is not left behind.
    if (const auto tooLong = DeviceServer::socketPathTooLong(arguments->directory)) {
        std::cerr << "orvella-virtual-mac: " << *tooLong << "\n";
        return 1;
    }
    if (!prepareDirectory(arguments->directory)) {
        return 1;
    }

    SystemMonotonicClock clock;
    VirtualMacOptions options;
    options.noiseSeed = arguments->seed;
    VirtualMacDevice device{clock, options};
    // A script and host drive may both be given; the script is applied first.
    if (script) {
        device.runScript(*script);
    }
    if (arguments->hostDrive) {
        device.driveByHostLoad();
    }

    asio::io_context context;
    // Built inside the try; declared after the device and before the signals and sampler, so at
    // return the sampler and signals go first, then the server, which clears its handler and
    // removes its sockets while the device still exists.
    std::optional<DeviceServer> server;
    try {
        server.emplace(context, device, arguments->directory);
    } catch (const std::system_error& error) {
        std::cerr << "orvella-virtual-mac: " << error.what() << "\n";
        return 1;
    }
    server->start();

    asio::signal_set signals{context, SIGTERM, SIGINT};
    // Stopping the context ends run below; main then returns and the destructors remove the socket
    // files.
    signals.async_wait([&context](const std::error_code&, int) { context.stop(); });

    // The host's load, measured once a second; the device uses it only in host drive.
    asio::steady_timer sampler{context};
    // Read before the first tick, so the first load covers the first second.
    auto previous = readHostTicks();
    // Each tick re-arms the timer; the lambdas capture locals by reference, which live until main
    // returns.
    std::function<void()> sample = [&] {
        sampler.expires_after(std::chrono::seconds(1));
        sampler.async_wait([&](const std::error_code& error) {
            // The wait fails when it is cancelled, and the chain then stops.
            if (error) {
                return;
            }
            const auto now = readHostTicks();
            // When either reading is missing no load is set this tick, and the next tick measures
            // from this one.
            if (previous && now) {
                if (const auto load = loadBetween(*previous, *now)) {
                    device.setHostLoad(*load);
                }
            }
            previous = now;
            sample();
        });
    };
    sample();

    // Printed once the sockets are bound and listening, so a script waiting for the line can
    // connect; endl flushes it.
    std::cout << "ready " << arguments->directory.string() << std::endl;
    context.run();
    return 0;
}
