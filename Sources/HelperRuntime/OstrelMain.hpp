// The helper program: logger, trust mode, journal, fan hardware, safety machine, start-up recovery, and
// only then the listener, the lease timer and the termination signals.
#pragma once

#include <AgentHelperIPC/AgentHelperPeerPolicy.hpp>
#include <HelperRuntime/HelperAdapterBinding.hpp>
#include <HelperSafetyCore/RecoveryJournal.hpp>
#include <Platform/ConsoleUser/ConsoleUserSource.hpp>
#include <ThermalLogging/API/EventLogging.hpp>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace orvella {

class HelperBootstrapError : public std::exception {
public:
    enum Case : std::uint8_t { invalidTrustMode };

    explicit HelperBootstrapError(Case errorCase) : case_(errorCase) {}
    Case errorCase() const { return case_; }
    const char* what() const noexcept override { return "invalid build trust mode"; }

private:
    Case case_;
};

// What the program composes; the installed helper leaves every one at its default. A test composition
// sets them to run the same code on a test machine.
struct OstrelMainOptions {
    // Who sits at the console: the login manager when absent.
    std::shared_ptr<const ConsoleUserSource> consoleUsers = nullptr;
    // The peer the helper admits: when absent, the installed agent (its requirement from the build
    // manifest, its program in the bundle and the build's agent group).
    std::optional<AgentHelperPeerPolicy> peerPolicy = std::nullopt;
    // Finds the fan hardware: this machine's when empty.
    HelperAdapterBootstrap adapterBootstrap = nullptr;
    // The compiled trust mode when absent.
    std::optional<std::string> trustMode = std::nullopt;
};

class OstrelMain {
public:
    OstrelMain() = delete;

    // Builds the helper's logger and runs the helper. Returns only if the main loop ever ends; the
    // termination signals end the process from inside. A failed start is logged
    // ("helper.bootstrap_failed") and thrown on, with no listener ever opened.
    static void main(const OstrelMainOptions& options = {});

    // "team_pinned" and "local_ad_hoc".
    static bool acceptsTrustMode(std::string_view trustMode);

    // The adapter the safety machine drives: the bootstrap's, or one that never writes. When the
    // bootstrap's probe found the fans overridden, the journal is marked first so that the machine
    // starts in recovery; if that mark fails the fans are handed back anyway (a restoration needs no
    // journal), that is logged, and the mark's error is thrown on.
    static std::shared_ptr<FanControlHardwareAdapter>
    bindAdapter(const HelperAdapterBinding& binding, RecoveryJournal& journal, EventLogging& logger);

private:
    static void run(const std::shared_ptr<EventLogging>& logger, const OstrelMainOptions& options);
};

} // namespace orvella
