// The card look of the dashboard screens: 16 px of padding inside a rounded, slightly translucent surface.
#pragma once

#include <QtWidgets/QFrame>

namespace orvella {

class CardSurface : public QFrame {
    Q_OBJECT

public:
    static constexpr int padding = 16;
    static constexpr double cornerRadius = 16;

    explicit CardSurface(QWidget* parent = nullptr);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

} // namespace orvella
