// The Brisa program itself in a real window: a real X server with a tray host, the user's clicks and keys,
// and a picture of the dashboard and the tray for review.
#include "BrisaTestSupport.hpp"
#include "DesktopSession.hpp"

#include <chrono>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace orvella::test {
namespace {

const std::string appWindowName = "Orvella";

class RealWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string whyNot;
        desktop_ = DesktopSession::start(whyNot);
        if (!desktop_) {
            GTEST_SKIP() << whyNot;
        }
    }

    // The installed app as scripts/run starts it: on this display, told that the agent and the helper are
    // run for it, not by a service manager.
    std::unique_ptr<ChildProcess> startAppAsScriptsRunDoes(const RunningSystem& system) const {
        Environment environment = onDisplay(system.userEnvironment(), desktop_->display());
        environment["ORVELLA_SERVICES_RUN_FOR_APP"] = "1";
        return system.startAsUser(BRISA_PROGRAM, environment);
    }

    std::optional<ScreenWindow> find(const std::function<bool(const ScreenWindow&)>& matches) const {
        for (const auto& window : desktop_->windows(appWindowName)) {
            if (matches(window)) {
                return window;
            }
        }
        return std::nullopt;
    }
    std::optional<ScreenWindow> dashboard() const {
        return find(
            [](const ScreenWindow& window) { return window.topLevel && window.frame.width() >= 760; });
    }
    std::optional<ScreenWindow> trayItem() const {
        return find([](const ScreenWindow& window) { return !window.topLevel && window.viewable; });
    }
    std::optional<ScreenWindow> popover() const {
        return find([](const ScreenWindow& window) {
            return window.topLevel && window.overrideRedirect && window.viewable && window.frame.width() > 1;
        });
    }
    // The tray item once it has held its place for half a second: the tray host moves its items when one
    // of them changes its width, and a click sent to where the item was a moment ago reaches the panel.
    std::optional<QRect> steadyTrayItem() const {
        std::optional<QRect> steady;
        std::optional<QRect> last;
        const bool found = eventually(
            [&] {
                const auto item = trayItem();
                const std::optional<QRect> now = item ? std::optional(item->frame) : std::nullopt;
                if (now && now == last) {
                    steady = now;
                    return true;
                }
                last = now;
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
                return false;
            },
            startGuard);
        return found ? steady : std::nullopt;
    }
    // A click (or a right click) on the tray item, once it holds its place, until `opened` holds. Where
    // nothing opened and the item has moved since, the click went to where it was: it is clicked again
    // where it is, at most three times in all, unless what it opens has come meanwhile (a second click
    // would close it).
    ::testing::AssertionResult clickTrayItem(const std::function<bool()>& opened, bool right = false) const {
        for (int attempt = 0; attempt < 3; ++attempt) {
            const auto item = steadyTrayItem();
            if (!item) {
                return ::testing::AssertionFailure() << "no tray item that holds its place";
            }
            if (attempt > 0 && opened()) {
                return ::testing::AssertionSuccess();
            }
            right ? desktop_->rightClick(*item) : desktop_->click(*item);
            if (eventually(opened, std::chrono::seconds(5))) {
                return ::testing::AssertionSuccess();
            }
            const auto now = trayItem();
            if (now && now->frame == *item) {
                return eventually(opened, startGuard)
                           ? ::testing::AssertionSuccess()
                           : ::testing::AssertionFailure() << "the tray item's click opened nothing";
            }
        }
        return ::testing::AssertionFailure() << "the tray item moved away from three clicks";
    }
    bool dashboardShown() const {
        const auto window = dashboard();
        return window && window->viewable;
    }

    // The path a user takes: the dashboard opened at launch is closed (the app goes on), the tray item
    // opens the popover, and Ctrl+0 opens the dashboard again.
    void reopenDashboardFromTray(ChildProcess& app) {
        ASSERT_TRUE(eventually([&] { return dashboardShown(); }, startGuard)) << "no dashboard at launch";
        desktop_->close(dashboard().value());
        ASSERT_TRUE(eventually([&] { return !dashboardShown(); }, startGuard))
            << "closing left the dashboard";
        ASSERT_TRUE(app.running()) << "closing the dashboard ended the app";
        ASSERT_TRUE(clickTrayItem([&] { return popover().has_value(); })) << "no popover";
        desktop_->key("ctrl+0");
        ASSERT_TRUE(eventually([&] { return dashboardShown(); }, startGuard)) << "Ctrl+0 opened no dashboard";
    }

    // With the dashboard closed, the tray item opens the popover and Return at once, before anything in it
    // has the focus, presses its default button: the dashboard opens and the popover closes.
    void openDashboardWithReturn(ChildProcess& app) {
        ASSERT_TRUE(eventually([&] { return dashboardShown(); }, startGuard)) << "no dashboard at launch";
        desktop_->close(dashboard().value());
        ASSERT_TRUE(eventually([&] { return !dashboardShown(); }, startGuard))
            << "closing left the dashboard";
        ASSERT_TRUE(clickTrayItem([&] { return popover().has_value(); })) << "no popover";
        desktop_->key("Return");
        ASSERT_TRUE(eventually([&] { return dashboardShown(); }, startGuard))
            << "Return in the new popover opened no dashboard";
        EXPECT_TRUE(eventually([&] { return !popover().has_value(); }, startGuard))
            << "the popover stayed open beside the dashboard";
        ASSERT_TRUE(app.running());
    }

    // A right click on the tray item opens its menu; its last entry, Quit Orvella, ends the program.
    void quitFromTrayMenu(ChildProcess& app) {
        // Taller than a tool tip.
        std::optional<ScreenWindow> menu;
        ASSERT_TRUE(clickTrayItem(
            [&] {
                menu = popover();
                return menu.has_value() && menu->frame.height() >= 40;
            },
            true))
            << "no menu on the tray item";
        // Open Dashboard, a separator, then Quit Orvella in the menu's last third.
        const QRect frame = menu->frame;
        desktop_->click(QRect(frame.left(), frame.bottom() - frame.height() / 4, frame.width(), 1));
        const auto status = app.wait(startGuard);
        EXPECT_EQ(statusText(status), "exit 0") << "Quit Orvella in the tray menu";
    }

    // Ctrl+Q from the dashboard ends the program.
    void quit(ChildProcess& app) {
        ASSERT_TRUE(dashboardShown());
        desktop_->point(dashboard().value().frame);
        desktop_->key("ctrl+q");
        const auto status = app.wait(startGuard);
        EXPECT_EQ(statusText(status), "exit 0");
    }

    // The screen with the dashboard and the tray, kept for review.
    void keepPicture(const std::string& name) const {
        const auto folder = screenshotFolder();
        std::filesystem::create_directories(folder);
        EXPECT_TRUE(desktop_->captureScreen().save(QString::fromStdString((folder / name).string()), "PNG"));
    }

    std::unique_ptr<DesktopSession> desktop_;
};

