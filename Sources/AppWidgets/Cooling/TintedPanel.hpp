// A rounded panel washed in a faint colour, for notices that stand apart from the cards.
#pragma once

#include <QtGui/QColor>
#include <QtWidgets/QFrame>

namespace orvella {

class TintedPanel : public QFrame {
    Q_OBJECT

public:
    TintedPanel(QColor colour, double opacity, double cornerRadius, int padding, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor fill_;
    double cornerRadius_;
};

} // namespace orvella
