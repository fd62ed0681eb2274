// A faint horizontal hairline between the parts of a card or a list, in the palette's colours at each paint.
#pragma once

#include <QtWidgets/QWidget>

namespace orvella {

class Separator : public QWidget {
    Q_OBJECT

public:
    static constexpr float opacity = 0.35F;

    explicit Separator(QWidget* parent = nullptr);

    // The line's colour under the current palette.
    QColor colour() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace orvella