TEST_F(RealWindowTest, WithoutAnAgentTheTrayAndCtrl0ReachTheDashboardAndCtrlQQuits) {
    TemporaryFolder home;
    ChildProcess app(
        BRISA_PROGRAM, {},
        ChildProcess::Options{.environment = onDisplay(userFolders(home.path()), desktop_->display())});
    ASSERT_NO_FATAL_FAILURE(reopenDashboardFromTray(app));
    EXPECT_FALSE(popover().has_value()) << "the popover stayed open beside the dashboard";
    EXPECT_FALSE(showsNumber(desktop_->capture(trayItem().value().frame)));
    quit(app);
}

TEST_F(RealWindowTest, ReturnInANewPopoverOpensTheDashboardAndTheTrayMenuQuits) {
    TemporaryFolder home;
    ChildProcess app(
        BRISA_PROGRAM, {},
        ChildProcess::Options{.environment = onDisplay(userFolders(home.path()), desktop_->display())});
    ASSERT_NO_FATAL_FAILURE(openDashboardWithReturn(app));
    quitFromTrayMenu(app);
}

// The whole system beneath the installed program, run as the agent's user: the tray shows the hottest
// temperature, and the picture of the dashboard and the tray is kept for review.
TEST_F(RealWindowTest, TheInstalledAppShowsTheDevicesLiveTemperatures) {
    std::string whyNot;
    auto system = RunningSystem::start(whyNot);
    if (!system) {
        GTEST_SKIP() << whyNot;
    }
    auto app = startAppAsScriptsRunDoes(*system);
    ASSERT_NO_FATAL_FAILURE(reopenDashboardFromTray(*app));
    EXPECT_TRUE(eventually(
        [&] {
            const auto item = trayItem();
            return item && showsNumber(desktop_->capture(item->frame));
        },
        reportGuard))
        << "the tray shows no temperature";
    // The window drawn from the same snapshot as the tray: two readings of it alike.
    QImage previous;
    EXPECT_TRUE(eventually(
        [&] {
            QImage current = desktop_->capture(dashboard().value().frame);
            const bool settled = current == previous;
            previous = std::move(current);
            return settled;
        },
        reportGuard));
    keepPicture("brisa-real-window.png");
    quit(*app);
    EXPECT_EQ(system->stop(), "exit 0 exit 0");
}

