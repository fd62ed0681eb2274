// The symbols of the shell's views: the kit's where it draws them, and here the few it does not (the
// sidebar's sections, the toolbar's refresh, the placeholder's waves, the menu bar, sharing and an app).
#pragma once

#include <QtGui/QColor>
#include <QtGui/QIcon>
#include <QtWidgets/QLabel>

class QAbstractButton;

namespace orvella::ShellSymbols {

// The symbol in this colour; an invalid colour means the palette's button text.
QIcon icon(const QString& symbol, const QColor& colour = {});
// Whether one of the two sets draws it.
bool draws(const QString& symbol);
void apply(QAbstractButton* button, const QString& symbol, const QColor& colour = {});

} // namespace orvella::ShellSymbols

namespace orvella {

// A symbol shown at a fixed size that draws itself again whenever the palette or the screen changes, so
// that it keeps the ink of the text beside it in light and dark alike.
class SymbolImage : public QLabel {
    Q_OBJECT

public:
    // By default the symbol takes the label's text colour.
    SymbolImage(const QString& symbol, int size, QWidget* parent = nullptr);

    void setColour(const QColor& colour);
    const QString& symbol() const { return symbol_; }

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void draw();

    QString symbol_;
    int size_;
    QColor colour_;
};

} // namespace orvella
