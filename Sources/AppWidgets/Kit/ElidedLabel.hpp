// A one-line label that ends in an ellipsis when its text is wider than the room it gets.
#pragma once

#include <AppWidgets/Kit/DataLabel.hpp>

namespace orvella {

class ElidedLabel : public DataLabel {
    Q_OBJECT

public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    // The whole text; text() returns what is shown. The accessible name and tooltip keep the whole text.
    void setFullText(const QString& text);
    const QString& fullText() const { return fullText_; }

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The text's room, with the label's frame and margins.
    QSize withFrame(const QString& text) const;
    void elide();

    QString fullText_;
};

} // namespace orvella
