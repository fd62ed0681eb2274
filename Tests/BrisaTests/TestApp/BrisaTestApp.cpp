// The app composed as the program composes it (offscreen, the real agent client and provider, the
// production polling), with stand-ins only for the service managers, the notification service, the tray and
// the desktop; installed with the app's identity so that the agent admits it. It does one thing per line
// on its standard input and answers each with one line:
//
//   snapshot  waits for a snapshot with temperatures and fans:
//             "temperatures=<n> fans=<n> hottest=<sensor> title=<tray title> refreshes=<polls ended>"
//   cool-now  opens the cooling screen from the sidebar and chooses its Cool Now action's first duration;
//             waits until the control phase is active: "phase=<phase>" (the last seen after 60 s)
//   quit      quits through the app's Quit action; "quit" once the composition is gone
#include <AppFeatures/Dashboard/BootTimeSleeper.hpp>
#include <AppFeatures/Shell/Testing/FakeDesktop.hpp>
#include <AppRuntime/AppCompositionRoot.hpp>
#include <AppWidgets/Shell/DashboardWindow.hpp>
#include <AppWidgets/Shell/Testing/FakeStatusItem.hpp>
#include <Platform/ServiceRegistry/Testing/FakeServiceRegistry.hpp>
#include <QtCore/QElapsedTimer>
#include <QtCore/QSocketNotifier>
#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolButton>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace orvella {
namespace {

// The production sleeper, counting the polls that ended.
class CountingSleeper final : public ContinuousSleeping {
public:
    int sleeps = 0;

    std::unique_ptr<Sleep> sleep(Duration duration, std::function<void()> woken) override {
        ++sleeps;
        return inner_.sleep(duration, std::move(woken));
    }

private:
    BootTimeSleeper inner_;
};

// Notifications are not what this program checks: every request is accepted and dropped.
class SilentNotificationCenter final : public NotificationCenter {
public:
    void authorizationStatus(std::function<void(NotificationAuthorizationStatus)> completion) override {
        completion(NotificationAuthorizationStatus::authorized);
    }
    void requestAuthorization(std::function<void(bool, std::exception_ptr)> completion) override {
        completion(true, nullptr);
    }
    void add(NotificationRequest, std::function<void(std::exception_ptr)> completion) override {
        completion(nullptr);
    }
};

std::unique_ptr<FakeServiceRegistry> enabledService() {
    auto service = std::make_unique<FakeServiceRegistry>();
    service->statusCode = ServiceRegistry::enabledCode;
    return service;
}

void answer(const std::string& line) {
    std::cout << line << std::endl;
}

class Driver {
public:
    Driver(AppCompositionRoot& root, const test::FakeStatusItem& tray, const CountingSleeper& sleeper)
        : root_(root), tray_(tray), sleeper_(sleeper) {}

    void handle(const std::string& command) {
        if (command == "snapshot") {
            awaitThen([this] { return holdsReadings(); }, [this] { answer(readings()); });
        } else if (command == "cool-now") {
            chooseCoolNow();
        } else if (command == "quit") {
            root_.quitAction()->trigger();
        } else {
            answer("unknown " + command);
        }
    }

private:
    static constexpr qint64 guardMilliseconds = 60'000;

    // Checks the condition at every pass of the event loop's 20 ms timer; runs `then` once it holds or the
    // guard has passed.
    void awaitThen(std::function<bool()> condition, std::function<void()> then) {
        auto* timer = new QTimer(&root_);
        auto started = std::make_shared<QElapsedTimer>();
        started->start();
        QObject::connect(timer, &QTimer::timeout, timer, [timer, started, condition, then] {
            if (condition() || started->elapsed() > guardMilliseconds) {
                timer->stop();
                timer->deleteLater();
                then();
            }
        });
        timer->start(20);
    }