// The runs of pixels, from the top, where a one-pixel column shows the highlighted row's face.
std::vector<std::pair<int, int>> faceRuns(const QImage& column) {
    std::vector<std::pair<int, int>> runs;
    for (int y = 0; y < column.height(); ++y) {
        const QColor colour = column.pixelColor(0, y);
        if (colour.blue() > 120 && colour.blue() > colour.red() + 60) {
            if (runs.empty() || runs.back().second != y - 1) {
                runs.emplace_back(y, y);
            } else {
                runs.back().second = y;
            }
        }
    }
    return runs;
}

// Where the laid-over sidebar marks the section shown: the middle of the highlighted row's height, or -1
// while no sidebar lies over the detail. The row's face is one row tall (28 pixels) in two columns, one left
// of its symbol and one right of its title. A line of the History screen's CPU chart is drawn in the same
// accent and crosses any one column of the detail: it never fills a row's height in both, and never
// reaches the left one, which lies in the detail's margin.
int highlightMiddle(const QImage& leftColumn, const QImage& rightColumn) {
    const auto right = faceRuns(rightColumn);
    for (const auto& [top, bottom] : faceRuns(leftColumn)) {
        if (bottom - top + 1 < 24 || bottom - top + 1 > 32) {
            continue;
        }
        for (const auto& [otherTop, otherBottom] : right) {
            if (std::abs(otherTop - top) <= 1 && std::abs(otherBottom - bottom) <= 1) {
                return (top + bottom) / 2;
            }
        }
    }
    return -1;
}

// At the window's own minimum size the sidebar folds away; the toolbar's toggle lays it over the detail, and
// the keyboard goes on from section to section there, over the whole system as a user sees it.
TEST_F(RealWindowTest, AtTheMinimumSizeTheSidebarToggleReachesEverySection) {
    std::string whyNot;
    auto system = RunningSystem::start(whyNot);
    if (!system) {
        GTEST_SKIP() << whyNot;
    }
    auto app = startAppAsScriptsRunDoes(*system);
    ASSERT_TRUE(eventually([&] { return dashboardShown(); }, startGuard)) << "no dashboard at launch";
    const QSize narrowest(760, 540);
    desktop_->resize(dashboard().value(), narrowest);
    ASSERT_TRUE(eventually([&] { return dashboard().value().frame.size() == narrowest; }, startGuard))
        << "the window did not take its minimum size";
    const QRect frame = dashboard().value().frame;
    // The toggle is the toolbar's first button, below the menu bar at the window's top left.
    const QRect toggle(frame.x() + 6, frame.y() + 24, 20, 20);
    // Two columns through the sidebar's rows (laid over from the window's left edge, 10 pixels in): one
    // left of their symbols, one right of their titles.
    const QRect leftOfSymbols(frame.x() + 17, frame.y(), 1, frame.height());
    const QRect rightOfTitles(frame.x() + 150, frame.y(), 1, frame.height());
    const auto highlight = [&] {
        return highlightMiddle(desktop_->capture(leftOfSymbols), desktop_->capture(rightOfTitles));
    };
    // Folded, and the window's picture the same a second later: a resized window is blank until the app
    // has drawn it, and a click or key sent then can reach the app before its layout has the new size.
    const auto foldedAndSteady = [&] {
        const QImage before = desktop_->capture(frame);
        std::this_thread::sleep_for(std::chrono::seconds(1));
        return highlight() == -1 && desktop_->capture(frame) == before;
    };
    ASSERT_TRUE(eventually(foldedAndSteady, startGuard)) << "the sidebar is not folded away";
    int previous = -1;
    for (int section = 0; section < 5; ++section) {
        SCOPED_TRACE(section);
        desktop_->click(toggle);
        if (!eventually([&] { return highlight() >= 0; }, startGuard)) {
            keepPicture("brisa-real-window-narrow-failed.png");
            FAIL() << "the toggle laid no sidebar over the detail";
        }
        const int middle = highlight();
        // Each section's row lies one row (28 pixels and 2 between) below the last one's.
        if (previous >= 0) {
            EXPECT_NEAR(middle - previous, 30, 2);
        }
        previous = middle;
        // Down chooses the next section and folds the sidebar away; the last one is folded by the toggle.
        if (section < 4) {
            desktop_->key("Down");
        } else {
            keepPicture("brisa-real-window-narrow.png");
            desktop_->click(toggle);
        }
        if (!eventually(foldedAndSteady, startGuard)) {
            keepPicture("brisa-real-window-narrow-failed.png");
            FAIL() << "the sidebar stayed over the detail";
        }
    }
    quit(*app);
    EXPECT_EQ(system->stop(), "exit 0 exit 0");
}

} // namespace
} // namespace orvella::test
