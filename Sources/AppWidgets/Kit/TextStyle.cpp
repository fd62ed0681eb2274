// Fonts and text colours.
#include <AppWidgets/Kit/TextStyle.hpp>
#include <AppWidgets/Kit/TintColour.hpp>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

namespace orvella::TextStyle {
namespace {

double scale(Size size) {
    switch (size) {
    case Size::largeTitle:
        return 2.1;
    case Size::title2:
        return 1.45;
    case Size::title3:
        return 1.25;
    case Size::headline:
        return 1.05;
    case Size::body:
        return 1;
    case Size::callout:
        return 0.95;
    case Size::caption:
        return 0.85;
    case Size::caption2:
        return 0.8;
    }
    return 1;
}

} // namespace

QFont font(Size size, QFont::Weight weight) {
    QFont font = QApplication::font();
    font.setPointSizeF(font.pointSizeF() * scale(size));
    font.setWeight(size == Size::headline && weight == QFont::Normal ? QFont::DemiBold : weight);
    return font;
}

void setSize(QWidget* widget, Size size, QFont::Weight weight) {
    widget->setFont(font(size, weight));
}

void setInk(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::WindowText, colour);
        palette.setColor(group, QPalette::Text, colour);
        // A label inside a button draws in the button's text role.
        palette.setColor(group, QPalette::ButtonText, colour);
    }
    widget->setPalette(palette);
}

void setSecondary(QWidget* widget) {
    setInk(widget, secondaryTextColour(widget->palette()));
}

void setTertiary(QWidget* widget) {
    setInk(widget, tertiaryTextColour(widget->palette()));
}

} // namespace orvella::TextStyle
