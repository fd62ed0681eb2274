// Fonts and text colours.
#include <AppWidgets/Cooling/TextStyle.hpp>
#include <AppWidgets/Cooling/TintColour.hpp>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

namespace orvella::TextStyle {

void setSize(QWidget* widget, Size size, QFont::Weight weight) {
    // This always starts from the application font rather than the widget's own, so a second call
    // replaces the earlier size and weight instead of compounding them.
    QFont font = QApplication::font();
    double scale = 1;
    switch (size) {
    case Size::title2:
        scale = 1.45;
        break;
    case Size::title3:
        scale = 1.25;
        break;
    case Size::headline:
        scale = 1.05;
        // Only a Normal headline becomes DemiBold; an explicit weight such as Bold is kept.
        if (weight == QFont::Normal) {
            weight = QFont::DemiBold;
        }
        break;
    case Size::body:
        break;
    case Size::callout:
        scale = 0.95;
        break;
    case Size::caption:
        scale = 0.87;
        break;
    case Size::caption2:
        scale = 0.8;
        break;
    }
    // Point sizes scale from the application font: 13 pt becomes 18.85 pt for title2 and 11.31 pt
    // for caption.
    font.setPointSizeF(font.pointSizeF() * scale);
    font.setWeight(weight);
    widget->setFont(font);
}

void setInk(QWidget* widget, const QColor& colour) {
    // The disabled group keeps the palette's greyed text, so disabled controls still look disabled.
    QPalette palette = widget->palette();
    // Active and Inactive are both set so the ink stays the same when the window loses focus.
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
    QColor colour = secondaryTextColour(widget->palette());
    // Tertiary is the secondary colour at 70 % of its alpha, so an opaque secondary becomes alpha
    // 0.7.
    colour.setAlphaF(colour.alphaF() * 0.7F);
    setInk(widget, colour);
}

} // namespace orvella::TextStyle
