// The screens' push button, with room on either side of its title. Bordered, it is the style's own button;
// prominent (or checked), it is filled with the accent colour, darkened as far as it takes for its title to
// read at 4.5:1 or better, and a symbol given through the icon registry is drawn in the title's colour.
#pragma once

#include <QtWidgets/QPushButton>

namespace orvella {

class BorderedButton : public QPushButton {
    Q_OBJECT
    // Read by whatever checks the contrast of the screens' texts.
    Q_PROPERTY(QColor titleColour READ titleColour)

public:
    // Beside the title (and its icon) on either side: regular for actions, compact for a row of short
    // choices such as time ranges.
    enum class Padding { regular = 12, compact = 8 };
    static constexpr double cornerRadius = 5;

    explicit BorderedButton(const QString& title = {}, QWidget* parent = nullptr,
                            Padding padding = Padding::regular);

    void setProminent(bool prominent);
    // Prominent, or checked.
    bool isProminent() const;

    // The colours the title and, when prominent, the face are painted in now.
    QColor titleColour() const;
    QColor faceColour() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int padding_;
    bool prominent_ = false;
};

} // namespace orvella
