// The Linux desktop's file manager and default applications: folders and documents open through the
// desktop's URL handlers, and a file is shown selected through the file manager's
// org.freedesktop.FileManager1 interface on the session bus, or its folder opened where no file manager
// answers there.
#pragma once

#include <AppFeatures/Shell/DesktopOpening.hpp>
#include <QtCore/QObject>
#include <QtDBus/QDBusConnection>
#include <memory>

namespace orvella {

class DesktopServicesOpener final : public DesktopOpening {
public:
    static constexpr const char* fileManagerService = "org.freedesktop.FileManager1";
    static constexpr const char* fileManagerPath = "/org/freedesktop/FileManager1";
    static constexpr const char* fileManagerInterface = "org.freedesktop.FileManager1";

    // Completions run on the calling thread's event loop, never after the opener was destroyed.
    explicit DesktopServicesOpener(QDBusConnection connection = QDBusConnection::sessionBus());
    ~DesktopServicesOpener() override;

    void openFolder(const std::filesystem::path& folder, Completion completion) override;
    void openFile(const std::filesystem::path& file, Completion completion) override;
    void revealFile(const std::filesystem::path& file, Completion completion) override;

private:
    QDBusConnection connection_;
    // Parent of the calls in flight: destroying it drops their completions.
    std::unique_ptr<QObject> calls_;
};

} // namespace orvella
