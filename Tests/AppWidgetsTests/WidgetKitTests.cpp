// The widget kit: plain-text labels, icons with their symbol names, eliding, the disclosure and the fit
// switcher.
#include "GlyphInk.hpp"
#include "ShownText.hpp"

#include <AppWidgets/Kit/BorderedButton.hpp>
#include <AppWidgets/Kit/BusyIndicator.hpp>
#include <AppWidgets/Kit/ConfirmationDialog.hpp>
#include <AppWidgets/Kit/Contrast.hpp>
#include <AppWidgets/Kit/DataLabel.hpp>
#include <AppWidgets/Kit/Disclosure.hpp>
#include <AppWidgets/Kit/ElidedLabel.hpp>
#include <AppWidgets/Kit/FitSwitcher.hpp>
#include <AppWidgets/Kit/IconRegistry.hpp>
#include <AppWidgets/Kit/PlainText.hpp>
#include <AppWidgets/Kit/ScreenPage.hpp>
#include <AppWidgets/Kit/Separator.hpp>
#include <AppWidgets/Kit/SymbolLabel.hpp>
#include <AppWidgets/Kit/SymbolTextLabel.hpp>
#include <AppWidgets/Kit/TextStyle.hpp>
#include <AppWidgets/Kit/TintColour.hpp>
#include <QtGui/QFontMetricsF>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleFactory>
#include <QtWidgets/QToolButton>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <utility>

namespace orvella::widget_kit_tests {
namespace {

// The pixels the symbol covers, and whether each is within rounding of the colour it was asked for.
struct Coverage {
    QImage image;
    int opaque = 0;
    int offColour = 0;
};

Coverage coverage(const QIcon& icon, const QColor& colour) {
    Coverage result{.image = icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32)};
    const QImage& image = result.image;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (qAlpha(pixel) < 200) {
                continue;
            }
            ++result.opaque;
            const int distance = std::abs(qRed(pixel) - colour.red()) +
                                 std::abs(qGreen(pixel) - colour.green()) +
                                 std::abs(qBlue(pixel) - colour.blue());
            result.offColour += distance > 12 ? 1 : 0;
        }
    }
    return result;
}

// A label on a screen of the resolution it is moved to, as when its window is: its font, otherwise the same,
// is then measured at that resolution.
class DataLabelOnScreen : public DataLabel {
public:
    using DataLabel::DataLabel;

    void moveToScreenOf(int dotsPerInch) {
        dotsPerInch_ = dotsPerInch;
        QEvent moved(QEvent::ScreenChangeInternal);
        QCoreApplication::sendEvent(this, &moved);
    }
    int dotsPerInch() const { return logicalDpiY(); }

protected:
    int metric(PaintDeviceMetric metric) const override {
        if (dotsPerInch_ > 0 && (metric == PdmDpiX || metric == PdmDpiY)) {
            return dotsPerInch_;
        }
        return DataLabel::metric(metric);
    }

private:
    int dotsPerInch_ = 0;
};

// Texts a user, the agent or another process may write, each of which Qt would read as more than its
// characters somewhere.
const char* const markupLookingTexts[] = {
    "<u>Quiet</u>",
    "Agent said: <b>no</b>",
    "<img src=\"/etc/passwd\">",
    "<a href=\"https://x\">x</a>",
    "R&D",
    "a &amp; b",
    "1 &lt; 2",
    "&&",
    "plain",
};

TEST(DataLabel, ShowsEveryTextAsWritten) {
    DataLabel label;
    for (const char* text : markupLookingTexts) {
        label.setText(QString::fromUtf8(text));
        EXPECT_EQ(test::shownLabelText(label).toStdString(), text);
    }
    EXPECT_EQ(DataLabel(QStringLiteral("<i>renderd</i>")).textFormat(), Qt::PlainText);
}

