// The app's folders, its program and its tray item's picture.
#include "BrisaTestSupport.hpp"

#include <cstdlib>
#include <stdexcept>
#include <sys/stat.h>

namespace orvella::test {

namespace {

std::filesystem::path& chosenScreenshotFolder() {
    static std::filesystem::path folder = ORVELLA_BUILD_SCREENSHOTS;
    return folder;
}

int distance(QRgb one, QRgb other) {
    return std::abs(qRed(one) - qRed(other)) + std::abs(qGreen(one) - qGreen(other)) +
           std::abs(qBlue(one) - qBlue(other));
}

} // namespace

Environment userFolders(const std::filesystem::path& root, const std::string& display) {
    for (const char* folder : {"config", "data", "state", "run", "tmp"}) {
        if (::mkdir((root / folder).c_str(), 0700) != 0) {
            throw std::runtime_error("cannot make the app's folders");
        }
    }
    return Environment{
        {"DISPLAY", display},
        {"QT_QPA_PLATFORM", "xcb"},
        {"XDG_RUNTIME_DIR", (root / "run").string()},
        {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (root / "run" / "no-bus").string()},
        {"ORVELLA_CONFIG_HOME", (root / "config").string()},
        {"ORVELLA_DATA_HOME", (root / "data").string()},
        {"ORVELLA_STATE_HOME", (root / "state").string()},
        {"ORVELLA_RUNTIME_DIR", (root / "run").string()},
        {"ORVELLA_TMPDIR", (root / "tmp").string()},
    };
}

std::unique_ptr<ChildProcess> startBrisa(const std::string& program, const Environment& environment) {
    return std::make_unique<ChildProcess>(program, std::vector<std::string>{},
                                          ChildProcess::Options{.environment = environment});
}

bool showsNumber(const QImage& trayItem) {
    // The number fills the right part of the item, where the thermometer alone never reaches.
    const QRgb background = trayItem.pixel(0, 0);
    for (int y = 0; y < trayItem.height(); ++y) {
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
