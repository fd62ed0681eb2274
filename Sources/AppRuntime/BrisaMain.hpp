// The app program: one app per user (a later launch brings the running one forward and ends), the
// composition, the polling, and the event loop until the user quits.
#pragma once

#include <AppRuntime/AppCompositionRoot.hpp>
#include <filesystem>
#include <optional>

namespace orvella {

// What the program composes; the installed app leaves every one at its default.
struct BrisaMainOptions {
    AppCompositionOptions composition = {};
    // The single-instance socket: AppInstanceChannel::defaultSocketPath() when absent.
    std::optional<std::filesystem::path> instanceSocket = std::nullopt;
};

class BrisaMain {
public:
    BrisaMain() = delete;

    // Returns the exit status once the user quit the app, or at once when another launch of it runs.
    static int run(int argc, char** argv, BrisaMainOptions options = {});
};

} // namespace orvella
