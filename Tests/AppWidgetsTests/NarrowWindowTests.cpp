// The dashboard at the window's minimum size, too narrow for the sidebar beside the detail: the toolbar's
// toggle lays the sidebar over the detail, and every section is reached through it.
#include <AppFeatures/Shell/Testing/FixedDashboard.hpp>
#include <AppFeatures/Shell/Testing/ShellFixtures.hpp>
#include <AppWidgets/Dashboard/DashboardSidebar.hpp>
#include <AppWidgets/Dashboard/DashboardView.hpp>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QToolButton>
#include <gtest/gtest.h>

namespace orvella::narrow_window_tests {
namespace {

// The dashboard window's minimum content size.
constexpr QSize narrowest{760, 540};

void settle() {
    for (int pass = 0; pass < 3; ++pass) {
        QApplication::processEvents();
    }
}

bool within(const QWidget& widget, const QWidget& root) {
    return root.rect().contains(QRect(widget.mapTo(&root, QPoint()), widget.size()));
}

TEST(NarrowWindow, EverySectionIsReachedAtTheWindowsMinimumSize) {
    const auto model = test::fetchedDashboardModel(test::typicalShellSnapshot());
    DashboardView view(*model, DashboardServiceValues{}, DashboardShellActions{},
                       ProductInformation::orvella(QStringLiteral("1.2"), QStringLiteral("45")));
    view.resize(narrowest);
    view.show();
    settle();
    ASSERT_EQ(view.size(), narrowest);
    // The detail keeps its room: the sidebar is folded away.
    EXPECT_FALSE(view.sidebar()->isVisible());
    EXPECT_GE(view.detail()->width(), DashboardView::minimumDetailSize.width());

    auto* toggle = view.findChild<QToolButton*>(QStringLiteral("toolbar.sidebar"));
    ASSERT_NE(toggle, nullptr) << "nothing brings the sidebar back";
    for (const DashboardSection section : allDashboardSections) {
        SCOPED_TRACE(rawValue(section));
        ASSERT_TRUE(toggle->isVisible() && toggle->isEnabled());
        EXPECT_FALSE(toggle->isChecked());
        EXPECT_FALSE(toggle->accessibleName().isEmpty() && toggle->text().isEmpty());
        QTest::mouseClick(toggle, Qt::LeftButton);
        settle();
        ASSERT_TRUE(view.sidebar()->isVisible());
        EXPECT_TRUE(toggle->isChecked());
        // Over the detail, which keeps its width, and clear of the toolbar with the toggle.
        EXPECT_GE(view.detail()->width(), DashboardView::minimumDetailSize.width());
        EXPECT_GT(view.sidebar()->geometry().top(),
                  toggle->mapTo(&view, QPoint(0, toggle->height())).y() - 1);
        QAbstractButton* row = view.sidebar()->row(section);
        ASSERT_TRUE(row->isVisible());
        ASSERT_TRUE(within(*row, view));
        QTest::mouseClick(row, Qt::LeftButton);
        settle();
        EXPECT_EQ(view.screenSection(), section);
        // The chosen section shows whole again.
        EXPECT_FALSE(view.sidebar()->isVisible());
        EXPECT_TRUE(within(*view.screen(), view));
    }

    // The toggle folds the laid-over sidebar away again, and a window wide enough for both shows it beside
    // the detail, where the toggle hides and shows it.
    QTest::mouseClick(toggle, Qt::LeftButton);
    settle();
    EXPECT_TRUE(view.sidebar()->isVisible());
    QTest::mouseClick(toggle, Qt::LeftButton);
    settle();
    EXPECT_FALSE(view.sidebar()->isVisible());
    view.resize(940, 620);
    settle();
    EXPECT_TRUE(view.sidebar()->isVisible());
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_GE(view.detail()->x(), view.sidebar()->geometry().right());
    QTest::mouseClick(toggle, Qt::LeftButton);
    settle();
    EXPECT_FALSE(view.sidebar()->isVisible());
    EXPECT_EQ(view.detail()->x(), 0);
    QTest::mouseClick(toggle, Qt::LeftButton);
    settle();
    EXPECT_TRUE(view.sidebar()->isVisible());
}

} // namespace
} // namespace orvella::narrow_window_tests
