// A short text, with an optional symbol before it, on a capsule of its own colour: the common shape of
// the state and confidence badges.
#pragma once

#include <QtGui/QPixmap>
#include <QtWidgets/QWidget>

namespace orvella {

class CapsuleLabel : public QWidget {
    Q_OBJECT

public:
    static constexpr double fillOpacity = 0.12;

    CapsuleLabel(int horizontalPadding, int verticalPadding, QWidget* parent = nullptr);

    const QString& text() const { return text_; }
    // The text's and symbol's colour; the capsule is the same colour at fillOpacity.
    const QColor& colour() const { return colour_; }
    // Empty for a badge without one.
    const QString& symbolName() const { return symbolName_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    // Each repaints and re-measures only on a change.
    void setText(const QString& text);
    void setColour(const QColor& colour);
    void setSymbol(const QString& name);

    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void renderSymbol();
    int symbolSize() const;

    int horizontalPadding_;
    int verticalPadding_;
    QString text_;
    QColor colour_;
    QString symbolName_;
    QPixmap symbol_;
};

} // namespace orvella
