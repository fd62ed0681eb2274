// A symbol beside a text, the two read as one label by assistive technology.
#pragma once

#include <QtGui/QColor>
#include <QtWidgets/QWidget>

class QLabel;

namespace orvella {

class SymbolLabel : public QWidget {
    Q_OBJECT

public:
    SymbolLabel(const QString& symbol, const QString& text, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const;
    // The symbol's colour; by default the text's own.
    void setSymbolColour(const QColor& colour);
    QLabel* textLabel() const { return text_; }
    QLabel* symbolLabel() const { return symbol_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void drawSymbol();

    QString symbolName_;
    QColor symbolColour_;
    QLabel* symbol_;
    QLabel* text_;
};

} // namespace orvella
