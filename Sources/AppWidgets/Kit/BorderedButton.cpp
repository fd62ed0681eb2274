// Measuring and painting the screens' buttons.
#include <AppWidgets/Kit/BorderedButton.hpp>
#include <AppWidgets/Kit/IconRegistry.hpp>
#include <AppWidgets/Kit/TintColour.hpp>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleOptionButton>
#include <algorithm>

namespace orvella {
namespace {

constexpr int iconSpacing = 4;
constexpr float disabledFaceOpacity = 0.45F;

} // namespace

BorderedButton::BorderedButton(const QString& title, QWidget* parent, Padding padding)
    : QPushButton(title, parent), padding_(static_cast<int>(padding)) {}

void BorderedButton::setProminent(bool prominent) {
    if (prominent != prominent_) {
        prominent_ = prominent;
        update();
    }
}

bool BorderedButton::isProminent() const {
    return prominent_ || isChecked();
}

QColor BorderedButton::titleColour() const {
    if (!isEnabled()) {
        return palette().color(QPalette::Disabled, QPalette::ButtonText);
    }
    return isProminent() ? prominentTitleColour(palette()) : palette().color(QPalette::ButtonText);
}

QColor BorderedButton::faceColour() const {
    QColor face = prominentFaceColour(palette());
    if (!isEnabled()) {
        face.setAlphaF(disabledFaceOpacity);
    } else if (isDown()) {
        face = face.darker(115);
    }
    return face;
}

QSize BorderedButton::sizeHint() const {
    // The style's height, and a width of the title and icon with padding, without the style's minimum width,
    // which would make short titles such as "1h" as wide as long ones.
    QStyleOptionButton option;
    initStyleOption(&option);
    const QFontMetrics metrics = fontMetrics();
    int width = metrics.horizontalAdvance(option.text);
    int height = metrics.height();
    if (!option.icon.isNull()) {
        width += option.iconSize.width() + (option.text.isEmpty() ? 0 : iconSpacing);
        height = std::max(height, option.iconSize.height());
    }
    const QSize styled =
        style()->sizeFromContents(QStyle::CT_PushButton, &option, QSize(width, height), this);
    return {width + 2 * padding_, styled.height()};
}

QSize BorderedButton::minimumSizeHint() const {
    return sizeHint();
}

void BorderedButton::paintEvent(QPaintEvent* event) {
    if (!isProminent()) {
        QPushButton::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath face;
    face.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
    painter.fillPath(face, faceColour());

    QStyleOptionButton option;
    initStyleOption(&option);
    // The style draws the title and icon only, in the prominent title colour; a symbol of the icon registry
    // takes that colour too.
    option.palette.setColor(QPalette::ButtonText, titleColour());
    if (const QString symbol = property(IconRegistry::symbolProperty).toString(); !symbol.isEmpty()) {
        option.icon = IconRegistry::icon(symbol, titleColour());
    }
    option.state &= ~(QStyle::State_Sunken | QStyle::State_On | QStyle::State_HasFocus);
    style()->drawControl(QStyle::CE_PushButtonLabel, &option, &painter, this);
    if (hasFocus()) {
        QColor ring = palette().color(QPalette::Highlight);
        ring.setAlphaF(0.5F);
        painter.setPen(QPen(ring, 2));
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), cornerRadius, cornerRadius);
    }
}

} // namespace orvella
