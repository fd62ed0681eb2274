// The Linux desktop's file manager and default applications: folders, documents and web addresses open
// through the desktop's URL handlers, and a file is shown selected through the file manager's
// org.freedesktop.FileManager1 interface on the session bus, or its folder opened where no file manager
// answers there.
#pragma once

#include <AppFeatures/Shell/DesktopOpening.hpp>
#include <QtCore/QObject>
#include <QtCore/QUrl>
#include <QtDBus/QDBusConnection>
#include <functional>
#include <memory>

namespace orvella {

class DesktopServicesOpener final : public DesktopOpening {
public:
    static constexpr const char* fileManagerService = "org.freedesktop.FileManager1";
    static constexpr const char* fileManagerPath = "/org/freedesktop/FileManager1";
    static constexpr const char* fileManagerInterface = "org.freedesktop.FileManager1";

    // Hands a URL to the desktop's handler for it; true when one took it.
    using URLOpening = std::function<bool(const QUrl&)>;

    // Completions run on the calling thread's event loop, never after the opener was destroyed. URLs go
    // to QDesktopServices unless another handler is given.
    explicit DesktopServicesOpener(QDBusConnection connection = QDBusConnection::sessionBus(),
                                   URLOpening openURL = nullptr);
    ~DesktopServicesOpener() override;

    void openFolder(const std::filesystem::path& folder, Completion completion) override;
    void openFile(const std::filesystem::path& file, Completion completion) override;
    void revealFile(const std::filesystem::path& file, Completion completion) override;
    void openAddress(const QUrl& address, Completion completion) override;

private:
    QDBusConnection connection_;
    URLOpening openURL_;
    // Parent of the calls in flight: destroying it drops their completions.
    std::unique_ptr<QObject> calls_;
};

} // namespace orvella
