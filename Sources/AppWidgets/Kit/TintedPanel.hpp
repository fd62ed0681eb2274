// A rounded panel washed in a faint colour: notices that stand apart from the cards, previews, summaries.
#pragma once

#include <QtGui/QColor>
#include <QtGui/QPalette>
#include <QtWidgets/QFrame>
#include <variant>

namespace orvella {

class TintedPanel : public QFrame {
    Q_OBJECT

public:
    // A fixed colour, such as a warning's orange.
    TintedPanel(QColor colour, double opacity, double cornerRadius, int padding, QWidget* parent = nullptr);
    // A colour of the palette, taken at each paint so that the wash follows a light or dark switch.
    TintedPanel(QPalette::ColorRole role, double opacity, double cornerRadius, int padding,
                QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::variant<QColor, QPalette::ColorRole> colour_;
    float opacity_;
    double cornerRadius_;
};

} // namespace orvella
