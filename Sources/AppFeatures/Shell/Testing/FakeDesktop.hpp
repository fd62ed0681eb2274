// A desktop and an alert presenter for tests: every request recorded, answered as scripted.
#pragma once

#include <AppFeatures/Shell/AlertPresenting.hpp>
#include <AppFeatures/Shell/DesktopOpening.hpp>
#include <QtCore/QUrl>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace orvella::test {

class FakeDesktop final : public DesktopOpening {
public:
    struct Request {
        // "openFolder", "openFile", "revealFile" or "openAddress".
        std::string kind;
        std::filesystem::path path;
        QUrl address = {};
        friend bool operator==(const Request&, const Request&) = default;
    };

    // The answer every request gets, during the call.
    bool opens = true;
    std::vector<Request> requests;

    void openFolder(const std::filesystem::path& folder, Completion completion) override;
    void openFile(const std::filesystem::path& file, Completion completion) override;
    void revealFile(const std::filesystem::path& file, Completion completion) override;
    void openAddress(const QUrl& address, Completion completion) override;

private:
    void answer(Request request, const Completion& completion);
};

class FakeAlerts final : public AlertPresenting {
public:
    struct Alert {
        QString title;
        QString message;
    };

    // While set, `presented` waits for dismissAll(); otherwise it runs during the call.
    bool holdsAlerts = false;
    std::vector<Alert> alerts;

    void presentError(const QString& title, const QString& message, std::function<void()> presented) override;
    // Runs every held `presented`, oldest first.
    void dismissAll();

private:
    std::vector<std::function<void()>> held_;
};

} // namespace orvella::test
