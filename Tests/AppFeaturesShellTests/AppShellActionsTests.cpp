// The shell's actions on real folders in a temporary root, with a scripted desktop and alerts: which
// folders are made, what the desktop is asked, which alert shows, what is logged, and that the archives
// exported are built once per request and deleted at exit.

#include <AppFeatures/Shell/AppLifecycleDelegate.hpp>
#include <AppFeatures/Shell/AppShellActions.hpp>
#include <AppFeatures/Shell/Testing/FakeDesktop.hpp>
#include <Support/EnglishLocale.hpp>
#include <Support/QtApplication.hpp>
#include <Support/ScopedEnvironment.hpp>
#include <Support/TemporaryFolder.hpp>
#include <ThermalLogging/Testing/CapturingLogger.hpp>
#include <atomic>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <sys/stat.h>

namespace orvella {
namespace {

namespace fs = std::filesystem;
using Request = test::FakeDesktop::Request;

// Each test gets its own temporary root, with the state home, system log folder and runtime folder
// pointed into it through the environment. The fakes are held by shared pointers that the fixture
// keeps after handing them to the actions, so a test can read afterwards what was asked of them.
class AppShellActionsTest : public ::testing::Test {
protected:
    // Only the runtime folder is made up front, with owner-only permissions. The state and system
    // log folders are left absent, so tests can check whether the actions make them.
    AppShellActionsTest() {
        test::application();
        environment_.set("ORVELLA_STATE_HOME", (root_.path() / "state").string());
        environment_.set("ORVELLA_SYSTEM_LOG_DIR", (root_.path() / "system-logs").string());
        environment_.set("ORVELLA_RUNTIME_DIR", (root_.path() / "run").string());
        fs::create_directory(root_.path() / "run");
        ::chmod((root_.path() / "run").c_str(), 0700);
    }

    // Builds a fresh set of actions wired to the fixture's fakes, with product version "1.2" and
    // build "45". These values come back in the metadata handed to the archive builder. With a
    // null builder, the share tests still get a real archive file in the runtime folder. An empty
    // resources path gives the same alert as a bundle that lacks the document.
    std::unique_ptr<AppShellActions> make(AppShellActions::ArchiveBuilding build = nullptr,
                                          std::optional<fs::path> resources = std::nullopt) {
        return std::make_unique<AppShellActions>(AppShellActions::Dependencies{
            .logger = logger_,
            .desktop = desktop_,
            .alerts = alerts_,
            .productInformation = ProductInformation::orvella("1.2", "45"),
            .buildArchive = std::move(build),
            .resourcesDirectory = std::move(resources),
        });
    }

    // Turns the alert titles into std::string, in the order they were shown, so they compare
    // directly with expected vectors.
    std::vector<std::string> alertTitles() const {
        std::vector<std::string> titles;
        for (const auto& alert : alerts_->alerts) {
            titles.push_back(alert.title.toStdString());
        }
        return titles;
    }

    // The folder under the state home shared by the App and Agent components; both open this same
    // path.
    fs::path userLogs() const { return root_.path() / "state" / "Orvella" / "Logs"; }

