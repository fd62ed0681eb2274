// The cooling header's badge: the status symbol on a faint disc of the status colour.
#pragma once

#include <QtGui/QColor>
#include <QtWidgets/QWidget>

namespace orvella {

class StatusBadge : public QWidget {
    Q_OBJECT

public:
    static constexpr int side = 54;
    static constexpr int symbolSize = 25;

    explicit StatusBadge(QWidget* parent = nullptr);

    void setSymbol(const QString& symbol, const QColor& colour);
    const QString& symbol() const { return symbol_; }
    const QColor& colour() const { return colour_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbol_;
    QColor colour_;
};

} // namespace orvella
