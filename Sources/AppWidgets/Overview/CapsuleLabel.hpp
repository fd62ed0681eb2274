// A short text, with an optional symbol before it, on a capsule of its own colour: the common shape of
// the state and confidence badges.
#pragma once

#include <AppFeatures/Cooling/PresentationTint.hpp>
#include <QtGui/QPixmap>
#include <QtWidgets/QWidget>

namespace orvella {

class CapsuleLabel : public QWidget {
    Q_OBJECT

public:
    static constexpr double fillOpacity = 0.12;

    CapsuleLabel(int horizontalPadding, int verticalPadding, QWidget* parent = nullptr);

    const QString& text() const { return text_; }
    // The symbol's colour, the tint's in the current palette; the capsule is the same colour at fillOpacity,
    // and the text is the tint's text colour (TextStyle), which reads on it.
    PresentationTint tint() const { return tint_; }
    const QColor& colour() const { return colour_; }
    // Empty for a badge without one.
    const QString& symbolName() const { return symbolName_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    // Each repaints and re-measures only on a change.
    void setText(const QString& text);
    void setTint(PresentationTint tint);
    void setSymbol(const QString& name);

    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void renderSymbol();
    // Resolved again whenever the palette changes, so a light or dark switch reaches the badge.
    void resolveColour();
    int symbolSize() const;

    int horizontalPadding_;
    int verticalPadding_;
    QString text_;
    PresentationTint tint_ = PresentationTint::secondary;
    QColor colour_;
    QString symbolName_;
    QPixmap symbol_;
};

} // namespace orvella