TEST(DataLabel, DrawsEveryGlyphOfAnIsolatedNameWholeWhateverFontTheIsolatesTake) {
    // The isolates' own font has a line far taller than the label's, which would push the name down out of
    // a label as tall as a line of its own font, or make the label taller.
    const test::AddedIsolatesFont isolatesFont;
    ASSERT_TRUE(isolatesFont.added());
    const QString name = QStringLiteral("rcu_preempt gjpqy_|");
    const QString isolated = QChar(0x2068) + name + QChar(0x2069);
    // The labels that show names: a row's name, a title, a line that wraps around a name.
    struct Case {
        const char* label;
        TextStyle::Size size;
        QFont::Weight weight;
        bool elides;
        bool wraps;
        QString before;
    };
    const Case cases[] = {
        {"a row's name", TextStyle::Size::body, QFont::Medium, true, false, {}},
        {"a title", TextStyle::Size::title2, QFont::DemiBold, false, false, {}},
        {"a line that wraps", TextStyle::Size::caption, QFont::Medium, false, true,
         QStringLiteral("Requested: ")},
        {"a large row", TextStyle::Size::title3, QFont::Normal, true, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::unique_ptr<DataLabel> label =
            c.elides ? std::make_unique<ElidedLabel>() : std::make_unique<DataLabel>();
        TextStyle::setSize(label.get(), c.size, c.weight);
        if (!isolatesFont.takesTheIsolatesOf(label->font())) {
            const QString other = test::familyWithTheIsolates();
            ASSERT_FALSE(other.isEmpty()) << test::isolatesTakeNoFont;
            GTEST_SKIP() << test::isolatesTakeAnotherFont << other.toStdString();
        }
        label->setWordWrap(c.wraps);
        // As tall as it asks to be, as a row's layout makes it.
        const auto shown = [&label](const QString& text) {
            if (auto* elided = qobject_cast<ElidedLabel*>(label.get())) {
                elided->setFullText(text);
            } else {
                label->setText(text);
            }
            const int width = 600;
            label->resize(width, label->hasHeightForWidth() ? label->heightForWidth(width)
                                                            : label->sizeHint().height());
            label->show();
            QApplication::processEvents();
            return label->height();
        };
        const int bareHeight = shown(c.before + name);
        EXPECT_EQ(shown(c.before + isolated), bareHeight);
        const test::Ink drawn = test::inkOf(*label);
        const test::Ink alone = test::inkAlone(c.before + name, *label);
        EXPECT_EQ(drawn.pixels, alone.pixels);
        EXPECT_EQ(drawn.rows(), alone.rows());
    }
}

TEST(DataLabel, SizesFollowEveryChangeOfTheTextFontAlignmentAndWrapping) {
    // Each step changes what a label's sizes depend on: after it, the label's sizes are those of a new
    // label set up as it is, whatever it measured before. The isolates' tall line makes the text's height
    // in its own lines differ from its glyphs', by how many lines hold them and how tall the font's are.
    const test::AddedIsolatesFont isolatesFont;
    ASSERT_TRUE(isolatesFont.added());
    // Its tabs, expanded, make it one line longer at some widths.
    const QString sentence = QStringLiteral("Requested:\t\t\t\t\t\tthe quiet profile");
    const QString isolated = QChar(0x2068) + sentence + QChar(0x2069);
    DataLabelOnScreen label;
    if (!isolatesFont.takesTheIsolatesOf(label.font())) {
        const QString other = test::familyWithTheIsolates();
        ASSERT_FALSE(other.isEmpty()) << test::isolatesTakeNoFont;
        GTEST_SKIP() << test::isolatesTakeAnotherFont << other.toStdString();
    }
    struct Step {
        const char* label;
        std::function<void(DataLabelOnScreen&)> change;
    };
    const Step steps[] = {
        {"an isolated text, wrapped",
         [&](DataLabelOnScreen& l) {
             l.setText(isolated);
             l.setWordWrap(true);
         }},
        {"the text without its isolates", [&](DataLabelOnScreen& l) { l.setText(sentence); }},
        {"the isolates again", [&](DataLabelOnScreen& l) { l.setText(isolated); }},
        {"a larger font",
         [](DataLabelOnScreen& l) { TextStyle::setSize(&l, TextStyle::Size::title2, QFont::DemiBold); }},
        // A font's key and equality leave its resolution out.
        {"the same font on a screen of twice the resolution",
         [](DataLabelOnScreen& l) {
             const int dotsPerInch = 2 * l.dotsPerInch();
             l.moveToScreenOf(dotsPerInch);
             EXPECT_EQ(QFontMetricsF(l.font()).fontDpi(), dotsPerInch);
         }},
        // Tabs are spaces in a right-aligned line, which then wraps elsewhere.
        {"right-aligned", [](DataLabelOnScreen& l) { l.setAlignment(Qt::AlignRight); }},
        {"unwrapped", [](DataLabelOnScreen& l) { l.setWordWrap(false); }},
        {"wrapped again", [](DataLabelOnScreen& l) { l.setWordWrap(true); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.label);
        step.change(label);
        DataLabelOnScreen fresh(label.text());
        fresh.moveToScreenOf(label.dotsPerInch());
        fresh.setFont(label.font());
        fresh.setAlignment(label.alignment());
        fresh.setWordWrap(label.wordWrap());
        EXPECT_EQ(label.sizeHint(), fresh.sizeHint());
        EXPECT_EQ(label.minimumSizeHint(), fresh.minimumSizeHint());
        // A layout asks for the height at one width after another as its room changes, first at the width
        // it had before the change.
        for (const int width : {600, 240, 120, 600}) {
            EXPECT_EQ(label.heightForWidth(width), fresh.heightForWidth(width)) << width;
        }
        EXPECT_EQ(label.sizeHint(), fresh.sizeHint());
    }
}

TEST(DataLabel, ExpandsTabsWhereAPlainLabelDoes) {
    // A plain label expands a tab in a line aligned to where the text starts, and shows it as a space
    // elsewhere; the text ends where the label's width, measured the same way, says it does.
    for (const Qt::Alignment alignment :
         {Qt::AlignLeft | Qt::AlignVCenter, Qt::AlignRight | Qt::AlignVCenter}) {
        SCOPED_TRACE(int(alignment));
        const QString text = QStringLiteral("x\ty");
        DataLabel data(text);
        QLabel plain(text);
        for (QLabel* label : {static_cast<QLabel*>(&data), &plain}) {
            label->setAlignment(alignment);
            label->resize(label->sizeHint().width() + 40, label->sizeHint().height());
        }
        const test::Ink dataInk = test::inkOf(data);
        const test::Ink plainInk = test::inkOf(plain);
        EXPECT_EQ(data.sizeHint(), plain.sizeHint());
        EXPECT_EQ(dataInk.left, plainInk.left);
        EXPECT_EQ(dataInk.right, plainInk.right);
    }
}

TEST(DataLabel, AFontsLineIsMeasuredAtTheResolutionItIsShownAt) {
    // The same font on a screen of twice the resolution: its key is the same, its line twice as tall. A
    // size no other test measures, so that the first resolution measured is this test's.
    QFont font = QApplication::font();
    font.setPointSizeF(13.25);
    QImage low(1, 1, QImage::Format_RGB32);
    QImage high(1, 1, QImage::Format_RGB32);
    for (auto [image, dotsPerMetre] : {std::pair(&low, 3780), std::pair(&high, 7560)}) {
        image->setDotsPerMeterX(dotsPerMetre);
        image->setDotsPerMeterY(dotsPerMetre);
    }
    const QFont atLow(font, &low);
    const QFont atHigh(font, &high);
    ASSERT_EQ(atLow.key(), atHigh.key());
    const int lowLine = DataLabel::lineHeight(atLow);
    const int highLine = DataLabel::lineHeight(atHigh);
    EXPECT_GE(lowLine, std::ceil(QFontMetricsF(atLow).height()));
    EXPECT_GE(highLine, std::ceil(QFontMetricsF(atHigh).height()));
    EXPECT_NEAR(highLine, 2 * lowLine, 2);
}

TEST(PlainText, ToolTipsAndButtonTitlesShowTheirTextAsWritten) {
    for (const char* text : markupLookingTexts) {
        const QString written = QString::fromUtf8(text);
        EXPECT_EQ(test::shownToolTip(PlainText::toolTip(written)).toStdString(), text);
        EXPECT_EQ(test::shownButtonTitle(PlainText::buttonTitle(written)).toStdString(), text);
        // Nothing to escape in a title without an ampersand, nor in a tooltip that cannot pass for markup.
        if (!written.contains(QLatin1Char('&'))) {
            EXPECT_EQ(PlainText::buttonTitle(written), written);
        }
    }
    EXPECT_EQ(PlainText::toolTip(QStringLiteral("plain")), "plain");
}

TEST(Contrast, RatiosMatchTheGuidelinesKnownValues) {
    struct Case {
        QColor first;
        QColor second;
        double ratio;
    };
    const Case cases[] = {
        {Qt::black, Qt::white, 21.0},
        {Qt::white, Qt::white, 1.0},
        {QColor(0x77, 0x77, 0x77), Qt::white, 4.48},
        {QColor(0x76, 0x76, 0x76), Qt::white, 4.54},
        {QColor(0xFF, 0x95, 0x00), Qt::white, 2.20},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(Contrast::ratio(c.first, c.second), c.ratio, 0.01) << c.first.name().toStdString();
        EXPECT_NEAR(Contrast::ratio(c.second, c.first), c.ratio, 0.01);
    }
    EXPECT_EQ(Contrast::over(QColor(0, 0, 0, 128), Qt::white), QColor(0x7F, 0x7F, 0x7F));
}

TEST(Contrast, ReadableKeepsTheHueAndMovesAwayFromTheBackgroundsOnlyAsFarAsNeeded) {
    const QColor orange(0xFF, 0x95, 0x00);
    const QColor light[] = {QColor(0xEF, 0xEF, 0xEF), Qt::white};
    const QColor dark[] = {QColor(0x32, 0x32, 0x32)};
    const QColor onLight = Contrast::readable(orange, light, 4.5);
    EXPECT_GE(Contrast::ratio(onLight, light[0]), 4.5);
    EXPECT_LT(Contrast::ratio(onLight, light[0]), 4.7);
    EXPECT_NEAR(onLight.hslHueF(), orange.hslHueF(), 0.01);
    EXPECT_LT(onLight.lightnessF(), orange.lightnessF());
    // Already readable: unchanged.
    EXPECT_EQ(Contrast::readable(orange, dark, 4.5), orange);
    const QColor blue(0x00, 0x7A, 0xFF);
    const QColor onDark = Contrast::readable(blue, dark, 4.5);
    EXPECT_GE(Contrast::ratio(onDark, dark[0]), 4.5);
    EXPECT_GT(onDark.lightnessF(), blue.lightnessF());
}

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

TEST(IconRegistry, DrawsEachScreensSymbolsInTheColourAskedForWithClearCutOuts) {
    struct Case {
        const char* symbol;
        // For a filled shape, a pixel of its mark at 32 × 32: cleared, so the surface beneath shows through.
        std::optional<QPoint> cutOut;
    };
    // A few symbols from each screen, filled and outlined.
    const Case cases[] = {
        {"checkmark.circle.fill", QPoint(14, 20)},
        {"exclamationmark.shield.fill", QPoint(16, 13)},
        {"exclamationmark.octagon.fill", QPoint(16, 12)},
        {"sparkles", {}},
        {"info.circle", {}},
        {"slider.horizontal.3", {}},
        {"app.fill", {}},
        {"chevron.right", {}},
        {"plus", {}},
        {"waveform.badge.magnifyingglass", {}},
        // The window's sidebar, toolbar and placeholder, the popover and the settings.
        {"gauge.with.dots.needle.50percent", {}},
        {"chart.bar.xaxis", {}},
        {"gearshape", {}},
        {"arrow.clockwise", {}},
        {"wave.3.right.circle", {}},
        {"menubar.rectangle", {}},
        {"square.and.arrow.up", {}},
        {"sidebar.left", {}},
        {"app", {}},
    };
    const QColor orange(0xFF, 0x95, 0x00);
    for (const Case& c : cases) {
        const QString symbol = QString::fromLatin1(c.symbol);
        EXPECT_TRUE(IconRegistry::draws(symbol)) << c.symbol;
        const Coverage tinted = coverage(IconRegistry::icon(symbol, orange), orange);
        EXPECT_GT(tinted.opaque, 0) << c.symbol;
        EXPECT_EQ(tinted.offColour, 0) << c.symbol;
        if (c.cutOut) {
            EXPECT_EQ(qAlpha(tinted.image.pixel(*c.cutOut)), 0) << c.symbol;
        }
    }
    // No colour: the palette's text colour (a theme icon may stand in for mapped names, so a drawn-only one).
    const QColor text = QApplication::palette().color(QPalette::ButtonText);
    const Coverage plain = coverage(IconRegistry::icon(QStringLiteral("sparkles")), text);
    EXPECT_GT(plain.opaque, 0);
    EXPECT_EQ(plain.offColour, 0);
    EXPECT_FALSE(IconRegistry::draws(QStringLiteral("unknown.symbol")));
}

// The colour (without its alpha) of the symbol where it covers its pixels most, which must be one.
std::optional<QRgb> drawnColour(const QLabel& label) {
    const QImage image = label.pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    int coverage = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            coverage = std::max(coverage, qAlpha(image.pixel(x, y)));
        }
    }
    std::optional<QRgb> found;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (coverage > 0 && qAlpha(pixel) == coverage) {
                if (found && *found != qRgb(qRed(pixel), qGreen(pixel), qBlue(pixel))) {
                    return std::nullopt;
                }
                found = qRgb(qRed(pixel), qGreen(pixel), qBlue(pixel));
            }
        }
    }
    return found;
}

