// What the app's process tests share: the whole system beneath the app (device, helper, installed agent),
// the app's own folders, the Brisa program started on a display, the tray item's picture read, and where
// the pictures for review go.
#pragma once

#include "AgentEndToEndSupport.hpp"

#include <QtGui/QImage>
#include <Support/ScopedEnvironment.hpp>
#include <Support/TemporaryFolder.hpp>
#include <filesystem>
#include <memory>

namespace orvella::test {

// The die the device holds, and the hottest sensor's reading rounded, as the tray shows it: the hottest
// sensor reads 24 + (70 - 24) x 1.01 + 0.4 = 70.86 °C, within 0.05 °C.
inline constexpr int heldDieCelsius = 70;
inline const std::string hottestTitle = "71°";
inline constexpr std::size_t deviceSensors = 33;

// The device with its die held, the helper's test composition, and the installed agent running as the
// agent's user in its own folders, once the agent finds the machine controllable and the helper answering.
// One build installation serves every system of the test program.
class RunningSystem {
public:
    // None where the installation cannot be made, with the reason in whyNot.
    static std::unique_ptr<RunningSystem> start(std::string& whyNot);
    ~RunningSystem();

    const Installation& installation() const { return *installation_; }
    const Sandbox& sandbox() const { return *sandbox_; }
    const DeviceControl& device() const { return sandbox_->device(); }
    // The environment of a program of the agent's user: the sandbox's and the agent's folders.
    Environment userEnvironment() const { return home_->environment(sandbox_->environment()); }
    // A program of the build, installed beside the others and started as the agent's user with the user's
    // environment and the extra variables on top.
    std::unique_ptr<ChildProcess> startAsUser(const std::filesystem::path& program, const Environment& extra,
                                              ChildProcess::Output output = ChildProcess::Output::inherited,
                                              bool input = false) const;

    // SIGTERM to the agent, then to the helper; "exit 0 exit 0" when both ended well.
    std::string stop();

private:
    explicit RunningSystem(Installation& installation);

    Installation* installation_;
    ScopedEnvironment environment_;
    std::optional<Sandbox> sandbox_;
    std::unique_ptr<ChildProcess> helper_;
    std::optional<AgentHome> home_;
    std::unique_ptr<ChildProcess> agent_;
};

// A user's folders (settings, data, logs, runtime and temporary folder) below root, made here, and the
// variables that point the programs at them.
Environment userFolders(const std::filesystem::path& root);
// The variables on top that put the app on the display, with no session bus.
Environment onDisplay(Environment environment, const std::string& display);

// Whether the tray item's picture shows a number beside its thermometer, not the thermometer alone.
bool showsNumber(const QImage& trayItem);

// Where the pictures for review go: the folder given with --screenshots=<folder>, else the build's.
std::filesystem::path screenshotFolder();
void setScreenshotFolder(std::filesystem::path folder);

} // namespace orvella::test
