// The desktop's file manager on a session bus of the test's own: an archive is shown through
// org.freedesktop.FileManager1 by its file URL; without a file manager its folder is opened instead. A web
// address goes to the URL handler as it is.
#include "AppTestSupport.hpp"

#include <AppWidgets/Shell/DesktopServicesOpener.hpp>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QUrl>
#include <QtDBus/QDBusConnection>
#include <Support/TemporaryFolder.hpp>
#include <gtest/gtest.h>
#include <optional>

namespace orvella::test {

// A stand-in for the desktop's file manager that keeps the arguments of every call.
class StandInFileManager final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    // Each entry is the list of URIs from one ShowItems call, in call order. The second argument
    // is dropped.
    std::vector<QStringList> shown;

public slots:
    // Registering with ExportAllSlots makes this public slot a D-Bus method of the interface named
    // above, so its name must match the method the opener calls.
    void ShowItems(const QStringList& uris, const QString&) { shown.push_back(uris); }
};

} // namespace orvella::test

namespace orvella {
namespace {

// Each test gets a private dbus-daemon whose socket lives in the test's temporary folder, so
// nothing reaches the user's real session bus.
class DesktopServicesOpenerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A missing daemon skips the test rather than failing it, because GTEST_SKIP in SetUp also
        // skips the test body.
        const QString program = QStandardPaths::findExecutable("dbus-daemon");
        if (program.isEmpty()) {
            GTEST_SKIP() << "dbus-daemon is not installed";
        }
        // With --print-address the daemon writes its bus address as one line on stdout. With
        // --nofork the daemon stays the child that daemon_ can terminate.
        daemon_.start(program, {"--session", "--nofork", "--print-address",
                                "--address=unix:dir=" + QString::fromStdString(folder_.path().string())});
        ASSERT_TRUE(daemon_.waitForStarted(10'000));
        // The test waits for the address line by spinning the event loop rather than sleeping a
        // fixed time.
        ASSERT_TRUE(test::processEventsUntil([this] { return daemon_.canReadLine(); }));
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
        // The connection is named "opener-client", and TearDown releases it under that name.
        client_ = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address_, "opener-client"));
        ASSERT_TRUE(client_->isConnected());
    }
    // The client is dropped before its name is disconnected. Both named connections are released
    // so that the next test can open connections under the same names on its own bus.
    void TearDown() override {
        client_.reset();
        QDBusConnection::disconnectFromBus("opener-client");
        QDBusConnection::disconnectFromBus("file-manager");
        // The daemon is stopped only if it was started, since SetUp may have skipped the test
        // before starting it.
        if (daemon_.state() != QProcess::NotRunning) {
            daemon_.terminate();
            daemon_.waitForFinished(10'000);
        }
    }

    // Builds an opener whose URL handler records each URL and answers handlerTakes_. It then runs
    // the event loop until revealFile reports. The result is empty if no answer came, and the
    // failed EXPECT marks the test.
    std::optional<bool> reveal(const std::filesystem::path& file) {
        DesktopServicesOpener opener(*client_, [this](const QUrl& url) {
            opened_.push_back(url);
            return handlerTakes_;
        });
        std::optional<bool> opened;
        // The callback writes to the local opened, so the wait below keeps both opener and opened
        // alive until the answer arrives.
        opener.revealFile(file, [&](bool answer) { opened = answer; });
        EXPECT_TRUE(test::processEventsUntil([&] { return opened.has_value(); }));
        return opened;
    }

    test::TemporaryFolder folder_;
    // What the desktop's URL handler was given, and its answer.
    std::vector<QUrl> opened_;
    // This is the answer the URL handler gives, and in the fallback case it becomes the outcome of
    // revealFile.
    bool handlerTakes_ = true;
    QProcess daemon_;
    QString address_;
    std::unique_ptr<QDBusConnection> client_;
};

TEST_F(DesktopServicesOpenerTest, TheFileManagerIsAskedToShowTheArchiveByItsURL) {
    test::StandInFileManager fileManager;
    auto service = QDBusConnection::connectToBus(address_, "file-manager");
    // The object is registered before the service name, so a caller that finds the name also finds
    // the object.
    ASSERT_TRUE(service.registerObject(DesktopServicesOpener::fileManagerPath, &fileManager,
                                       QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(service.registerService(DesktopServicesOpener::fileManagerService));
    const std::filesystem::path archive = folder_.path() / "Orvella Diagnostics #1.zip";
    EXPECT_EQ(reveal(archive), true);
    ASSERT_EQ(fileManager.shown.size(), 1u);
    ASSERT_EQ(fileManager.shown[0].size(), 1);
    EXPECT_EQ(QUrl(fileManager.shown[0][0]).toLocalFile().toStdString(), archive.string());
    EXPECT_TRUE(fileManager.shown[0][0].startsWith("file:///"));
    EXPECT_FALSE(fileManager.shown[0][0].contains(' '));
    // When the file manager answered, the URL handler is never used.
    EXPECT_TRUE(opened_.empty());
}

// No service is registered on the bus, so each reveal falls back to the URL handler. The result is
// then the handler's answer: first true, then false once handlerTakes_ is cleared.
TEST_F(DesktopServicesOpenerTest, WithoutAFileManagerTheFolderIsOpenedInstead) {
    EXPECT_EQ(reveal(folder_.path() / "archive.zip"), true);
    handlerTakes_ = false;
    EXPECT_EQ(reveal(folder_.path() / "archive.zip"), false);
    ASSERT_EQ(opened_.size(), 2u);
    // The fallback opens the archive's folder, not the archive itself.
    EXPECT_EQ(opened_[0].toLocalFile().toStdString(), folder_.path().string());
}

// The connection is only a name that was never connected to any bus, which shows a web address
// needs no bus.
TEST(DesktopServicesOpener, AWebAddressGoesToTheURLHandlerWhoseAnswerIsTheOutcome) {
    std::vector<QUrl> opened;
    bool handlerTakes = true;
    DesktopServicesOpener opener(QDBusConnection(QStringLiteral("no-bus")), [&](const QUrl& url) {
        opened.push_back(url);
        return handlerTakes;
    });
    const QUrl address(QStringLiteral("https://example.org/a?b=c"));
    std::vector<bool> answers;
    opener.openAddress(address, [&](bool answer) { answers.push_back(answer); });
    handlerTakes = false;
    opener.openAddress(address, [&](bool answer) { answers.push_back(answer); });
    // Both checks run with no event processing after openAddress, so each answer has already
    // arrived by the time the call returns.
    EXPECT_EQ(opened, (std::vector<QUrl>{address, address}));
    EXPECT_EQ(answers, (std::vector<bool>{true, false}));
}

} // namespace
} // namespace orvella

#include "DesktopServicesOpenerTests.moc"