TEST(SymbolLabel, RedrawsInItsInkWhenThePaletteChanges) {
    QWidget window;
    auto* secondary = new SymbolLabel(QStringLiteral("app.fill"), 20, TextInk::secondary, &window);
    auto* tinted = new SymbolLabel(QStringLiteral("info.circle.fill"), 20, PresentationTint::accent, &window);
    auto* plain = new SymbolLabel(QStringLiteral("cpu"), 16, TextInk::primary, &window);
    EXPECT_EQ(secondary->size(), QSize(20, 20));
    EXPECT_EQ(secondary->property(IconRegistry::symbolProperty).toString(), "app.fill");

    QPalette dark = window.palette();
    dark.setColor(QPalette::Window, QColor(0x2B, 0x2B, 0x2B));
    dark.setColor(QPalette::Base, QColor(0x1E, 0x1E, 0x1E));
    for (const QPalette::ColorRole text : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        dark.setColor(text, QColor(0xEC, 0xEC, 0xEC));
    }
    dark.setColor(QPalette::PlaceholderText, QColor(0x8C, 0x8C, 0x8C));
    dark.setColor(QPalette::Highlight, QColor(0x0A, 0x84, 0xFF));
    for (const QPalette& palette : {window.palette(), dark}) {
        window.setPalette(palette);
        EXPECT_EQ(secondary->colour(), secondaryTextColour(palette));
        EXPECT_EQ(drawnColour(*secondary), secondary->colour().rgb());
        EXPECT_EQ(tinted->colour(), palette.color(QPalette::Highlight));
        EXPECT_EQ(drawnColour(*plain), palette.color(QPalette::WindowText).rgb());
    }

    plain->setInk(PresentationTint::orange);
    EXPECT_EQ(drawnColour(*plain), tintColour(PresentationTint::orange, dark).rgb());
    plain->setSymbol(QStringLiteral("fan"));
    EXPECT_EQ(plain->property(IconRegistry::symbolProperty).toString(), "fan");
}

