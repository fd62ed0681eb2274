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

#include <QtGui/QFont>
#include <QtWidgets/QLabel>
#include <array>
#include <optional>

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
    // The sizes a layout asks for, each with the width the text is wrapped to for it.
    enum class Question { preferred, least, forWidth };
    // The label's size from QLabel's, its text's height measured in the font's own lines, with the text
    // wrapped to the room a label of this width leaves it (unwrapped when none).
    QSize inOwnLines(QSize size, std::optional<int> labelWidth, Question question) const;
    // How much taller the text is in the font's own lines than in its glyphs' fonts (less than 0 when
    // shorter), wrapped to this width (unwrapped when none).
    int ownLinesDifference(std::optional<int> wrapWidth, Question question) const;
    // The room QLabel's sizes take beside the text.
    int horizontalExtra() const;

    // Laying the text out costs far more than QLabel's kept sizes, and layouts ask for the sizes many times
    // between two changes of the text: the differences are kept for the text, font (at the resolution it
    // is measured at) and alignment they were measured with, one for each question with the width it
    // wrapped the text to.
    struct OwnLinesBasis {
        QString text;
        QFont font;
        qreal dpi = 0;
        int alignment = 0;
    };
    struct OwnLinesDifference {
        std::optional<int> wrapWidth;
        int difference = 0;
    };
    mutable OwnLinesBasis ownLinesBasis_;
    mutable std::array<std::optional<OwnLinesDifference>, 3> ownLinesDifferences_;
};

} // namespace orvella
