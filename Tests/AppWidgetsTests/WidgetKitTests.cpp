// The widget kit: icons with their symbol names, eliding, the disclosure and the fit switcher.
#include <AppWidgets/Kit/BusyIndicator.hpp>
#include <AppWidgets/Kit/Disclosure.hpp>
#include <AppWidgets/Kit/ElidedLabel.hpp>
#include <AppWidgets/Kit/FitSwitcher.hpp>
#include <AppWidgets/Kit/IconRegistry.hpp>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QToolButton>
#include <gtest/gtest.h>

namespace orvella {
namespace {

TEST(IconRegistry, EverySymbolDrawsAndKeepsItsName) {
    for (const char* symbol :
         {"chevron.left", "chevron.right", "minus.magnifyingglass", "plus.magnifyingglass",
          "dot.radiowaves.right", "arrow.counterclockwise", "clock", "xmark", "thermometer", "cpu", "fan",
          "rectangle.fill", "unknown.symbol"}) {
        const QIcon icon = IconRegistry::icon(QString::fromLatin1(symbol));
        EXPECT_FALSE(icon.isNull()) << symbol;
        const QImage image = icon.pixmap(16, 16).toImage();
        bool drawn = false;
        for (int y = 0; y < image.height() && !drawn; ++y) {
            for (int x = 0; x < image.width() && !drawn; ++x) {
                drawn = qAlpha(image.pixel(x, y)) > 0;
            }
        }
        EXPECT_TRUE(drawn) << symbol;
    }
    QToolButton button;
    IconRegistry::apply(&button, QStringLiteral("xmark"));
    EXPECT_EQ(button.property(IconRegistry::symbolProperty).toString(), "xmark");
    EXPECT_EQ(IconRegistry::themeName(QStringLiteral("chevron.left")), "go-previous");
}

TEST(ElidedLabel, ElidesToItsWidthAndKeepsTheWholeTextForAssistiveTechnology) {
    ElidedLabel label;
    label.setFullText(QStringLiteral("A rather long process name that cannot fit"));
    label.resize(60, 20);
    label.show();
    QApplication::processEvents();
    EXPECT_TRUE(label.text().endsWith(QChar(0x2026))) << label.text().toStdString();
    EXPECT_EQ(label.accessibleName(), "A rather long process name that cannot fit");
    label.resize(2000, 20);
    EXPECT_EQ(label.text(), label.fullText());
}

TEST(Disclosure, ShowsItsContentAndSignalsEachChangeOnce) {
    Disclosure disclosure(QStringLiteral("Technical details"));
    auto* content = new QLabel(QStringLiteral("rows"));
    disclosure.setContent(content);
    disclosure.show();
    int changes = 0;
    QObject::connect(&disclosure, &Disclosure::expandedChanged, [&changes](bool) { ++changes; });
    EXPECT_FALSE(content->isVisible());
    disclosure.toggle()->click();
    EXPECT_TRUE(disclosure.isExpanded());
    EXPECT_TRUE(content->isVisible());
    disclosure.setExpanded(true); // already expanded: no signal
    disclosure.setExpanded(false);
    EXPECT_FALSE(content->isVisible());
    EXPECT_EQ(changes, 2);
}

TEST(FitSwitcher, ShowsTheFirstChoiceThatFits) {
    FitSwitcher switcher;
    auto* wide = new QLabel(QStringLiteral("a wide choice with a long text"));
    auto* narrow = new QLabel(QStringLiteral("narrow"));
    switcher.addChoice(wide);
    switcher.addChoice(narrow);
    EXPECT_EQ(switcher.minimumSizeHint().width(), narrow->sizeHint().width());
    switcher.resize(wide->sizeHint().width(), 30);
    switcher.show();
    QApplication::processEvents();
    EXPECT_EQ(switcher.currentChoice(), wide);
    EXPECT_FALSE(narrow->isVisible());
    switcher.resize(wide->sizeHint().width() - 1, 30);
    EXPECT_EQ(switcher.currentChoice(), narrow);
    EXPECT_FALSE(wide->isVisible());
}

TEST(BusyIndicator, IsNamedAndPaints) {
    BusyIndicator indicator;
    indicator.resize(indicator.sizeHint());
    EXPECT_FALSE(indicator.accessibleName().isEmpty());
    EXPECT_FALSE(indicator.grab().isNull());
}

} // namespace
} // namespace orvella
