// Text looks.
#include <AppWidgets/CustomProfiles/CustomProfileTextStyle.hpp>
#include <QtGui/QFont>
#include <QtWidgets/QWidget>

namespace orvella::CustomProfileTextStyle {

// Changes a widget's own font or palette in place. callout and caption scale the current point
// size to 95% and 85%, and can raise the weight. secondary recolours window and button text with
// the palette's placeholder colour. Each starts from the widget's current font or palette, so
// repeated calls compound.
void headline(QWidget* widget) {
    QFont font = widget->font();
    font.setBold(true);
    widget->setFont(font);
}

void callout(QWidget* widget, bool semibold) {
    QFont font = widget->font();
    font.setPointSizeF(font.pointSizeF() * 0.95);
    if (semibold) {
        font.setWeight(QFont::DemiBold);
    }
    widget->setFont(font);
}

void caption(QWidget* widget, bool medium) {
    QFont font = widget->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    if (medium) {
        font.setWeight(QFont::Medium);
    }
    widget->setFont(font);
}

void secondary(QWidget* widget) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, palette.color(QPalette::PlaceholderText));
    palette.setColor(QPalette::ButtonText, palette.color(QPalette::PlaceholderText));
    widget->setPalette(palette);
}

} // namespace orvella::CustomProfileTextStyle
