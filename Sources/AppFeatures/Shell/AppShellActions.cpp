// Log folders, diagnostics export, legal documents and the clean-up at exit.
#include <AppFeatures/Failures/ErrorTypeName.hpp>
#include <AppFeatures/Shell/AppShellActions.hpp>
#include <Platform/Paths/Paths.hpp>
#include <QtCore/QCoreApplication>
#include <ThermalLogging/Support/ThermalLogBootstrap.hpp>
#include <cerrno>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <utility>

namespace orvella {

namespace {

namespace fs = std::filesystem;

// Makes each missing folder of the path, from the top down, with exactly `mode`; folders already there
// stay as they are. False when one cannot be made or something else than a folder is in the way.
bool makeFolderWithParents(const fs::path& folder, mode_t mode) {
    // `partial` grows one component at a time. For "/a/b", it checks "/", then "/a", then "/a/b",
    // and makes only those that are absent.
    fs::path partial;
    for (const auto& component : folder) {
        partial /= component;
        struct stat status {};
        // An existing entry that is a folder is left untouched, mode included. Any other kind of
        // entry ends the walk with false.
        if (::stat(partial.c_str(), &status) == 0) {
            if (!S_ISDIR(status.st_mode)) {
                return false;
            }
            continue;
        }
        // A stat failure other than absence, such as a permission error, stops the walk instead of
        // attempting mkdir.
        if (errno != ENOENT) {
            return false;
        }
        // The umask must not narrow the folder's mode: chmod sets it exactly.
        if ((::mkdir(partial.c_str(), mode) != 0 && errno != EEXIST) || ::chmod(partial.c_str(), mode) != 0) {
            return false;
        }
    }
    return true;
}

// The error_code overload makes a missing or unreadable path answer false instead of throwing.
bool isFolder(const fs::path& path) {
    std::error_code error;
    return fs::is_directory(path, error);
}

bool isRegularFile(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

QString displayedPath(const fs::path& path) {
    return QString::fromStdString(path.string());
}

} // namespace

// `self_` is a shared cell pointing at this object. Every callback keeps only a weak copy and does
// nothing once the destructor has reset it. A missing resources directory falls back to the
// bundle's resources.
AppShellActions::AppShellActions(Dependencies dependencies)
    : logger_(std::move(dependencies.logger)), desktop_(std::move(dependencies.desktop)),
      alerts_(std::move(dependencies.alerts)),
      productInformation_(std::move(dependencies.productInformation)),
      logConfiguration_(std::move(dependencies.logConfiguration)),
      buildArchive_(std::move(dependencies.buildArchive)),
      resourcesDirectory_(dependencies.resourcesDirectory.value_or(paths::bundleResourcesDirectory())),
      self_(std::make_shared<AppShellActions*>(this)) {
    // An unset configuration source falls back to the bootstrap's configuration. An unset archive
    // builder falls back to a default DiagnosticsArchiveBuilder.
    if (!logConfiguration_) {
        logConfiguration_ = &ThermalLogBootstrap::configuration;
    }
    if (!buildArchive_) {
        buildArchive_ = [](const DiagnosticsProductMetadata& product) {
            return DiagnosticsArchiveBuilder().build(product);
        };
    }
    // A single worker thread means at most one archive is built at a time.
    builds_.setMaxThreadCount(1);
}

AppShellActions::~AppShellActions() {
    // Resetting first makes any completion that arrives from now on see no object. Waiting then
    // lets a build still in progress finish before the members go away.
    self_.reset();
    builds_.waitForDone();
}

void AppShellActions::openLogFolder(ThermalLogComponent component) {
    fs::path folder;
    try {
        const RotatingFileLogConfiguration configuration = logConfiguration_(component);
        folder = configuration.directoryURL();
        // The helper's folder is never created here, only checked below. The app and agent folder
        // is made with the configured permissions.
        if (component != ThermalLogComponent::helper &&
            !makeFolderWithParents(folder, static_cast<mode_t>(configuration.directoryPermissions()))) {
            presentLogFolderFailure(component, folder);
            return;
        }
    } catch (...) {
        // Any failure to get the configuration gives the generic message, because no path is
        // known.
        presentLogFolderFailure(component, {});
        return;
    }
    // A folder that is not there cannot be opened, whatever the desktop would answer.
    if (!isFolder(folder)) {
        presentLogFolderFailure(component, folder);
        return;
    }
    // The desktop may answer after this object is gone, hence the weak lock. A refusal shows the
    // path so the user can find the folder by hand. Success is logged with the component.
    desktop_->openFolder(folder, [self = std::weak_ptr(self_), component, folder](bool opened) {
        const auto alive = self.lock();
        if (!alive) {
            return;
        }
        AppShellActions& actions = **alive;
        if (!opened) {
            actions.presentUnopenedLogFolder(component, folder);
            return;
        }
        actions.logger_->record(ThermalLogLevel::info, "app.log_folder_opened",
                                EventMetadata{{"component", std::string(rawValue(component))}});
    });
}

void AppShellActions::presentLogFolderFailure(ThermalLogComponent component, const fs::path& folder) {
    const QString title = QCoreApplication::translate("AppShellActions", "Could not open the log folder");
    // An empty path means the configuration could not be read, so the message names no folder.
    if (folder.empty()) {
        alerts_->presentError(
            title,
            QCoreApplication::translate("AppShellActions",
                                        "The folder is unavailable or requires administrator access."),
            {});
        return;
    }
    // The app and the agent write to the user's folder, the helper to its own.
    const QString message =
        component == ThermalLogComponent::helper
            ? QCoreApplication::translate(
                  "AppShellActions",
                  "The Helper log folder is unavailable or requires administrator access:\n%1")
            : QCoreApplication::translate(
                  "AppShellActions",
                  "The App and Agent log folder is unavailable or requires administrator access:\n%1");
    alerts_->presentError(title, message.arg(displayedPath(folder)), {});
}

void AppShellActions::presentUnopenedLogFolder(ThermalLogComponent component, const fs::path& folder) {
    const QString message =
        component == ThermalLogComponent::helper
            ? QCoreApplication::translate("AppShellActions",
                                          "No file manager could open the Helper log folder. It is here:\n%1")
            : QCoreApplication::translate(
                  "AppShellActions",
                  "No file manager could open the App and Agent log folder. It is here:\n%1");
    alerts_->presentError(QCoreApplication::translate("AppShellActions", "Could not open the log folder"),
                          message.arg(displayedPath(folder)), {});
}

void AppShellActions::shareDiagnostics() {
    // A request made while an export runs is dropped, not queued.
    if (exportRunning_) {
        return;
    }
    const DiagnosticsProductMetadata product = DiagnosticsProductMetadata::make(
        "Orvella", productInformation_.version().toStdString(), productInformation_.build().toStdString());
    logger_->record(ThermalLogLevel::notice, "app.diagnostics_export_requested");
    exportRunning_ = true;
    // The build runs on the pool thread, and a thrown exception is caught and carried along.
    // Either outcome is posted back through `results_`, and `finishExport` runs only if the object
    // is still alive.
    builds_.start([build = buildArchive_, product, results = results_.poster(), self = std::weak_ptr(self_)] {
        std::optional<DiagnosticsArchiveResult> result;
        std::exception_ptr error;
        try {
            result = build(product);
        } catch (...) {
            error = std::current_exception();
        }
        results.post([self, result = std::move(result), error]() mutable {
            if (const auto alive = self.lock()) {
                (**alive).finishExport(std::move(result), error);
            }
        });
    });
}

void AppShellActions::finishExport(std::optional<DiagnosticsArchiveResult> result, std::exception_ptr error) {
    if (result) {
        // The path is kept so `removeTemporaryDiagnosticArchives` deletes the archive at exit.
        archives_.push_back(result->archiveURL);
        // The desktop opens the archive's folder when no file manager shows the file; when that fails
        // too, the path is the user's only way to the archive.
        desktop_->revealFile(
            result->archiveURL,
            alertUnlessOpened(
                QCoreApplication::translate("AppShellActions", "Could not show the diagnostics archive"),
                QCoreApplication::translate("AppShellActions",
                                            "The archive was saved here:\n%1\nCopy it elsewhere before "
                                            "quitting Orvella: it is deleted when the app quits.")
                    .arg(displayedPath(result->archiveURL))));
        logger_->record(
            ThermalLogLevel::notice, "app.diagnostics_export_ready",
            EventMetadata{{"component_count", std::to_string(result->manifest.components.size())}});
        // On success the flag clears right away, without waiting for the reveal's answer.
        exportRunning_ = false;
        return;
    }
    logger_->record(ThermalLogLevel::error, "app.diagnostics_export_failed",
                    EventMetadata{{"error_type", errorTypeName(error)}});
    // The export counts as running until the alert has been presented.
    alerts_->presentError(
        QCoreApplication::translate("AppShellActions", "Could not create diagnostics"),
        QCoreApplication::translate("AppShellActions", "No logs were shared. Please try again."),
        [self = std::weak_ptr(self_)] {
            if (const auto alive = self.lock()) {
                (**alive).exportRunning_ = false;
            }
        });
}

void AppShellActions::openLegalDocument(LegalDocument document) {
    // An empty resources directory gets the missing-document alert without probing the file
    // system.
    if (resourcesDirectory_.empty()) {
        presentMissingLegalResource();
        return;
    }
    // For example, the path is `<resources>/Legal/<resource file name of the document>`.
    const fs::path file = resourcesDirectory_ / "Legal" / std::string(resourceFileName(document));
    // A missing file, or a folder in its place, counts as a missing document.
    if (!isRegularFile(file)) {
        presentMissingLegalResource();
        return;
    }
    desktop_->openFile(
        file, alertUnlessOpened(QCoreApplication::translate("AppShellActions", "Document unavailable"),
                                QCoreApplication::translate(
                                    "AppShellActions", "No viewer could open \u201c%1\u201d. It is here:\n%2")
                                    .arg(title(document), displayedPath(file))));
}

void AppShellActions::presentMissingLegalResource() {
    alerts_->presentError(QCoreApplication::translate("AppShellActions", "Document unavailable"),
                          QCoreApplication::translate(
                              "AppShellActions", "This app bundle does not contain the requested document."),
                          {});
}

void AppShellActions::openWebsite() {
    const QUrl address = productInformation_.websiteURL();
    // The address is the user's way to the site by hand.
    desktop_->openAddress(
        address,
        alertUnlessOpened(QCoreApplication::translate("AppShellActions", "Could not open the website"),
                          QCoreApplication::translate(
                              "AppShellActions", "No web browser could open the website. Its address is:\n%1")
                              .arg(address.toString())));
}

// The alert text is fixed when the completion is made. It is shown only if opening failed and the
// object still exists. An opened item shows nothing.
DesktopOpening::Completion AppShellActions::alertUnlessOpened(QString title, QString message) const {
    return
        [self = std::weak_ptr(self_), title = std::move(title), message = std::move(message)](bool opened) {
            const auto alive = self.lock();
            if (alive && !opened) {
                (**alive).alerts_->presentError(title, message, {});
            }
        };
}

void AppShellActions::removeTemporaryDiagnosticArchives() {
    // Removal errors, such as an archive the user already moved, are ignored one by one so the
    // remaining archives are still removed.
    for (const fs::path& archive : archives_) {
        std::error_code ignored;
        fs::remove(archive, ignored);
    }
    // The list empties whatever happened, so a second call removes nothing.
    archives_.clear();
}

} // namespace orvella
