// Symbol names to theme icons, and simple line-drawn fallbacks where the theme has none.
#include <AppWidgets/Kit/IconRegistry.hpp>
#include <QtCore/QHash>
#include <QtGui/QIconEngine>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <cmath>

namespace orvella::IconRegistry {
namespace {

const QHash<QString, QString>& themeNames() {
    static const QHash<QString, QString> names{
        {QStringLiteral("chevron.left"), QStringLiteral("go-previous")},
        {QStringLiteral("chevron.right"), QStringLiteral("go-next")},
        {QStringLiteral("minus.magnifyingglass"), QStringLiteral("zoom-out")},
        {QStringLiteral("plus.magnifyingglass"), QStringLiteral("zoom-in")},
        {QStringLiteral("dot.radiowaves.right"), QStringLiteral("network-wireless")},
        {QStringLiteral("arrow.counterclockwise"), QStringLiteral("view-refresh")},
        {QStringLiteral("clock"), QStringLiteral("appointment-soon")},
        {QStringLiteral("xmark"), QStringLiteral("window-close")},
        {QStringLiteral("thermometer"), QStringLiteral("temperature-normal")},
        {QStringLiteral("cpu"), QStringLiteral("cpu")},
        {QStringLiteral("fan"), QStringLiteral("fan")},
        {QStringLiteral("rectangle.fill"), QStringLiteral("")},
    };
    return names;
}

// Draws the symbol in the text colour of the mode, on a 16-unit grid scaled to the requested size.
class FallbackEngine : public QIconEngine {
public:
    explicit FallbackEngine(QString symbol) : symbol_(std::move(symbol)) {}

    QIconEngine* clone() const override { return new FallbackEngine(symbol_); }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap pixmap(size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pixmap;
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        const QPalette palette = QApplication::palette();
        const QColor ink = palette.color(mode == QIcon::Disabled ? QPalette::Disabled : QPalette::Active,
                                         QPalette::ButtonText);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const double side = std::min(rect.width(), rect.height());
        painter->translate(rect.x() + (rect.width() - side) / 2, rect.y() + (rect.height() - side) / 2);
        painter->scale(side / 16.0, side / 16.0);
        QPen pen(ink, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        draw(*painter, ink);
        painter->restore();
    }

private:
    void magnifier(QPainter& painter, bool plus) const {
        painter.drawEllipse(QPointF(6.5, 6.5), 4.5, 4.5);
        painter.drawLine(QPointF(10, 10), QPointF(14, 14));
        painter.drawLine(QPointF(4.5, 6.5), QPointF(8.5, 6.5));
        if (plus) {
            painter.drawLine(QPointF(6.5, 4.5), QPointF(6.5, 8.5));
        }
    }

    void draw(QPainter& painter, const QColor& ink) const {
        if (symbol_ == QLatin1String("chevron.left")) {
            painter.drawPolyline(QPolygonF({{10, 3}, {5, 8}, {10, 13}}));
        } else if (symbol_ == QLatin1String("chevron.right")) {
            painter.drawPolyline(QPolygonF({{6, 3}, {11, 8}, {6, 13}}));
        } else if (symbol_ == QLatin1String("minus.magnifyingglass")) {
            magnifier(painter, false);
        } else if (symbol_ == QLatin1String("plus.magnifyingglass")) {
            magnifier(painter, true);
        } else if (symbol_ == QLatin1String("dot.radiowaves.right")) {
            painter.setBrush(ink);
            painter.drawEllipse(QPointF(4, 8), 1.6, 1.6);
            painter.setBrush(Qt::NoBrush);
            painter.drawArc(QRectF(1, 3, 10, 10), -50 * 16, 100 * 16);
            painter.drawArc(QRectF(-2, 0, 16, 16), -50 * 16, 100 * 16);
        } else if (symbol_ == QLatin1String("arrow.counterclockwise")) {
            painter.drawArc(QRectF(2.5, 2.5, 11, 11), 100 * 16, 290 * 16);
            painter.drawPolyline(QPolygonF({{2.5, 2.5}, {5.5, 3.5}, {4.5, 6.5}}));
        } else if (symbol_ == QLatin1String("clock")) {
            painter.drawEllipse(QPointF(8, 8), 6, 6);
            painter.drawPolyline(QPolygonF({{8, 4.5}, {8, 8}, {10.5, 9.5}}));
        } else if (symbol_ == QLatin1String("xmark")) {
            painter.drawLine(QPointF(4, 4), QPointF(12, 12));
            painter.drawLine(QPointF(12, 4), QPointF(4, 12));
        } else if (symbol_ == QLatin1String("thermometer")) {
            painter.drawRoundedRect(QRectF(6.5, 1.5, 3, 9), 1.5, 1.5);
            painter.drawEllipse(QPointF(8, 12), 2.5, 2.5);
        } else if (symbol_ == QLatin1String("cpu")) {
            painter.drawRoundedRect(QRectF(4, 4, 8, 8), 1.5, 1.5);
            for (const double at : {6.0, 8.0, 10.0}) {
                painter.drawLine(QPointF(at, 1.5), QPointF(at, 4));
                painter.drawLine(QPointF(at, 12), QPointF(at, 14.5));
                painter.drawLine(QPointF(1.5, at), QPointF(4, at));
                painter.drawLine(QPointF(12, at), QPointF(14.5, at));
            }
        } else if (symbol_ == QLatin1String("fan")) {
            for (int blade = 0; blade < 3; ++blade) {
                painter.save();
                painter.translate(8, 8);
                painter.rotate(120.0 * blade);
                QPainterPath path;
                path.moveTo(0, 0);
                path.cubicTo(1, -6, 5, -6, 4, -2);
                painter.drawPath(path);
                painter.restore();
            }
            painter.drawEllipse(QPointF(8, 8), 1.2, 1.2);
        } else if (symbol_ == QLatin1String("rectangle.fill")) {
            painter.setBrush(ink);
            painter.drawRoundedRect(QRectF(2, 4, 12, 8), 1.5, 1.5);
        } else {
            painter.drawEllipse(QPointF(8, 8), 5, 5);
        }
    }

    QString symbol_;
};

} // namespace

QString themeName(const QString& symbol) {
    return themeNames().value(symbol);
}

QIcon icon(const QString& symbol) {
    const QString name = themeName(symbol);
    if (!name.isEmpty() && QIcon::hasThemeIcon(name)) {
        return QIcon::fromTheme(name);
    }
    return QIcon(new FallbackEngine(symbol));
}

void apply(QAbstractButton* button, const QString& symbol) {
    button->setIcon(icon(symbol));
    button->setProperty(symbolProperty, symbol);
}

void apply(QLabel* label, const QString& symbol, int size) {
    label->setPixmap(icon(symbol).pixmap(size, size));
    label->setProperty(symbolProperty, symbol);
}

} // namespace orvella::IconRegistry
