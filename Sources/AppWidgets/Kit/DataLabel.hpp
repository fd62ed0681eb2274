// The label of every screen. Its text is always plain: a name, an error or any other text from data shows
// exactly as written, never as markup, a link or an image, whatever characters it holds.
//
// Its lines are the font's own: each as tall as the font's ascent and descent, stretched to the ink of the
// font's printable ASCII characters (whose underscore and bar may reach below the descent), with the
// baseline where the font puts it. A character the font lacks is drawn from another font, as labels draw
// it, but that font's taller or deeper line neither moves the text nor makes the label taller: the
// directional isolates around a shown name, which no usual font has, leave its underscores and descenders
// where they were. A glyph of that font that reaches above or below the label's lines is not given room:
// it may overlap the line next to it, and is cut off at the label's edges. A label whose text the user may
// select, or that names a buddy, lays out as any label.
#pragma once

#include <QtWidgets/QLabel>

namespace orvella {

class DataLabel : public QLabel {
    Q_OBJECT

public:
    explicit DataLabel(QWidget* parent = nullptr);
    explicit DataLabel(const QString& text, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;

    // The height of one of the font's lines, as every line of a DataLabel in this font has it.
    static int lineHeight(const QFont& font);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Whether the label lays its text out itself: plain text that is neither selectable nor a buddy's title.
    bool laysOutOwnText() const;
    // The label's size from QLabel's, its text's height measured in the font's own lines, with the text
    // wrapped to this width (unwrapped when none).
    QSize inOwnLines(QSize size, int textWidth) const;
    // The room QLabel's sizes take beside the text.
    int horizontalExtra() const;
};

} // namespace orvella