    // Members are built in declaration order, so root_ exists before environment_ and before the
    // constructor body uses it. They are destroyed in reverse order, so environment_ goes before
    // root_.
    test::TemporaryFolder root_;
    test::ScopedEnvironment environment_;
    std::shared_ptr<test::CapturingLogger> logger_ = std::make_shared<test::CapturingLogger>();
    std::shared_ptr<test::FakeDesktop> desktop_ = std::make_shared<test::FakeDesktop>();
    std::shared_ptr<test::FakeAlerts> alerts_ = std::make_shared<test::FakeAlerts>();
};

// Opening makes both the Logs folder and its parent owner-only. A second open, this time for the
// agent, leaves a folder's existing 0750 permissions alone, which shows that an existing folder is
// not re-permissioned.
TEST_F(AppShellActionsTest, TheUserLogFolderIsMadeWithItsParentsAndOpened) {
    const auto actions = make();
    actions->openLogFolder(ThermalLogComponent::app);
    EXPECT_EQ(test::permissionsOf(userLogs()), 0700u);
    EXPECT_EQ(test::permissionsOf(userLogs().parent_path()), 0700u);
    EXPECT_EQ(desktop_->requests, (std::vector<Request>{{"openFolder", userLogs()}}));
    // A successful open writes exactly one info entry naming the component.
    ASSERT_EQ(logger_->entries().size(), 1u);
    EXPECT_EQ(logger_->entries()[0],
              (test::CapturingLogger::Entry{
                  ThermalLogLevel::info, "app.log_folder_opened", {{"component", "app"}}}));
    // An existing folder is used as it is.
    ::chmod(userLogs().c_str(), 0750);
    actions->openLogFolder(ThermalLogComponent::agent);
    EXPECT_EQ(test::permissionsOf(userLogs()), 0750u);
    EXPECT_EQ(logger_->entries().back().metadata.at("component"), "agent");
    EXPECT_TRUE(alerts_->alerts.empty());
}

// The helper's folder lives in the system log directory, and the actions never create it. Its
// absence gives an alert with the path, no desktop request and no log entry.
TEST_F(AppShellActionsTest, AMissingHelperFolderIsNeverMadeAndShowsTheAlert) {
    const auto actions = make();
    actions->openLogFolder(ThermalLogComponent::helper);
    EXPECT_FALSE(fs::exists(root_.path() / "system-logs"));
    EXPECT_TRUE(desktop_->requests.empty());
    EXPECT_TRUE(logger_->entries().empty());
    ASSERT_EQ(alertTitles(), std::vector<std::string>{"Could not open the log folder"});
    EXPECT_EQ(alerts_->alerts[0].message.toStdString(),
              "The Helper log folder is unavailable or requires administrator access:\n" +
                  (root_.path() / "system-logs").string());
    // Once the helper made it, it opens.
    fs::create_directory(root_.path() / "system-logs");
    // Once the folder exists, the same call opens it and logs the component as "helper".
    actions->openLogFolder(ThermalLogComponent::helper);
    EXPECT_EQ(desktop_->requests, (std::vector<Request>{{"openFolder", root_.path() / "system-logs"}}));
    EXPECT_EQ(logger_->entries().back().metadata.at("component"), "helper");
}

// Three distinct failures, each with its own alert text. The desktop refuses a folder it was able
// to make; a plain file blocks the folder's parent, so the folder cannot be made; and the desktop
// refuses the existing helper folder.
TEST_F(AppShellActionsTest, ALogFolderTheDesktopRefusesOrThatCannotBeMadeShowsTheAlert) {
    const auto actions = make();
    // The fake desktop still records each request but reports failure, which is why refused
    // folders count as desktop requests.
    desktop_->opens = false;
    actions->openLogFolder(ThermalLogComponent::app);
    // A file where a folder belongs.
    fs::remove_all(root_.path() / "state" / "Orvella");
    // A regular file at the Orvella path makes creating the Logs folder below it fail before the
    // desktop is asked.
    test::writeFile(root_.path() / "state" / "Orvella", "not a folder");
    actions->openLogFolder(ThermalLogComponent::app);
    fs::create_directory(root_.path() / "system-logs");
    actions->openLogFolder(ThermalLogComponent::helper);
    EXPECT_EQ(alertTitles(), (std::vector<std::string>(3, "Could not open the log folder")));
    // Each names the folder and where it is, to be reached by hand; a folder that is there was not opened
    // for want of a file manager, not for want of the folder.
    ASSERT_EQ(alerts_->alerts.size(), 3u);
    EXPECT_EQ(alerts_->alerts[0].message.toStdString(),
              "No file manager could open the App and Agent log folder. It is here:\n" + userLogs().string());
    EXPECT_EQ(alerts_->alerts[1].message.toStdString(),
              "The App and Agent log folder is unavailable or requires administrator access:\n" +
                  userLogs().string());
    EXPECT_EQ(alerts_->alerts[2].message.toStdString(),
              "No file manager could open the Helper log folder. It is here:\n" +
                  (root_.path() / "system-logs").string());
    // Only the first and third attempts reached the desktop; the blocked folder stopped short of
    // asking it.
    EXPECT_EQ(desktop_->requests.size(), 2u);
    // Failures to open a log folder are alerted but never logged.
    EXPECT_TRUE(logger_->entries().empty());
}

// The export runs off the calling thread and reports back through the event loop, so it is still
// running right after the call. The second request, made while the first is running, is dropped
// rather than queued.
TEST_F(AppShellActionsTest, TwoShareRequestsMakeOneArchiveThatQuittingDeletes) {
    const auto actions = make();
    actions->shareDiagnostics();
    actions->shareDiagnostics();
    EXPECT_TRUE(actions->diagnosticsExportRunning());
    ASSERT_TRUE(test::processEventsUntil([&] { return !actions->diagnosticsExportRunning(); }));

    ASSERT_EQ(actions->temporaryDiagnosticArchives().size(), 1u);
    const fs::path archive = actions->temporaryDiagnosticArchives()[0];
    EXPECT_EQ(archive.parent_path(), root_.path() / "run");
    EXPECT_TRUE(fs::is_regular_file(archive));
    // The runtime folder holds just the archive, with no leftover working files.
    EXPECT_EQ(std::distance(fs::directory_iterator(root_.path() / "run"), fs::directory_iterator{}), 1);
    EXPECT_EQ(desktop_->requests, (std::vector<Request>{{"revealFile", archive}}));
    EXPECT_EQ(logger_->events(),
              (std::vector<std::string>{"app.diagnostics_export_requested", "app.diagnostics_export_ready"}));
    // The ready entry carries only the component count.
    EXPECT_EQ(logger_->entries().back().metadata, (EventMetadata{{"component_count", "3"}}));

    // A second export after the first has ended makes a second archive.
    actions->shareDiagnostics();
    // A request made after the first export has finished builds a new archive, so the list grows
    // to two.
    ASSERT_TRUE(test::processEventsUntil([&] { return !actions->diagnosticsExportRunning(); }));
    ASSERT_EQ(actions->temporaryDiagnosticArchives().size(), 2u);

    // The unrelated file checks that cleanup removes only archives it recorded. Deleting the
    // second archive beforehand checks that an already-missing archive is skipped and the list is
    // still cleared.
    test::writeFile(root_.path() / "run" / "unrelated", "kept");
    fs::remove(actions->temporaryDiagnosticArchives()[1]);
    actions->removeTemporaryDiagnosticArchives();
    EXPECT_TRUE(actions->temporaryDiagnosticArchives().empty());
    EXPECT_FALSE(fs::exists(archive));
    EXPECT_TRUE(fs::exists(root_.path() / "run" / "unrelated"));
}

// A desktop that can neither show the archive nor open its folder: the archive's path is the user's only
// way to it before the app quits and deletes it.
TEST_F(AppShellActionsTest, AnArchiveTheDesktopCannotShowIsNamedInAnAlert) {
    // The reveal is still attempted once. When it fails, the alert carries the path and warns that
    // the archive is deleted on quit; the archive is left in place and the export still logs
    // ready.
    const auto actions = make();
    desktop_->opens = false;
    actions->shareDiagnostics();
    ASSERT_TRUE(test::processEventsUntil([&] { return !actions->diagnosticsExportRunning(); }));
    ASSERT_EQ(actions->temporaryDiagnosticArchives().size(), 1u);
    const fs::path archive = actions->temporaryDiagnosticArchives()[0];
    EXPECT_EQ(desktop_->requests, (std::vector<Request>{{"revealFile", archive}}));
    ASSERT_EQ(alertTitles(), std::vector<std::string>{"Could not show the diagnostics archive"});
    EXPECT_EQ(alerts_->alerts[0].message.toStdString(),
              "The archive was saved here:\n" + archive.string() +
                  "\nCopy it elsewhere before quitting Orvella: it is deleted when the app quits.");
    EXPECT_TRUE(fs::is_regular_file(archive));
    EXPECT_EQ(logger_->events(),
              (std::vector<std::string>{"app.diagnostics_export_requested", "app.diagnostics_export_ready"}));
}

// The counter is atomic because the builder runs on another thread. A thrown typed error is logged
// by its class name, not its message. With alerts held open, the export counts as running until
// the alert is dismissed.
TEST_F(AppShellActionsTest, AFailedExportIsLoggedByItsClassAndRunsUntilItsAlertShows) {
    std::atomic<int> builds{0};
    const auto actions = make([&](const DiagnosticsProductMetadata& product) -> DiagnosticsArchiveResult {
        ++builds;
        EXPECT_EQ(product, DiagnosticsProductMetadata::make("Orvella", "1.2", "45"));
        throw DiagnosticsArchiveBuilderError::temporaryDirectoryUnavailable();
    });
    alerts_->holdsAlerts = true;
    actions->shareDiagnostics();
    ASSERT_TRUE(test::processEventsUntil([&] { return !alerts_->alerts.empty(); }));
    EXPECT_EQ(alertTitles(), std::vector<std::string>{"Could not create diagnostics"});
    EXPECT_EQ(alerts_->alerts[0].message, "No logs were shared. Please try again.");
    // Two entries: the request, then the failure at error level.
    ASSERT_EQ(logger_->entries().size(), 2u);
    EXPECT_EQ(logger_->entries()[1],
              (test::CapturingLogger::Entry{
                  ThermalLogLevel::error,
                  "app.diagnostics_export_failed",
                  {{"error_type", "ThermalLoggingDiagnostics.DiagnosticsArchiveBuilderError"}}}));
    // Dropped while the alert waits.
    actions->shareDiagnostics();
    EXPECT_TRUE(actions->diagnosticsExportRunning());
    alerts_->dismissAll();
    EXPECT_FALSE(actions->diagnosticsExportRunning());
    actions->shareDiagnostics();
    ASSERT_TRUE(test::processEventsUntil([&] { return alerts_->alerts.size() == 2; }));
    // Two builds: the first request and the one after dismissal.
    EXPECT_EQ(builds.load(), 2);
    EXPECT_TRUE(actions->temporaryDiagnosticArchives().empty());
    EXPECT_TRUE(desktop_->requests.empty());
}

// The builder spins until released, so shareDiagnostics must return before the build ends. This
// proves the build is off the calling thread.
TEST_F(AppShellActionsTest, ABuildStillRunningWhenTheActionsGoIsWaitedForAndNotShown) {
    std::atomic<bool> release{false};
    auto actions = make([&](const DiagnosticsProductMetadata&) -> DiagnosticsArchiveResult {
        while (!release.load()) {
            std::this_thread::yield();
        }
        throw std::runtime_error("stopped");
    });
    actions->shareDiagnostics();
    // Released before the reset: destroying the actions waits for the build, and without the
    // release that wait would never end.
    release = true;
    actions.reset();
    // Any completion queued by the finished build is run here, and it must show no alert.
    QCoreApplication::processEvents();
    EXPECT_TRUE(alerts_->alerts.empty());
}

// Six requests for six documents, in the order of allLegalDocuments, from LICENSE.txt through
// THIRD_PARTY_NOTICES.md in the bundle's Legal folder.
TEST_F(AppShellActionsTest, LegalDocumentsOpenFromTheBundleOrShowTheAlert) {
    const fs::path bundled = fs::path(ORVELLA_BUILD_DIR) / "Orvella" / "Resources";
    const auto actions = make(nullptr, bundled);
    for (const LegalDocument document : allLegalDocuments) {
        actions->openLegalDocument(document);
    }
    ASSERT_EQ(desktop_->requests.size(), 6u);
    EXPECT_EQ(desktop_->requests[0], (Request{"openFile", bundled / "Legal" / "LICENSE.txt"}));
    EXPECT_EQ(desktop_->requests[5], (Request{"openFile", bundled / "Legal" / "THIRD_PARTY_NOTICES.md"}));
    EXPECT_TRUE(alerts_->alerts.empty());

    // Three failures: a document that exists but that no viewer opens, a bundle lacking the file,
    // and no bundle path at all.
    desktop_->opens = false;
    actions->openLegalDocument(LegalDocument::privacy);
    // A bundle without the document, and none at all.
    fs::create_directories(root_.path() / "Resources" / "Legal");
    // Short-lived actions share the same fakes, so their alerts add to the fixture's list.
    make(nullptr, root_.path() / "Resources")->openLegalDocument(LegalDocument::terms);
    make(nullptr, fs::path())->openLegalDocument(LegalDocument::terms);
    EXPECT_EQ(alertTitles(), (std::vector<std::string>{"Document unavailable", "Document unavailable",
                                                       "Document unavailable"}));
    // The document is there, but nothing could show it: it says so, and where the document is.
    EXPECT_EQ(alerts_->alerts[0].message.toStdString(),
              "No viewer could open \u201cPrivacy policy\u201d. It is here:\n" +
                  (bundled / "Legal" / std::string(resourceFileName(LegalDocument::privacy))).string());
    EXPECT_EQ(alerts_->alerts[1].message, "This app bundle does not contain the requested document.");
    EXPECT_EQ(alerts_->alerts[2].message, "This app bundle does not contain the requested document.");
    // Seven requests: the six bundled documents plus the refused privacy policy. Missing documents
    // never reach the desktop.
    EXPECT_EQ(desktop_->requests.size(), 7u);
    EXPECT_TRUE(logger_->entries().empty());
}

TEST_F(AppShellActionsTest, TheWebsiteOpensInTheBrowserOrItsAddressShowsInTheAlert) {
    const auto actions = make();
    const QUrl address = actions->productInformation().websiteURL();
    actions->openWebsite();
    // A website request carries an empty path and only the address.
    EXPECT_EQ(desktop_->requests, (std::vector<Request>{{"openAddress", {}, address}}));
    EXPECT_TRUE(alerts_->alerts.empty());

    desktop_->opens = false;
    actions->openWebsite();
    ASSERT_EQ(alertTitles(), std::vector<std::string>{"Could not open the website"});
    // On failure, the alert gives the address so it can be typed by hand; nothing is logged.
    EXPECT_EQ(alerts_->alerts[0].message,
              "No web browser could open the website. Its address is:\n" + address.toString());
    EXPECT_TRUE(logger_->entries().empty());
}

// Launch, each kind of reopen and opening an untitled file all open the dashboard, and reopen is
// handled whatever its flag. Closing the last window does not quit the app.
TEST(AppLifecycleDelegate, EveryLaunchAndReopenOpensTheDashboardAndTerminationCleansUpFirst) {
    auto logger = std::make_shared<test::CapturingLogger>();
    AppLifecycleDelegate delegate(logger);
    // Unset callbacks are skipped.
    delegate.applicationDidFinishLaunching();
    std::vector<std::string> calls;
    delegate.openDashboard = [&] { calls.push_back("open"); };
    delegate.prepareForTermination = [&] {
        calls.push_back("prepare:" + std::to_string(logger->entries().size()));
    };
    delegate.applicationDidFinishLaunching();
    EXPECT_TRUE(delegate.applicationShouldHandleReopen(false));
    EXPECT_TRUE(delegate.applicationShouldHandleReopen(true));
    EXPECT_TRUE(delegate.applicationOpenUntitledFile());
    EXPECT_FALSE(AppLifecycleDelegate::applicationShouldTerminateAfterLastWindowClosed());
    delegate.applicationWillTerminate();
    // prepare:5 shows that termination cleanup runs before the sixth entry, will_terminate, is
    // logged.
    EXPECT_EQ(calls, (std::vector<std::string>{"open", "open", "open", "open", "prepare:5"}));
    EXPECT_EQ(logger->events(),
              (std::vector<std::string>{"app.did_finish_launching", "app.did_finish_launching",
                                        "app.reopen_requested", "app.reopen_requested",
                                        "app.open_untitled_requested", "app.will_terminate"}));
    // Launch and termination log at notice, reopen requests at info.
    EXPECT_EQ(logger->entries()[0].level, ThermalLogLevel::notice);
    EXPECT_EQ(logger->entries()[2].level, ThermalLogLevel::info);
    EXPECT_EQ(logger->entries()[5].level, ThermalLogLevel::notice);
}

} // namespace
} // namespace orvella
