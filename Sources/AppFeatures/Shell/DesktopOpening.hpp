// The desktop's part in the shell's actions: opening folders, documents and web addresses with the user's
// applications and showing a file in the file manager. Tests pass a fake.
#pragma once

#include <QtCore/QUrl>
#include <filesystem>
#include <functional>

namespace orvella {

class DesktopOpening {
public:
    // Runs once on the caller's thread, during the call or later: whether the desktop took the request.
    using Completion = std::function<void(bool opened)>;

    virtual ~DesktopOpening() = default;

    // Opens the folder in the file manager.
    virtual void openFolder(const std::filesystem::path& folder, Completion completion) = 0;
    // Opens the file with the user's default application for its type.
    virtual void openFile(const std::filesystem::path& file, Completion completion) = 0;
    // Shows the file selected in the file manager; where none answers, opens its folder.
    virtual void revealFile(const std::filesystem::path& file, Completion completion) = 0;
    // Opens the web address in the user's browser.
    virtual void openAddress(const QUrl& address, Completion completion) = 0;
};

} // namespace orvella