TEST(SymbolTextLabel, KeepsItsSymbolToTheTextsLineAndColour) {
    SymbolTextLabel label(QStringLiteral("lock.shield"), QStringLiteral("<b>Any</b> interruption"));
    EXPECT_EQ(test::shownLabelText(*label.textLabel()), "<b>Any</b> interruption");
    EXPECT_EQ(label.accessibleName(), "<b>Any</b> interruption");
    QFont large = label.font();
    large.setPointSizeF(large.pointSizeF() * 2);
    label.setFont(large);
    EXPECT_EQ(label.symbolLabel()->symbolSize(), QFontMetrics(large).height());
    QPalette orange = label.palette();
    orange.setColor(QPalette::WindowText, QColor(0x99, 0x59, 0x00));
    label.setPalette(orange);
    EXPECT_EQ(drawnColour(*label.symbolLabel()), qRgb(0x99, 0x59, 0x00));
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

TEST(ElidedLabel, ATextKeepsWholeAtTheWidthItAsksForAndElidesOnePixelNarrower) {
    // Names whose exact width has a fraction that rounding to whole pixels would lose: given only the
    // rounded width, each would lose its last characters although it fits.
    ElidedLabel label;
    label.setMargin(2);
    label.show();
    int roundedDown = 0;
    for (const char* name : {"clang", "WindowServer", "kernel_task", "Xcode", "mds_stores", "photoanalysisd",
                             "com.apple.WebKit.WebContent", "Safari", "node", "swift-frontend"}) {
        const QString text = QString::fromLatin1(name);
        roundedDown += QFontMetricsF(label.font()).horizontalAdvance(text) >
                               QFontMetrics(label.font()).horizontalAdvance(text)
                           ? 1
                           : 0;
        label.setFullText(text);
        label.resize(label.sizeHint());
        EXPECT_EQ(label.text(), text) << name;
        label.resize(label.sizeHint().width() - 1, label.sizeHint().height());
        EXPECT_TRUE(label.text().endsWith(QChar(0x2026))) << name << ": " << label.text().toStdString();
    }
    // Otherwise the fonts at hand would not show the fault.
    EXPECT_GT(roundedDown, 0);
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

TEST(Disclosure, StaysFlatWhenExpandedAndShowsItsSymbolAfterTheArrow) {
    Disclosure disclosure(QStringLiteral("Why this decision"));
    disclosure.setContent(new QLabel(QStringLiteral("rows")));
    QToolButton* toggle = disclosure.toggle();
    // A checked tool button draws a sunken panel in this style.
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    toggle->setStyle(fusion.get());
    disclosure.show();
    QApplication::processEvents();
    const QSize arrowOnly = toggle->iconSize();
    const QImage collapsed = toggle->grab().toImage();

    disclosure.setSymbol(QStringLiteral("sparkles"));
    EXPECT_EQ(toggle->property(IconRegistry::symbolProperty).toString(), "sparkles");
    EXPECT_EQ(toggle->iconSize().height(), arrowOnly.height());
    EXPECT_GT(toggle->iconSize().width(), 2 * arrowOnly.width()); // the arrow, a gap, then the symbol
    // Then room before the title: the icon ends in clear columns.
    const QImage icon = toggle->icon().pixmap(toggle->iconSize()).toImage();
    for (int x = icon.width() - 3; x < icon.width(); ++x) {
        for (int y = 0; y < icon.height(); ++y) {
            EXPECT_EQ(qAlpha(icon.pixel(x, y)), 0) << x << "," << y;
        }
    }
    disclosure.setSymbol(QString());
    EXPECT_EQ(toggle->iconSize(), arrowOnly);

    toggle->click();
    ASSERT_TRUE(disclosure.isExpanded());
    QApplication::processEvents();
    const QImage expanded = toggle->grab().toImage();
    ASSERT_EQ(expanded.size(), collapsed.size());
    // Only the arrow turns: the button's edges, where a pressed panel would draw its frame, stay as they were.
    int changedEdgePixels = 0;
    for (int y = 0; y < expanded.height(); ++y) {
        for (int x = 0; x < expanded.width(); ++x) {
            const bool edge = x == 0 || y == 0 || x == expanded.width() - 1 || y == expanded.height() - 1;
            changedEdgePixels += edge && expanded.pixel(x, y) != collapsed.pixel(x, y) ? 1 : 0;
        }
    }
    EXPECT_EQ(changedEdgePixels, 0);
}

TEST(ScreenPage, ShowsAScrollBarOnlyWhenThePageIsTallerThanTheWindowAndKeepsTheCardsWidths) {
    // With a column as wide as the window allows, and one kept narrower.
    for (const int maximumColumnWidth : {QWIDGETSIZE_MAX, 360}) {
        SCOPED_TRACE(maximumColumnWidth);
        QScrollArea screen;
        QVBoxLayout* column = setUpScreenPage(&screen, {.maximumColumnWidth = maximumColumnWidth});
        auto* card = new QWidget;
        card->setFixedHeight(200);
        column->addWidget(card);
        screen.resize(400, 500);
        screen.show();
        QApplication::processEvents();
        EXPECT_FALSE(screen.verticalScrollBar()->isVisible());
        const int width = card->width();
        card->setFixedHeight(900);
        EXPECT_TRUE(QTest::qWaitFor([&screen] { return screen.verticalScrollBar()->isVisible(); }));
        EXPECT_FALSE(screen.horizontalScrollBar()->isVisible());
        // The page keeps the bar's room while it is hidden: the cards do not narrow when it shows.
        QApplication::processEvents();
        EXPECT_EQ(card->width(), width);
        card->setFixedHeight(200);
        EXPECT_TRUE(QTest::qWaitFor([&screen] { return !screen.verticalScrollBar()->isVisible(); }));
        QApplication::processEvents();
        EXPECT_EQ(card->width(), width);
    }
}

TEST(Separator, IsAFaintHairlineInThePalettesColours) {
    QWidget card;
    auto* line = new Separator(&card);
    EXPECT_EQ(line->maximumHeight(), 1);
    EXPECT_LT(line->colour().alphaF(), 0.5F);
    QPalette dark = card.palette();
    dark.setColor(QPalette::Mid, QColor(0x2A, 0x2A, 0x2A));
    card.setPalette(dark);
    EXPECT_EQ(line->colour().rgb(), QColor(0x2A, 0x2A, 0x2A).rgb());
}

TEST(BorderedButton, AProminentButtonDrawsItsSymbolInItsTitlesColour) {
    BorderedButton button;
    IconRegistry::apply(&button, QStringLiteral("square.and.arrow.up"));
    button.setProminent(true);
    button.resize(60, 30);
    button.show();
    QApplication::processEvents();
    const QImage image = button.grab().toImage().convertToFormat(QImage::Format_RGB32);
    int inTitleColour = 0;
    int inButtonText = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            inTitleColour += pixel == button.titleColour().rgb() ? 1 : 0;
            inButtonText += pixel == button.palette().color(QPalette::ButtonText).rgb() ? 1 : 0;
        }
    }
    EXPECT_GT(inTitleColour, 0);
    EXPECT_EQ(inButtonText, 0);
}

