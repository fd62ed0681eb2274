// A symbol before a text, the two read as one label by assistive technology. The symbol is as tall as a line
// of the text and takes the text's colour unless given an ink of its own; the text is plain (a DataLabel)
// and wraps.
#pragma once

#include <AppWidgets/Kit/SymbolLabel.hpp>
#include <QtWidgets/QWidget>

namespace orvella {

class DataLabel;

class SymbolTextLabel : public QWidget {
    Q_OBJECT

public:
    SymbolTextLabel(const QString& symbol, const QString& text, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const;
    void setSymbolInk(SymbolLabel::Ink ink);
    DataLabel* textLabel() const { return text_; }
    SymbolLabel* symbolLabel() const { return symbol_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    SymbolLabel* symbol_;
    DataLabel* text_;
};

} // namespace orvella
