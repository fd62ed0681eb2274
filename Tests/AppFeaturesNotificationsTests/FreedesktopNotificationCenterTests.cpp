#include "StandInNotificationService.hpp"

#include <AppFeatures/Notifications/FreedesktopNotificationCenter.hpp>
#include <AppFeatures/Notifications/NotificationController.hpp>
#include <Platform/Defaults/FileUserDefaults.hpp>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtDBus/QDBusConnection>
#include <Support/QtApplication.hpp>
#include <Support/TemporaryFolder.hpp>
#include <gtest/gtest.h>

namespace orvella::freedesktop_notification_center_tests {
namespace {

// Every event shares one episode UUID, which reappears upper-cased after "thermal-episode-" as the
// thread hint the tests expect.
ThermalNotificationEvent event(std::string id, ThermalNotificationKind kind) {
    return ThermalNotificationEvent{
        ThermalNotificationEvent::Fields{.id = std::move(id),
                                         .episodeID = *UUID::parse("0f8e6a3c-1d2b-4c5d-8e9f-a0b1c2d3e4f5"),
                                         .kind = kind,
                                         .reasonCode = "sustained",
                                         .createdAt = MonotonicInstant(1)}};
}

// A session bus of the test's own, with no notification service until a test registers its stand-in.
class PrivateSessionBusTest : public ::testing::Test {
protected:
    // --print-address makes the daemon write its bus address as its first output line, so SetUp
    // waits for a readable line before connecting; the socket lives under the temporary folder,
    // and the test is skipped where no dbus-daemon exists.
    void SetUp() override {
        test::application();
        const QString program = QStandardPaths::findExecutable("dbus-daemon");
        if (program.isEmpty()) {
            GTEST_SKIP() << "dbus-daemon is not installed";
        }
        const QString listen = "unix:dir=" + QString::fromStdString(folder.path().string());
        daemon.start(program, {"--session", "--nofork", "--print-address", "--address=" + listen});
        ASSERT_TRUE(daemon.waitForStarted(10'000));
        ASSERT_TRUE(test::processEventsUntil([this] { return daemon.canReadLine(); }));
        address = QString::fromUtf8(daemon.readLine()).trimmed();
        client = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, "client"));
        ASSERT_TRUE(client->isConnected());
    }
    // The client object is released before its named connection is closed, and the daemon is only
    // stopped when SetUp got as far as starting it.
    void TearDown() override {
        client.reset();
        QDBusConnection::disconnectFromBus("client");
        QDBusConnection::disconnectFromBus("stand-in");
        if (daemon.state() != QProcess::NotRunning) {
            daemon.terminate();
            daemon.waitForFinished(10'000);
        }
    }

    void registerStandIn() {
        auto service = QDBusConnection::connectToBus(address, "stand-in");
        ASSERT_TRUE(service.registerObject(FreedesktopNotificationCenter::objectPath, &standIn,
                                           QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(service.registerService(FreedesktopNotificationCenter::serviceName));
    }

    test::TemporaryFolder folder;
    QProcess daemon;
    QString address;
    std::unique_ptr<QDBusConnection> client;
    test::StandInNotificationService standIn;
    // Declared after folder, so the folder already exists when this initialiser reads its path.
    std::shared_ptr<UserDefaults> defaults =
        std::make_shared<FileUserDefaults>("tech.larkspan.orvella", folder.path() / "defaults");
};

// With no service on the bus the centre reports denied. The second status query is only awaited,
// not checked: it gives bus traffic started by consume time to finish before asserting that
// nothing was recorded as delivered.
TEST_F(PrivateSessionBusTest, WithoutAServiceNothingIsPostedOrRemembered) {
    auto center = std::make_shared<FreedesktopNotificationCenter>(*client);
    std::optional<NotificationAuthorizationStatus> status;
    center->authorizationStatus([&](NotificationAuthorizationStatus answer) { status = answer; });
    ASSERT_TRUE(test::processEventsUntil([&] { return status.has_value(); }));
    EXPECT_EQ(*status, NotificationAuthorizationStatus::denied);

    NotificationController controller(center, defaults);
    controller.consume({event("w", ThermalNotificationKind::warning)});
    std::optional<NotificationAuthorizationStatus> second;
    center->authorizationStatus([&](NotificationAuthorizationStatus answer) { second = answer; });
    ASSERT_TRUE(test::processEventsUntil([&] { return second.has_value(); }));
    EXPECT_TRUE(NotificationController::deliveredIdentifiers(*defaults).empty());
}

// replacesID 0 and expireTimeout -1 follow the freedesktop notification spec: a new notification,
// with the server's default timeout. The warning names a sound, the resolved event suppresses
// sound, and both carry the same thread hint.
TEST_F(PrivateSessionBusTest, PostsWithTheServicesArgumentsAndReplacesByIdentifier) {
    registerStandIn();
    auto center = std::make_shared<FreedesktopNotificationCenter>(*client);
    NotificationController controller(center, defaults);
    controller.consume(
        {event("w", ThermalNotificationKind::warning), event("r", ThermalNotificationKind::resolved)});
    ASSERT_TRUE(test::processEventsUntil(
        [&] { return NotificationController::deliveredIdentifiers(*defaults).size() == 2; }));
    ASSERT_EQ(standIn.calls.size(), 2u);

    const QString thread = "thermal-episode-0F8E6A3C-1D2B-4C5D-8E9F-A0B1C2D3E4F5";
    const auto& warning = standIn.calls[0];
    EXPECT_EQ(warning.appName, "Orvella");
    EXPECT_EQ(warning.replacesID, 0u);
    EXPECT_EQ(warning.appIcon, "");
    EXPECT_EQ(warning.summary, "Your Mac is getting hot");
    EXPECT_EQ(warning.body, "Orvella detected sustained thermal pressure.");
    EXPECT_TRUE(warning.actions.isEmpty());
    EXPECT_EQ(warning.expireTimeout, -1);
    EXPECT_EQ(warning.hints.value("sound-name").toString(), "message-new-instant");
    EXPECT_FALSE(warning.hints.contains("suppress-sound"));
    EXPECT_EQ(warning.hints.value("x-orvella-thread-identifier").toString(), thread);

    const auto& resolved = standIn.calls[1];
    EXPECT_EQ(resolved.summary, "Thermal pressure resolved");
    EXPECT_EQ(resolved.hints.value("suppress-sound").toBool(), true);
    EXPECT_FALSE(resolved.hints.contains("sound-name"));
    EXPECT_EQ(resolved.hints.value("x-orvella-thread-identifier").toString(), thread);

    // The same identifier again replaces the notification the service numbered 41.
    std::optional<std::exception_ptr> outcome;
    center->add(NotificationRequest{.identifier = "w", .title = "t", .body = "b", .threadIdentifier = "x"},
                [&](std::exception_ptr error) { outcome = error; });
    ASSERT_TRUE(test::processEventsUntil([&] { return outcome.has_value(); }));
    EXPECT_EQ(*outcome, nullptr);
    ASSERT_EQ(standIn.calls.size(), 3u);
    EXPECT_EQ(standIn.calls[2].replacesID, 41u);
}

} // namespace
} // namespace orvella::freedesktop_notification_center_tests
