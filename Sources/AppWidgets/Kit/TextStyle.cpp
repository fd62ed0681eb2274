// Fonts and text colours.
#include <AppWidgets/Kit/TextStyle.hpp>
#include <AppWidgets/Kit/TintColour.hpp>
#include <QtCore/QEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

namespace orvella::TextStyle {
namespace {

QColor inkColour(const Ink& ink, const QPalette& palette) {
    if (const auto* tint = std::get_if<PresentationTint>(&ink)) {
        return tintTextColour(*tint, palette);
    }
    switch (std::get<TextInk>(ink)) {
    case TextInk::primary:
        break;
    case TextInk::secondary:
        return secondaryTextColour(palette);
    case TextInk::tertiary:
        return tertiaryTextColour(palette);
    }
    // The text role, which no ink overrides, keeps the palette's own text colour.
    return palette.color(QPalette::Text);
}

// Holds a widget's ink and sets it again whenever the widget's palette changes: a light or dark switch, or
// a surface that takes another colour.
class InkKeeper : public QObject {
public:
    static constexpr const char* name = "orvella.text-ink";

    InkKeeper(QWidget* widget, Ink ink) : QObject(widget), widget_(widget), ink_(ink) {
        setObjectName(QString::fromLatin1(name));
        widget_->installEventFilter(this);
        apply();
    }

    void setInk(Ink ink) {
        // The same ink again changes nothing: the palette's changes are followed on their own.
        if (ink != ink_) {
            ink_ = ink;
            apply();
        }
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == widget_ && event->type() == QEvent::PaletteChange) {
            apply();
        }
        return false;
    }

private:
    void apply() {
        QPalette palette = widget_->palette();
        const QColor colour = inkColour(ink_, palette);
        bool changed = false;
        for (const auto group : {QPalette::Active, QPalette::Inactive}) {
            // A label draws in the window text role, or in the button text role inside a button.
            for (const auto role : {QPalette::WindowText, QPalette::ButtonText}) {
                if (palette.color(group, role) != colour) {
                    palette.setColor(group, role, colour);
                    changed = true;
                }
            }
        }
        // Setting the palette sends another change, which finds nothing left to do.
        if (changed) {
            widget_->setPalette(palette);
        }
    }

    QWidget* widget_;
    Ink ink_;
};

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

void setInk(QWidget* widget, Ink ink) {
    auto* keeper =
        widget->findChild<InkKeeper*>(QString::fromLatin1(InkKeeper::name), Qt::FindDirectChildrenOnly);
    if (keeper == nullptr) {
        new InkKeeper(widget, ink);
    } else {
        keeper->setInk(ink);
    }
}

void setSecondary(QWidget* widget) {
    setInk(widget, TextInk::secondary);
}

void setTertiary(QWidget* widget) {
    setInk(widget, TextInk::tertiary);
}

} // namespace orvella::TextStyle
