// Line-drawn symbols for the custom profile list and editor.
#include <AppWidgets/CustomProfiles/CustomProfileSymbols.hpp>
#include <AppWidgets/Kit/IconRegistry.hpp>
#include <QtGui/QIconEngine>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <algorithm>
#include <array>

namespace orvella::CustomProfileSymbols {
namespace {

// Turns a symbol name into an icon. The six names listed here are drawn line by line through a
// custom icon engine, and any other name goes to the shared icon registry. For "plus" and
// "minus.circle" with no tint, the desktop theme's icon is used when the theme has one. The apply
// overloads set the icon on a button, or a pixmap on a label, and record the symbol name in the
// registry's property on the widget.
constexpr std::array<const char*, 6> drawnSymbols{"plus",
                                                  "minus.circle",
                                                  "ellipsis",
                                                  "slider.horizontal.3",
                                                  "checkmark.circle.fill",
                                                  "point.topleft.down.curvedto.point.bottomright.up"};

// Compares the name against each listed symbol in turn; only an exact, case-sensitive match counts
// as drawn here.
bool draws(const QString& symbol) {
    return std::any_of(drawnSymbols.begin(), drawnSymbols.end(),
                       [&](const char* known) { return symbol == QLatin1String(known); });
}

// Draws on a 16-unit grid in the tint, or in the button text colour of the mode when there is none.
class SymbolEngine : public QIconEngine {
public:
    SymbolEngine(QString symbol, QColor tint) : symbol_(std::move(symbol)), tint_(tint) {}

    // The copy keeps both the name and the tint, so a copied QIcon draws the same symbol in the
    // same colour.
    QIconEngine* clone() const override { return new SymbolEngine(symbol_, tint_); }

    // Renders into a transparent pixmap of the requested size through paint, so pixmaps and direct
    // painting share one drawing path.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap pixmap(size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pixmap;
    }

    // The ink is the tint when it is valid, else the active button text colour. Disabled mode
    // replaces even a tint with the disabled button text colour.
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        const QPalette palette = QApplication::palette();
        QColor ink = tint_.isValid() ? tint_ : palette.color(QPalette::Active, QPalette::ButtonText);
        if (mode == QIcon::Disabled) {
            ink = palette.color(QPalette::Disabled, QPalette::ButtonText);
        }
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // Fits the largest centred square and scales it so that 16 grid units span it. For
        // example, a 32×20 rect gives side 20, shifts right by 6 and scales by 1.25.
        const double side = std::min(rect.width(), rect.height());
        painter->translate(rect.x() + (rect.width() - side) / 2, rect.y() + (rect.height() - side) / 2);
        painter->scale(side / 16.0, side / 16.0);
        painter->setPen(QPen(ink, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter->setBrush(Qt::NoBrush);
        draw(*painter, ink);
        painter->restore();
    }

private:
    // Only names that passed draws() get an engine, so the final else branch is reached only by
    // the curve symbol.
    void draw(QPainter& painter, const QColor& ink) const {
        if (symbol_ == QLatin1String("plus")) {
            painter.drawLine(QPointF(8, 3), QPointF(8, 13));
            painter.drawLine(QPointF(3, 8), QPointF(13, 8));
        } else if (symbol_ == QLatin1String("minus.circle")) {
            painter.drawEllipse(QPointF(8, 8), 6, 6);
            painter.drawLine(QPointF(5, 8), QPointF(11, 8));
        } else if (symbol_ == QLatin1String("ellipsis")) {
            // Filled dots with no outline, so the pen width does not enlarge them.
            painter.setPen(Qt::NoPen);
            painter.setBrush(ink);
            for (const double x : {3.5, 8.0, 12.5}) {
                painter.drawEllipse(QPointF(x, 8), 1.4, 1.4);
            }
        } else if (symbol_ == QLatin1String("slider.horizontal.3")) {
            const std::array<std::pair<double, double>, 3> rows{{{4, 10.5}, {8, 5}, {12, 9}}};
            for (const auto& [y, knob] : rows) {
                painter.drawLine(QPointF(2, y), QPointF(14, y));
                // Each knob is filled, then the brush is cleared again so the next row's line and
                // knob start from outlines.
                painter.setBrush(ink);
                painter.drawEllipse(QPointF(knob, y), 1.6, 1.6);
                painter.setBrush(Qt::NoBrush);
            }
        } else if (symbol_ == QLatin1String("checkmark.circle.fill")) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(ink);
            painter.drawEllipse(QPointF(8, 8), 7, 7);
            // The check is always white over the filled disc, whatever the ink.
            painter.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.drawPolyline(QPolygonF({{4.8, 8.3}, {7.1, 10.6}, {11.4, 5.6}}));
        } else {
            // A curve falling from the top left, then rising to the bottom right's point.
            painter.setBrush(ink);
            painter.drawEllipse(QPointF(3, 3.5), 1.5, 1.5);
            painter.drawEllipse(QPointF(13, 12.5), 1.5, 1.5);
            painter.setBrush(Qt::NoBrush);
            QPainterPath curve;
            curve.moveTo(3, 5.5);
            curve.cubicTo(4, 14, 11, 2, 13, 10.5);
            painter.drawPath(curve);
        }
    }

    QString symbol_;
    QColor tint_;
};

// Only these two symbols have a theme fallback; any other gives an empty name, which skips the
// theme lookup.
QString themeName(const QString& symbol) {
    if (symbol == QLatin1String("plus")) {
        return QStringLiteral("list-add");
    }
    if (symbol == QLatin1String("minus.circle")) {
        return QStringLiteral("list-remove");
    }
    return {};
}

} // namespace

QIcon icon(const QString& symbol, const QColor& tint) {
    if (!draws(symbol)) {
        return IconRegistry::icon(symbol);
    }
    const QString name = themeName(symbol);
    // A tinted request always gets the drawn symbol, because a theme icon would not take the tint.
    if (!tint.isValid() && !name.isEmpty() && QIcon::hasThemeIcon(name)) {
        return QIcon::fromTheme(name);
    }
    // QIcon takes ownership of the engine and deletes it with the icon.
    return QIcon(new SymbolEngine(symbol, tint));
}

void apply(QAbstractButton* button, const QString& symbol) {
    button->setIcon(icon(symbol));
    button->setProperty(IconRegistry::symbolProperty, symbol);
}

void apply(QLabel* label, const QString& symbol, int size, const QColor& tint) {
    // The label keeps a fixed pixmap rendered now, at size×size, with the colours of this moment.
    label->setPixmap(icon(symbol, tint).pixmap(size, size));
    label->setProperty(IconRegistry::symbolProperty, symbol);
}

} // namespace orvella::CustomProfileSymbols
