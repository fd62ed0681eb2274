// The system beneath the app, the app's folders, its display and its tray item's picture.
#include "BrisaTestSupport.hpp"

#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <sys/stat.h>

namespace orvella::test {

namespace {

// A function-local static, so the folder starts as the build's and a later setScreenshotFolder
// assignment through the returned reference is what every following screenshotFolder call sees.
std::filesystem::path& chosenScreenshotFolder() {
    static std::filesystem::path folder = ORVELLA_BUILD_SCREENSHOTS;
    return folder;
}

// Sum of the absolute red, green and blue differences, alpha ignored, from 0 to 765; pure white
// against black gives 255 + 255 + 255 = 765.
int distance(QRgb one, QRgb other) {
    return std::abs(qRed(one) - qRed(other)) + std::abs(qGreen(one) - qGreen(other)) +
           std::abs(qBlue(one) - qBlue(other));
}

// Made at the first system of the run, removed when the program ends.
Installation* sharedInstallation(std::string& whyNot) {
    static std::string reason;
    // Made only on the first call; every later call gets the same installation, or the same null,
    // without trying again.
    static const std::unique_ptr<Installation> installation = Installation::make(reason);
    // Each call copies the kept reason, so callers after a failed first attempt skip with the same
    // explanation.
    whyNot = reason;
    return installation.get();
}

} // namespace

std::unique_ptr<RunningSystem> RunningSystem::start(std::string& whyNot) {
    Installation* installation = sharedInstallation(whyNot);
    if (installation == nullptr) {
        return nullptr;
    }
    // The constructor is private, which rules out std::make_unique here.
    std::unique_ptr<RunningSystem> system{new RunningSystem(*installation)};
    system->sandbox_->startDevice({"temperature " + std::to_string(heldDieCelsius)});
    // The helper must be running before the agent starts, since readiness below waits for the
    // agent to report the helper authenticated.
    system->helper_ = system->sandbox_->startHelper();
    // Must come before startAsUser, because userEnvironment dereferences home_.
    system->home_.emplace(system->sandbox_->root(), "user");
    system->agent_ = system->startAsUser(installation->agent(), {});
    TestApp probe(installation->app(), system->userEnvironment());
    const auto ready =
        awaitDashboard(probe, [](auto& dashboard) { return dashboard["helper"] == "authenticated"; });
    // An agent that never finds the helper fails the test instead of skipping it, unlike a missing
    // installation.
    if (ready.count("helper") == 0 || ready.at("helper") != "authenticated") {
        throw std::runtime_error("the agent did not find the helper");
    }
    return system;
}

RunningSystem::RunningSystem(Installation& installation) : installation_(&installation) {
    // The helper's test composition pins the agent of this bundle.
    environment_.set("ORVELLA_BUNDLE_DIR", installation.bundle().string());
    // The bundle variable is set before the sandbox is made.
    sandbox_.emplace(Sandbox::Agents::installed);
}

RunningSystem::~RunningSystem() {
    // stop resets both processes, so after an explicit stop this call signals nothing and its
    // empty result is dropped.
    stop();
}

std::unique_ptr<ChildProcess> RunningSystem::startAsUser(const std::filesystem::path& program,
                                                         const Environment& extra,
                                                         ChildProcess::Output output, bool input) const {
    // A program already in the bundle's MacOS folder runs in place; any other is installed beside
    // it first.
    const auto installed = program.parent_path() == installation_->bundle() / "MacOS"
                               ? program
                               : installation_->installBeside(program);
    auto environment = userEnvironment();
    for (const auto& [name, value] : extra) {
        // A name in extra replaces the user environment's value of the same name.
        environment[name] = value;
    }
    return std::make_unique<ChildProcess>(
        installed.string(), std::vector<std::string>{},
        ChildProcess::Options{
            .output = output, .input = input, .environment = environment, .user = agentUser});
}

std::string RunningSystem::stop() {
    std::string statuses;
    for (auto* process : {agent_.get(), helper_.get()}) {
        // A process that has already ended is not signalled but is still waited for, so its status
        // is still reported.
        if (process != nullptr && process->running()) {
            process->signal(SIGTERM);
        }
        if (process != nullptr) {
            // Statuses are joined by single spaces, agent first, giving "exit 0 exit 0" when both
            // ended well.
            statuses += (statuses.empty() ? "" : " ") + statusText(process->wait(reportGuard));
        }
    }
    agent_.reset();
    helper_.reset();
    return statuses;
}

Environment userFolders(const std::filesystem::path& root) {
    for (const char* folder : {"config", "data", "state", "run", "tmp"}) {
        // mkdir fails on an existing folder, so root must not already hold any of them; 0700
        // leaves them to their owner alone.
        if (::mkdir((root / folder).c_str(), 0700) != 0) {
            throw std::runtime_error("cannot make the user's folders");
        }
    }
    return Environment{
        {"HOME", root.string()},
        {"ORVELLA_CONFIG_HOME", (root / "config").string()},
        {"ORVELLA_DATA_HOME", (root / "data").string()},
        {"ORVELLA_STATE_HOME", (root / "state").string()},
        {"ORVELLA_RUNTIME_DIR", (root / "run").string()},
        {"ORVELLA_TMPDIR", (root / "tmp").string()},
    };
}

Environment onDisplay(Environment environment, const std::string& display) {
    const std::string runtime = environment.at("ORVELLA_RUNTIME_DIR");
    environment["DISPLAY"] = display;
    environment["QT_QPA_PLATFORM"] = "xcb";
    // XDG_RUNTIME_DIR is pointed at the same folder as the app's own runtime folder.
    environment["XDG_RUNTIME_DIR"] = runtime;
    environment["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + runtime + "/no-bus";
    return environment;
}

bool showsNumber(const QImage& trayItem) {
    // The number fills the right part of the item, where the thermometer alone never reaches.
    const QRgb background = trayItem.pixel(0, 0);
    for (int y = 0; y < trayItem.height(); ++y) {
        // Only the right quarter is scanned: for a 32-pixel-wide item, columns 24 to 31; a pixel
        // more than 192 from the background there counts as the number.
        for (int x = trayItem.width() * 3 / 4; x < trayItem.width(); ++x) {
            if (distance(trayItem.pixel(x, y), background) > 3 * 64) {
                return true;
            }
        }
    }
    return false;
}

std::filesystem::path screenshotFolder() {
    return chosenScreenshotFolder();
}

void setScreenshotFolder(std::filesystem::path folder) {
    chosenScreenshotFolder() = std::move(folder);
}

} // namespace orvella::test
