// The app's actions on its files and on the desktop, as the menu, the settings screen and the delegate reach
// them: opening a program's log folder, exporting a diagnostics archive and showing it, opening a legal
// document from the bundle or the maker's web site, and deleting the exported archives when the app quits.
// Failures are told in an alert; the outcome of each is logged as the event log expects. Lives on the GUI
// thread; the archive is built on a thread of its own, one export at a time.
#pragma once

#include <AppFeatures/Product/LegalDocument.hpp>
#include <AppFeatures/Product/ProductInformation.hpp>
#include <AppFeatures/Shell/AlertPresenting.hpp>
#include <AppFeatures/Shell/DesktopOpening.hpp>
#include <AppFeatures/Threading/MainThreadQueue.hpp>
#include <QtCore/QThreadPool>
#include <ThermalLogging/API/EventLogging.hpp>
#include <ThermalLogging/Diagnostics/DiagnosticsArchiveBuilder.hpp>
#include <ThermalLogging/Rotation/RotatingFileLogConfiguration.hpp>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace orvella {

class AppShellActions {
public:
    // Builds one archive; called off the GUI thread, so it must not touch the app's objects.
    using ArchiveBuilding = std::function<DiagnosticsArchiveResult(const DiagnosticsProductMetadata&)>;
    using LogConfigurationSource = std::function<RotatingFileLogConfiguration(ThermalLogComponent)>;

    struct Dependencies {
        std::shared_ptr<EventLogging> logger;
        std::shared_ptr<DesktopOpening> desktop;
        std::shared_ptr<AlertPresenting> alerts;
        ProductInformation productInformation;
        // Each program's log configuration: ThermalLogBootstrap's when empty.
        LogConfigurationSource logConfiguration = nullptr;
        // A DiagnosticsArchiveBuilder over the three programs' logs when empty.
        ArchiveBuilding buildArchive = nullptr;
        // The bundle's resources folder: the installed bundle's when absent; an empty path means none.
        std::optional<std::filesystem::path> resourcesDirectory = std::nullopt;
    };

    explicit AppShellActions(Dependencies dependencies);
    // Waits for an archive still being built; it is not shown any more.
    ~AppShellActions();
    AppShellActions(const AppShellActions&) = delete;
    AppShellActions& operator=(const AppShellActions&) = delete;

    // Opens the folder of the app's and the agent's logs, or the helper's. The user's folder is made with
    // its parents when missing; the helper's belongs to the helper and is never made here.
    void openLogFolder(ThermalLogComponent component);
    // Starts an export unless one runs; the finished archive is shown in the file manager (an alert gives
    // its path when the desktop cannot show it) and deleted when the app quits.
    void shareDiagnostics();
    bool diagnosticsExportRunning() const { return exportRunning_; }
    // Opens the document with the user's application for its type.
    void openLegalDocument(LegalDocument document);
    // Opens the maker's web site in the user's browser.
    void openWebsite();
    // Deletes every archive exported by this process, ignoring any that cannot be deleted.
    void removeTemporaryDiagnosticArchives();
    const std::vector<std::filesystem::path>& temporaryDiagnosticArchives() const { return archives_; }

    const ProductInformation& productInformation() const { return productInformation_; }

private:
    void finishExport(std::optional<DiagnosticsArchiveResult> result, std::exception_ptr error);
    // Names the folder and gives its path, when it is known.
    void presentLogFolderFailure(ThermalLogComponent component, const std::filesystem::path& folder);
    // The folder is there, but no file manager of the desktop opened it: its path is the way to it.
    void presentUnopenedLogFolder(ThermalLogComponent component, const std::filesystem::path& folder);
    void presentMissingLegalResource();
    // What a desktop request calls back with: this alert when nothing opened, unless this object is gone.
    DesktopOpening::Completion alertUnlessOpened(QString title, QString message) const;

    std::shared_ptr<EventLogging> logger_;
    std::shared_ptr<DesktopOpening> desktop_;
    std::shared_ptr<AlertPresenting> alerts_;
    ProductInformation productInformation_;
    LogConfigurationSource logConfiguration_;
    ArchiveBuilding buildArchive_;
    std::filesystem::path resourcesDirectory_;
    std::vector<std::filesystem::path> archives_;
    bool exportRunning_ = false;
    // Completions from the desktop and the alerts may come after this object is gone: they hold this.
    std::shared_ptr<AppShellActions*> self_;
    MainThreadQueue results_;
    // Destroyed first: waits for a build still running.
    QThreadPool builds_;
};

} // namespace orvella
