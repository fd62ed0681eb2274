// The placeholder every history chart shows in place of a chart with too little to draw.
#pragma once

#include <QtWidgets/QWidget>

class QLabel;

namespace orvella {

class SymbolLabel;

class EmptyChartState : public QWidget {
    Q_OBJECT

public:
    static constexpr int minimumHeight = 130;

    // title and message are already localised; they are read as one element.
    EmptyChartState(const QString& symbol, const QString& title, const QString& message,
                    QWidget* parent = nullptr);

    QString title() const;
    QString message() const;
    SymbolLabel* symbol() const { return icon_; }

private:
    SymbolLabel* icon_;
    QLabel* title_;
    QLabel* message_;
};

} // namespace orvella
