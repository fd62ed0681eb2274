// The popover offscreen: what it shows with and without a snapshot, the default action on Return, and a
// long application name kept to one line.
#include "AppTestSupport.hpp"

#include <AppFeatures/Overview/Testing/OverviewFixtures.hpp>
#include <AppFeatures/Shell/Testing/ShellFixtures.hpp>
#include <AppWidgets/Kit/ElidedLabel.hpp>
#include <AppWidgets/Popover/StatusPopoverView.hpp>
#include <AppWidgets/Shell/PopoverWindow.hpp>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <gtest/gtest.h>

namespace orvella {
namespace {

// Declaring `opened` before `view` means the counter exists before the view that captures it is
// built. The constructor shows the view and drains the event queue, so each test starts from a
// laid-out, visible popover. Every call of the view's open action is counted in `opened`.
struct ShownPopover {
    int opened = 0;
    StatusPopoverView view{[this] { ++opened; }};

    ShownPopover() {
        view.show();
        QApplication::processEvents();
    }
};

// With no snapshot ever set, the view is in its empty state: only the unavailable row and the
// dashboard button are visible, at a fixed width of 320.
TEST(StatusPopoverView, WithoutASnapshotOnlyTheUnavailableLineAndTheButtonShow) {
    ShownPopover popover;
    EXPECT_EQ(popover.view.objectName(), "status.popover");
    EXPECT_EQ(popover.view.width(), 320);
    EXPECT_TRUE(popover.view.unavailableRow()->isVisible());
    EXPECT_FALSE(popover.view.summaryRow()->isVisible());
    EXPECT_FALSE(popover.view.impactRow()->isVisible());
    EXPECT_TRUE(popover.view.openDashboardButton()->isVisible());
    EXPECT_EQ(popover.view.openDashboardButton()->objectName(), "popover.open-dashboard");
    EXPECT_EQ(popover.view.openDashboardButton()->text(), "Open Dashboard");
}

TEST(StatusPopoverView, ASnapshotFillsBothRowsAndTheSameWidgetsFollowTheNext) {
    ShownPopover popover;
    const DashboardSnapshot typical = test::typicalShellSnapshot();
    // `setSnapshot` takes a pointer, so `typical` must outlive every check below. Setting a
    // snapshot hides the unavailable row and fills the title, temperature, CPU and top-application
    // labels.
    popover.view.setSnapshot(&typical);
    EXPECT_FALSE(popover.view.unavailableRow()->isVisible());
    EXPECT_EQ(popover.view.thermalTitleLabel()->text(), "Warm");
    EXPECT_EQ(popover.view.controlTitleLabel()->text(), "Balanced");
    EXPECT_EQ(popover.view.temperatureLabel()->text(), "72\u00B0");
    EXPECT_EQ(popover.view.cpuLabel()->text(), "42%");
    // `fullText` is the name wrapped in U+2068 and U+2069, the Unicode first-strong and pop
    // directional isolate marks. The wrapping keeps a right-to-left name from reordering the text
    // around it.
    EXPECT_EQ(popover.view.topApplicationLabel()->fullText(), u"\u2068clang\u2069");
    // A name with room to spare is shown whole.
    QApplication::processEvents();
    EXPECT_EQ(popover.view.topApplicationLabel()->text(), u"\u2068clang\u2069");
    EXPECT_EQ(popover.view.summaryRow()->accessibleName(), "Warm, Balanced, 72\u00B0");
    EXPECT_EQ(popover.view.impactRow()->accessibleName(), u"42%, \u2068clang\u2069");
    // Agent texts are never read as markup.
    for (QLabel* label :
         {popover.view.thermalTitleLabel(), popover.view.controlTitleLabel(), popover.view.temperatureLabel(),
          popover.view.cpuLabel(), static_cast<QLabel*>(popover.view.topApplicationLabel())}) {
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
    }

    // A null snapshot takes the same widgets back to the empty state: the unavailable row is
    // visible again and the summary row is hidden.
    popover.view.setSnapshot(nullptr);
    EXPECT_TRUE(popover.view.unavailableRow()->isVisible());
    EXPECT_FALSE(popover.view.summaryRow()->isVisible());
}

// The dashboard opens three ways: Return on the button, Enter on the view itself, and a left click
// on the button. Each way adds one, so the count is 3.
TEST(StatusPopoverView, ReturnPressesOpenDashboard) {
    ShownPopover popover;
    popover.view.activateWindow();
    QTest::keyClick(popover.view.openDashboardButton(), Qt::Key_Return);
    QTest::keyClick(&popover.view, Qt::Key_Enter);
    QTest::mouseClick(popover.view.openDashboardButton(), Qt::LeftButton);
    EXPECT_EQ(popover.opened, 3);
}

// As the tray opens it: nothing in it has the focus yet, and the keys reach it through its window.
TEST(StatusPopoverView, ReturnPressesOpenDashboardAsSoonAsThePopoverOpens) {
    // Each key gets its own `opened` counter and a fresh window. A count of 1 therefore belongs to
    // that key alone.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        int opened = 0;
        PopoverWindow window(new StatusPopoverView([&opened] { ++opened; }));
        // The anchor rectangle is 24 by 24 px at x 600, the size of a tray icon.
        window.showNextTo(QRect(600, 0, 24, 24));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QApplication::processEvents();
        // The key goes to the window handle rather than to a widget, so it has to reach the action
        // through the window's own key handling.
        QTest::keyClick(window.windowHandle(), key);
        QApplication::processEvents();
        EXPECT_EQ(opened, 1) << QKeySequence(key).toString().toStdString();
        window.close();
    }
}

TEST(StatusPopoverView, ALongNameStaysOnOneLine) {
    ShownPopover popover;
    // At 200 characters the name is far wider than a 320 px view can show, so the label must elide
    // it.
    const std::string name(200, 'x');
    const DashboardSnapshot snapshot = test::snapshot({.impacts = {test::impact({.name = name})}});
    popover.view.setSnapshot(&snapshot);
    QApplication::processEvents();
    const ElidedLabel* label = popover.view.topApplicationLabel();
    EXPECT_EQ(label->fullText().toStdString(), "\u2068" + name + "\u2069");
    // A displayed text shorter than 200 characters shows that the label cut the name instead of
    // letting it widen the view.
    EXPECT_LT(label->text().size(), 200);
    // Cut before the end of its isolate.
    EXPECT_TRUE(label->text().endsWith(QStringLiteral("\u2026\u2069")));
    EXPECT_LE(popover.view.width(), 320);
}

} // namespace
} // namespace orvella