    bool holdsReadings() const {
        const auto& snapshot = root_.model().snapshot();
        return snapshot && !snapshot->host().temperatures.empty() && snapshot->host().fans.size() == 2 &&
               !tray_.currentTitle.isEmpty();
    }

    std::string readings() const {
        const auto& snapshot = root_.model().snapshot();
        if (!snapshot) {
            return "temperatures=0 fans=0 hottest=none title=none refreshes=" +
                   std::to_string(sleeper_.sleeps);
        }
        const HostSample& host = snapshot->host();
        std::string hottest = "none";
        double highest = 0;
        for (const auto& reading : host.temperatures) {
            if (reading.celsius.value() && (hottest == "none" || *reading.celsius.value() > highest)) {
                highest = *reading.celsius.value();
                hottest = reading.id;
            }
        }
        std::ostringstream line;
        line << "temperatures=" << host.temperatures.size() << " fans=" << host.fans.size()
             << " hottest=" << hottest << " title=" << tray_.currentTitle.toStdString()
             << " refreshes=" << sleeper_.sleeps;
        return line.str();
    }

    QToolButton* coolNowButton() const {
        return root_.window().findChild<QToolButton*>(QStringLiteral("cooling.cool-now.begin"));
    }

    std::string phase() const {
        const auto state = root_.model().coolingControlState();
        return state ? std::string{rawValue(state->phase())} : "none";
    }

    void chooseCoolNow() {
        auto* sidebarRow = root_.window().findChild<QToolButton*>(QStringLiteral("sidebar.cooling"));
        if (sidebarRow == nullptr) {
            answer("phase=none no-sidebar-row");
            return;
        }
        sidebarRow->click();
        awaitThen(
            [this] {
                const auto* button = coolNowButton();
                return button != nullptr && button->isVisible() && button->isEnabled();
            },
            [this] {
                auto* button = coolNowButton();
                if (button == nullptr || !button->isEnabled() || button->menu() == nullptr) {
                    answer("phase=" + phase() + " cool-now-unavailable");
                    return;
                }
                button->menu()->actions().front()->trigger();
                awaitThen([this] { return phase() == "active"; }, [this] { answer("phase=" + phase()); });
            });
    }

    AppCompositionRoot& root_;
    const test::FakeStatusItem& tray_;
    const CountingSleeper& sleeper_;
};

} // namespace
} // namespace orvella

int main(int argc, char** argv) {
    using namespace orvella;
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    auto tray = std::make_unique<test::FakeStatusItem>();
    const test::FakeStatusItem& trayView = *tray;
    auto sleeper = std::make_unique<CountingSleeper>();
    const CountingSleeper& sleeperView = *sleeper;
    int status = 0;
    {
        AppCompositionRoot root(application,
                                AppCompositionOptions{
                                    .sleeper = std::move(sleeper),
                                    .agentService = enabledService(),
                                    .helperService = enabledService(),
                                    .notificationCenter = std::make_shared<SilentNotificationCenter>(),
                                    .statusItem = std::move(tray),
                                    .desktop = std::make_shared<test::FakeDesktop>(),
                                    .alerts = std::make_shared<test::FakeAlerts>(),
                                });
        root.model().start();
        root.lifecycleDelegate().applicationDidFinishLaunching();
        Driver driver(root, trayView, sleeperView);
        QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
        std::string pending;
        QObject::connect(&input, &QSocketNotifier::activated, &root, [&] {
            char chunk[256];
            const auto got = ::read(STDIN_FILENO, chunk, sizeof chunk);
            if (got <= 0) {
                input.setEnabled(false);
                QCoreApplication::quit();
                return;
            }
            pending.append(chunk, static_cast<std::size_t>(got));
            for (auto newline = pending.find('\n'); newline != std::string::npos;
                 newline = pending.find('\n')) {
                const std::string command = pending.substr(0, newline);
                pending.erase(0, newline + 1);
                driver.handle(command);
            }
        });
        status = QApplication::exec();
    }
    answer("quit");
    return status;
}
