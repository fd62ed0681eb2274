/*
 * Drives SystemdServiceRegistry against StandInServiceManager over a private dbus-daemon. The
 * tests check which manager methods the registry calls, in what order and with which arguments,
 * and what status it reports afterwards. The fixture starts the daemon, points both session and
 * system bus addresses at it, and registers the manager object on its own connection and thread.
 * ChangeCounter and unregister turn the registry's callbacks into waits with a 30-second limit.
 * The tests cover a user agent that registers and unregisters, units rejected by the path
 * predicate, and a system daemon whose enabling is held or refused until approval.
 */
#include "StandInServiceManager.hpp"

#include <Platform/ServiceRegistry/SystemdServiceRegistry.hpp>
#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QThread>
#include <Support/QtApplication.hpp>
#include <Support/ScopedEnvironment.hpp>
#include <Support/TemporaryFolder.hpp>
#include <condition_variable>
#include <future>
#include <gtest/gtest.h>

namespace orvella {
namespace {

using test::StandInServiceManager;

// Counts the status changes a registry reports, from whatever thread.
class ChangeCounter {
public:
    // Notifies under the lock, so a waiter cannot miss an increment between checking and sleeping.
    void count() {
        const std::lock_guard lock(mutex_);
        ++count_;
        changed_.notify_all();
    }
    // The count is cumulative: after waitFor(1), waitFor(2) waits for exactly one more change.
    // Returns false if 30 seconds pass first.
    bool waitFor(int count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return count_ >= count; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int count_ = 0;
};

// Turns the completion callback into a blocking wait and returns the error it was given, where
// null means success.
std::exception_ptr unregister(ServiceRegistry& registry) {
    std::promise<std::exception_ptr> outcome;
    registry.unregisterService([&outcome](std::exception_ptr error) { outcome.set_value(error); });
    auto future = outcome.get_future();
    if (future.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        ADD_FAILURE() << "the unregistration never completed";
        return nullptr;
    }
    return future.get();
}

QStringList methods(const QList<StandInServiceManager::Call>& calls) {
    QStringList names;
    for (const auto& call : calls) {
        names.append(call.method);
    }
    return names;
}

// The socket comes first; the tests expect enabling and starting in this order and stopping in the
// reverse order.
const std::vector<std::string> units{"tech.larkspan.orvella.agent.socket",
                                     "tech.larkspan.orvella.agent.service"};
const QString socketUnit = "tech.larkspan.orvella.agent.socket";
const QString serviceUnit = "tech.larkspan.orvella.agent.service";

// Both managers are one stand-in on a private bus, served on a thread of its own (the registry's calls
// block the calling thread until answered).
class StandInManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::application();
        const QString program = QStandardPaths::findExecutable("dbus-daemon");
        if (program.isEmpty()) {
            GTEST_SKIP() << "dbus-daemon is not installed";
        }
        const QString listen = "unix:dir=" + QString::fromStdString(folder.path().string());
        // --nofork keeps the daemon a child process that TearDown can terminate, and
        // --print-address writes the bus address as one line on stdout.
        daemon.start(program, {"--session", "--nofork", "--print-address", "--address=" + listen});
        ASSERT_TRUE(daemon.waitForStarted(10'000));
        const QDeadlineTimer deadline(10'000);
        // Polls in 100 ms steps for up to 10 seconds until the address line is readable.
        while (!daemon.canReadLine() && !deadline.hasExpired()) {
            daemon.waitForReadyRead(100);
        }
        const QString address = QString::fromUtf8(daemon.readLine()).trimmed();
        ASSERT_FALSE(address.isEmpty());
        environment.set("DBUS_SESSION_BUS_ADDRESS", address.toStdString());
        // Both variables point at the private bus, so either registry scope reaches the same
        // manager.
        environment.set("DBUS_SYSTEM_BUS_ADDRESS", address.toStdString());

        manager = new StandInServiceManager;
        managerThread.start();
        // The object is moved before it is exported, so its slots run on managerThread and not on
        // the test thread that blocks in registry calls.
        manager->moveToThread(&managerThread);
        // A connection with its own name, separate from whatever connection the registry opens.
        auto connection = QDBusConnection::connectToBus(address, "manager");
        ASSERT_TRUE(
            connection.registerObject("/org/freedesktop/systemd1", manager, QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(connection.registerService("org.freedesktop.systemd1"));
    }
    void TearDown() override {
        // Disconnecting first stops new calls from reaching the object while it is being deleted.
        QDBusConnection::disconnectFromBus("manager");
        if (manager != nullptr) {
            // The object lives on managerThread and is deleted there, with the test thread
            // waiting. The null check covers a SetUp that skipped or failed before creating it.
            QMetaObject::invokeMethod(
                manager, [this] { delete manager; }, Qt::BlockingQueuedConnection);
        }
        managerThread.quit();
        if (!managerThread.wait(QDeadlineTimer(20'000))) {
            ADD_FAILURE() << "the stand-in manager's thread did not end";
            managerThread.terminate();
            managerThread.wait(QDeadlineTimer(20'000));
        }
        if (daemon.state() != QProcess::NotRunning) {
            daemon.terminate();
            daemon.waitForFinished(10'000);
        }
    }

    void installUnits(const QString& state, const QString& folder = "/usr/lib/systemd/user/") {
        manager->setUnit(socketUnit, folder + socketUnit, state);
        manager->setUnit(serviceUnit, folder + serviceUnit, state);
    }

    // The fake file system: only the system's unit folders are root's.
    static bool trusted(const std::filesystem::path& path) {
        // Accepts only paths under this prefix; the tests place units inside or outside it to
        // steer the registry.
        return path.string().starts_with("/usr/lib/systemd/");
    }

    test::TemporaryFolder folder;
    test::ScopedEnvironment environment;
    QProcess daemon;
    QThread managerThread;
    StandInServiceManager* manager = nullptr;
};

TEST_F(StandInManagerTest, TheAgentIsEnabledAndStartedAtOnceAndStoppedAndDisabled) {
    SystemdServiceRegistry agent(SystemdServiceRegistry::Scope::userAgent, units, trusted);
    // With no units installed, the status is not-found and registering throws.
    EXPECT_EQ(agent.status(), ServiceRegistry::notFoundCode);
    EXPECT_THROW(agent.registerService(), SystemdServiceError);

    installUnits("disabled");
    EXPECT_EQ(agent.status(), ServiceRegistry::notRegisteredCode);
    manager->clearCalls();
    agent.registerService();
    EXPECT_EQ(agent.status(), ServiceRegistry::enabledCode);
    const auto calls = manager->calls();
    EXPECT_EQ(methods(calls), (QStringList{"ListUnitFilesByPatterns", "EnableUnitFiles", "Reload",
                                           "StartUnit", "StartUnit", "ListUnitFilesByPatterns"}));
    // Enabling asks for persistent, non-forced changes for both units in one call.
    EXPECT_EQ(calls[1].arguments, (QStringList{socketUnit, serviceUnit, "persistent", "no-force"}));
    EXPECT_EQ(calls[3].arguments, (QStringList{socketUnit, "replace"}));
    EXPECT_EQ(calls[4].arguments, (QStringList{serviceUnit, "replace"}));
    // The user-agent scope does not allow interactive authorization.
    EXPECT_FALSE(calls[1].interactive);

    // The service is stopped before its socket; a unit that is not loaded is no failure.
    manager->clearCalls();
    EXPECT_EQ(unregister(agent), nullptr);
    // The service's StopUnit gets a NoSuchUnit error, yet unregistering still finishes with no
    // error and goes on to disable and reload.
    EXPECT_EQ(methods(manager->calls()), (QStringList{"StopUnit", "StopUnit", "DisableUnitFiles", "Reload"}));
    EXPECT_EQ(manager->calls()[0].arguments.front(), serviceUnit);
    EXPECT_EQ(agent.status(), ServiceRegistry::notRegisteredCode);
}

TEST_F(StandInManagerTest, UnitsOutsideTheProtectedFoldersAreNotFoundAndNeverEnabled) {
    installUnits("disabled", "/home/someone/.config/systemd/user/");
    SystemdServiceRegistry agent(SystemdServiceRegistry::Scope::userAgent, units, trusted);
    EXPECT_EQ(agent.status(), ServiceRegistry::notFoundCode);
    EXPECT_THROW(agent.registerService(), SystemdServiceError);
    // Rejected paths stop the registry before it ever asks to enable.
    EXPECT_FALSE(methods(manager->calls()).contains("EnableUnitFiles"));
}

TEST_F(StandInManagerTest, TheHelperWaitsForApprovalAndAsksAgainAfterARefusal) {
    installUnits("disabled", "/usr/lib/systemd/system/");
    // System-daemon scope: here enabling is expected to allow interactive authorization.
    SystemdServiceRegistry helper(SystemdServiceRegistry::Scope::systemDaemon, units, trusted);
    ChangeCounter changes;
    helper.setStatusChangeHandler([&changes] { changes.count(); });

    // Pending: the administrator has not answered yet.
    manager->setHoldsEnable(true);
    helper.registerService();
    const QDeadlineTimer deadline(30'000);
    // Spins until the enable request is parked in the manager, because registerService does not
    // wait for the answer.
    while (!manager->hasHeldEnable() && !deadline.hasExpired()) {
        QThread::yieldCurrentThread();
    }
    ASSERT_TRUE(manager->hasHeldEnable());
    EXPECT_EQ(helper.status(), ServiceRegistry::requiresApprovalCode);
    // Asking again while the request is open starts no second one.
    helper.openApprovalSettings();
    manager->answerHeldEnable();
    ASSERT_TRUE(changes.waitFor(1));
    EXPECT_EQ(helper.status(), ServiceRegistry::enabledCode);
    int enables = 0;
    for (const auto& call : manager->calls()) {
        if (call.method == "EnableUnitFiles") {
            ++enables;
            EXPECT_TRUE(call.interactive);
        }
    }
    // A single EnableUnitFiles call shows that openApprovalSettings did not start a second request
    // while the first was held.
    EXPECT_EQ(enables, 1);

    // Declined: the status says approval is required until the approval step succeeds.
    EXPECT_EQ(unregister(helper), nullptr);
    EXPECT_EQ(helper.status(), ServiceRegistry::notRegisteredCode);
    manager->setHoldsEnable(false);
    // Only the next enable is refused. The later openApprovalSettings then succeeds, which is the
    // third change.
    manager->setRefusesEnable(true);
    helper.registerService();
    ASSERT_TRUE(changes.waitFor(2));
    EXPECT_EQ(helper.status(), ServiceRegistry::requiresApprovalCode);
    helper.openApprovalSettings();
    ASSERT_TRUE(changes.waitFor(3));
    EXPECT_EQ(helper.status(), ServiceRegistry::enabledCode);
    EXPECT_EQ(manager->state(serviceUnit), "enabled");
}

} // namespace
} // namespace orvella
