// The shell's alert as the user gets it: its message, which may name a path to reach by hand, can be
// selected and copied.
#include "AppTestSupport.hpp"

#include <AppWidgets/Shell/WidgetAlertPresenter.hpp>
#include <QtWidgets/QLabel>
#include <algorithm>
#include <gtest/gtest.h>

namespace orvella {
namespace {

TEST(WidgetAlertPresenterTest, TheMessageCanBeSelected) {
    WidgetAlertPresenter presenter(nullptr);
    bool presented = false;
    presenter.presentError(QStringLiteral("Could not show the diagnostics archive"),
                           QStringLiteral("The archive was saved here:\n/tmp/archive.zip"),
                           [&] { presented = true; });
    QMessageBox* alert = presenter.currentAlert();
    ASSERT_NE(alert, nullptr);
    const auto labels = alert->findChildren<QLabel*>();
    const auto message = std::find_if(labels.begin(), labels.end(), [](const QLabel* label) {
        return label->text() == QStringLiteral("The archive was saved here:\n/tmp/archive.zip");
    });
    ASSERT_NE(message, labels.end());
    EXPECT_TRUE((*message)->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
    EXPECT_TRUE((*message)->textInteractionFlags().testFlag(Qt::TextSelectableByKeyboard));
    EXPECT_FALSE(presented);
    alert->accept();
    EXPECT_TRUE(presented);
}

} // namespace
} // namespace orvella
