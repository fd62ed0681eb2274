// What the app's process tests share: the app's own folders in a temporary root, the Brisa program started
// on a display, the tray item's picture read, and where the pictures for review go.
#pragma once

#include "EndToEndSupport.hpp"

#include <QtGui/QImage>
#include <Support/TemporaryFolder.hpp>
#include <filesystem>
#include <memory>

namespace orvella::test {

// The app's folders (settings, data, logs, runtime and temporary folder) below root, made here, and the
// variables that point the app at them and at the display; no session bus.
Environment userFolders(const std::filesystem::path& root, const std::string& display);

// The program, started on the display the environment names.
std::unique_ptr<ChildProcess> startBrisa(const std::string& program, const Environment& environment);

// Whether the tray item's picture shows a number beside its thermometer, not the thermometer alone.
bool showsNumber(const QImage& trayItem);

// Where the pictures for review go: the folder given with --screenshots=<folder>, else the build's.
std::filesystem::path screenshotFolder();
void setScreenshotFolder(std::filesystem::path folder);

} // namespace orvella::test