TEST(ConfirmationDialog, TakesTheSizeOfItsTextsWithinTheStylesMargins) {
    ConfirmationDialog dialog({.title = QStringLiteral("Delete this profile?"),
                               .message = QStringLiteral("The Quiet curve will be removed from this Mac."),
                               .confirmTitle = QStringLiteral("Delete Quiet"),
                               .cancelTitle = QStringLiteral("Cancel")});
    dialog.show();
    QApplication::processEvents();
    // A short message keeps to one line.
    const QLabel* message = dialog.messageLabel();
    EXPECT_LT(message->height(), 2 * message->fontMetrics().lineSpacing());
    // Everything keeps the style's margin from the dialog's edges.
    const int margin = dialog.style()->pixelMetric(QStyle::PM_LayoutLeftMargin, nullptr, &dialog);
    ASSERT_GT(margin, 0);
    const QRect inside = dialog.rect().marginsRemoved(QMargins(margin, margin, margin, margin));
    for (const QWidget* part :
         {static_cast<const QWidget*>(dialog.titleLabel()), static_cast<const QWidget*>(message),
          static_cast<const QWidget*>(dialog.confirmButton()),
          static_cast<const QWidget*>(dialog.cancelButton())}) {
        EXPECT_TRUE(inside.contains(QRect(part->mapTo(&dialog, QPoint(0, 0)), part->size())))
            << part->metaObject()->className();
    }
    EXPECT_TRUE(dialog.isModal());

    // Return takes the safe choice; only the confirm button goes ahead.
    int confirmed = 0;
    QObject::connect(&dialog, &ConfirmationDialog::confirmed, [&confirmed] { ++confirmed; });
    QTest::keyClick(&dialog, Qt::Key_Return);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    dialog.show();
    dialog.confirmButton()->click();
    EXPECT_EQ(confirmed, 1);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);

    // A question alone leaves no empty line below it.
    ConfirmationDialog question({.title = QStringLiteral("Delete all local performance history?"),
                                 .message = QString(),
                                 .confirmTitle = QStringLiteral("Delete History"),
                                 .cancelTitle = QStringLiteral("Cancel")});
    question.show();
    QApplication::processEvents();
    EXPECT_FALSE(question.messageLabel()->isVisible());
    EXPECT_LT(question.height(), dialog.height());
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
} // namespace orvella::widget_kit_tests

namespace orvella::widget_kit_tests {
namespace {

// Run by its own test entry on a screen of pixel ratio 2; skipped on an ordinary one.
TEST(DenseScreen, LabelSymbolsKeepTheirLogicalSize) {
    QWidget window;
    auto* label = new QLabel(&window);
    window.show();
    if (label->devicePixelRatioF() < 2) {
        GTEST_SKIP() << "needs a screen of pixel ratio 2 (QT_SCALE_FACTOR=2)";
    }
    IconRegistry::apply(label, QStringLiteral("lock.shield"), 16);
    EXPECT_EQ(label->pixmap().deviceIndependentSize(), QSizeF(16, 16));
    EXPECT_EQ(label->pixmap().devicePixelRatio(), label->devicePixelRatioF());
    const SymbolLabel symbol(QStringLiteral("lock.shield"), 16, TextInk::secondary, &window);
    EXPECT_EQ(symbol.pixmap().deviceIndependentSize(), QSizeF(16, 16));
    EXPECT_EQ(symbol.pixmap().devicePixelRatio(), label->devicePixelRatioF());
}

} // namespace
} // namespace orvella::widget_kit_tests
