// The symbol of every screen: a symbol of the icon registry at a fixed size, in an ink that is worked out
// again whenever the palette changes, so that a light or dark switch reaches it.
#pragma once

#include <AppFeatures/Cooling/PresentationTint.hpp>
#include <AppWidgets/Kit/TextStyle.hpp>
#include <QtWidgets/QLabel>
#include <variant>

namespace orvella {

class SymbolLabel : public QLabel {
    Q_OBJECT

public:
    // A text ink (primary is the colour of the text around the symbol) or a tint at its full colour.
    using Ink = std::variant<TextInk, PresentationTint>;

    explicit SymbolLabel(const QString& symbol, int size, Ink ink = TextInk::primary,
                         QWidget* parent = nullptr);

    // Each redraws only on a change.
    void setSymbol(const QString& symbol);
    void setSymbolSize(int size);
    void setInk(Ink ink);

    const QString& symbol() const { return symbol_; }
    int symbolSize() const { return size_; }
    const Ink& ink() const { return ink_; }
    // The colour the symbol is drawn in under the current palette.
    QColor colour() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void draw();

    QString symbol_;
    int size_;
    Ink ink_;
    // What the pixmap was drawn from.
    QColor drawnColour_;
    qreal drawnRatio_ = 0;
};

} // namespace orvella
