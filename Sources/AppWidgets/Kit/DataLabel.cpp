// A label that never reads its text as markup, and lays its lines out in its font's own.
#include <AppWidgets/Kit/DataLabel.hpp>
#include <QtCore/QHash>
#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>
#include <QtGui/QTextLayout>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleOption>
#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace orvella {
namespace {

// Where the lines of a font sit: above and below the baseline.
struct LineBox {
    qreal ascent = 0;
    qreal descent = 0;
};

LineBox lineBox(const QFont& font) {
    // Kept for each font (the label's own and a few sizes of the application's) at the resolution it is
    // measured at, which its key leaves out: a screen of another resolution gives the same font other
    // metrics.
    static QHash<std::pair<QString, qreal>, LineBox> boxes;
    const QFontMetricsF metrics(font);
    const std::pair<QString, qreal> key(font.key(), metrics.fontDpi());
    if (const auto found = boxes.constFind(key); found != boxes.cend()) {
        return *found;
    }
    LineBox box{.ascent = metrics.ascent(), .descent = metrics.descent()};
    for (char16_t c = 0x21; c < 0x7F; ++c) {
        const QRectF ink = metrics.boundingRect(QChar(c));
        box.ascent = std::max(box.ascent, -ink.top());
        box.descent = std::max(box.descent, ink.bottom());
    }
    boxes.insert(key, box);
    return box;
}

// The extent of a text's lines: placed in the font's own line box, and as tall as their glyphs' fonts make
// them (as QPainter::drawText places them).
struct LinesExtent {
    qreal width = 0;
    qreal height = 0;
    qreal glyphsHeight = 0;
};

// Lays the text out as QPainter::drawText does for a label, each line placed in the font's own line box,
// wrapped to the width when one is given.
LinesExtent layOut(QTextLayout& layout, const QString& text, const QFont& font, const LineBox& box,
                   Qt::LayoutDirection direction, int alignment, std::optional<qreal> wrapWidth) {
    // A label draws its text with Qt::TextExpandTabs, which its alignment() leaves out: a tab expands in a
    // line aligned to where the text starts, and is a space in any other.
    const bool expandsTabs =
        direction == Qt::LeftToRight ? (alignment & Qt::AlignLeft) != 0 : (alignment & Qt::AlignRight) != 0;
    QString shown = text;
    for (QChar& c : shown) {
        if (c == u'\r') {
            c = u' ';
        } else if (c == u'\n') {
            c = QChar::LineSeparator;
        } else if (c == u'\t' && !expandsTabs) {
            c = u' ';
        }
    }
    const QFontMetricsF metrics(font);
    QTextOption option;
    option.setTextDirection(direction);
    option.setAlignment(Qt::AlignLeft); // aligned when drawn
    option.setTabStopDistance(std::round(metrics.horizontalAdvance(u'x') * 8));
    if (!wrapWidth) {
        option.setFlags(QTextOption::IncludeTrailingSpaces);
    }
    layout.setText(shown);
    layout.setFont(font);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);

    const qreal lineWidth = wrapWidth ? std::max<qreal>(0, *wrapWidth) : qreal(0x01000000);
    const qreal leading = metrics.leading();
    LinesExtent extent{.height = -leading, .glyphsHeight = -leading};
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(lineWidth);
        // Each line on whole pixels.
        extent.height = std::ceil(extent.height + leading);
        line.setPosition(QPointF(0, extent.height + box.ascent - line.ascent()));
        extent.height += box.ascent + box.descent;
        extent.glyphsHeight = std::ceil(extent.glyphsHeight + leading) + line.ascent() + line.descent();
        extent.width = std::max(extent.width, line.naturalTextWidth());
    }
    layout.endLayout();
    return extent;
}

Qt::LayoutDirection directionOf(const QString& text) {
    // A label's paragraph takes its direction from the text's first strong letter.
    return text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
}

} // namespace

DataLabel::DataLabel(QWidget* parent) : DataLabel(QString(), parent) {}

DataLabel::DataLabel(const QString& text, QWidget* parent) : QLabel(parent) {
    // Before the text: an automatic format would take a text that looks like markup for rich text.
    setTextFormat(Qt::PlainText);
    setText(text);
}

int DataLabel::lineHeight(const QFont& font) {
    const LineBox box = lineBox(font);
    return static_cast<int>(std::ceil(box.ascent + box.descent));
}

bool DataLabel::laysOutOwnText() const {
    constexpr Qt::TextInteractionFlags selectable =
        Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard | Qt::TextEditable;
    return textFormat() == Qt::PlainText && !text().isEmpty() && buddy() == nullptr &&
           (textInteractionFlags() & selectable) == 0;
}

int DataLabel::horizontalExtra() const {
    // As QLabel sizes a text: its margin on each side, and an indent on the side it is aligned to.
    int extra = 2 * margin() + contentsMargins().left() + contentsMargins().right();
    int indentation = indent();
    if (indentation < 0 && frameWidth() > 0) {
        indentation = fontMetrics().horizontalAdvance(u'x') - 2 * margin();
    }
    const int aligned = QStyle::visualAlignment(directionOf(text()), alignment());
    if (indentation > 0 && (aligned & (Qt::AlignLeft | Qt::AlignRight)) != 0) {
        extra += indentation;
    }
    return extra;
}

QSize DataLabel::inOwnLines(QSize size, std::optional<int> labelWidth, Question question) const {
    if (!laysOutOwnText() || !size.isValid()) {
        return size;
    }
    std::optional<int> wrapWidth;
    if (wordWrap() && labelWidth) {
        if (const int textWidth = *labelWidth - horizontalExtra(); textWidth >= 0) {
            wrapWidth = textWidth;
        }
    }
    size.rheight() += ownLinesDifference(wrapWidth, question);
    return size;
}

int DataLabel::ownLinesDifference(std::optional<int> wrapWidth, Question question) const {
    const QString shownText = text();
    const QFont& shownFont = font();
    const qreal dpi = QFontMetricsF(shownFont).fontDpi();
    const int shownAlignment = static_cast<int>(alignment());
    if (shownText == ownLinesBasis_.text && shownFont == ownLinesBasis_.font && dpi == ownLinesBasis_.dpi &&
        shownAlignment == ownLinesBasis_.alignment) {
        // An unwrapped label's questions share one.
        for (const std::optional<OwnLinesDifference>& kept : ownLinesDifferences_) {
            if (kept && kept->wrapWidth == wrapWidth) {
                return kept->difference;
            }
        }
    } else {
        ownLinesBasis_ = {.text = shownText, .font = shownFont, .dpi = dpi, .alignment = shownAlignment};
        ownLinesDifferences_.fill(std::nullopt);
    }
    const Qt::LayoutDirection direction = directionOf(shownText);
    QTextLayout layout;
    const LinesExtent extent = layOut(layout, shownText, shownFont, lineBox(shownFont), direction,
                                      QStyle::visualAlignment(direction, alignment()),
                                      wrapWidth ? std::optional<qreal>(*wrapWidth) : std::nullopt);
    const int difference =
        static_cast<int>(std::ceil(extent.height)) - static_cast<int>(std::ceil(extent.glyphsHeight));
    ownLinesDifferences_[static_cast<std::size_t>(question)] =
        OwnLinesDifference{.wrapWidth = wrapWidth, .difference = difference};
    return difference;
}

QSize DataLabel::sizeHint() const {
    const QSize hint = QLabel::sizeHint();
    return inOwnLines(hint, hint.width(), Question::preferred);
}

QSize DataLabel::minimumSizeHint() const {
    // QLabel's least height is that of the text on one line each paragraph, or the preferred height when
    // less.
    const QSize least = inOwnLines(QLabel::minimumSizeHint(), std::nullopt, Question::least);
    return {least.width(), std::min(least.height(), sizeHint().height())};
}

int DataLabel::heightForWidth(int width) const {
    const int height = QLabel::heightForWidth(width);
    return height < 0 ? height : inOwnLines(QSize(width, height), width, Question::forWidth).height();
}

void DataLabel::paintEvent(QPaintEvent* event) {
    if (!laysOutOwnText()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    drawFrame(&painter);

    const Qt::LayoutDirection direction = directionOf(text());
    const int aligned = QStyle::visualAlignment(direction, alignment());
    // The text's room as QLabel gives it: inside the margin, past the indent on the aligned sides.
    QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    int indentation = indent();
    if (indentation < 0 && frameWidth() > 0) {
        indentation = fontMetrics().horizontalAdvance(u'x') / 2 - margin();
    }
    if (indentation > 0) {
        room.adjust((aligned & Qt::AlignLeft) ? indentation : 0, (aligned & Qt::AlignTop) ? indentation : 0,
                    (aligned & Qt::AlignRight) ? -indentation : 0,
                    (aligned & Qt::AlignBottom) ? -indentation : 0);
    }

    QTextLayout layout;
    const LinesExtent extent = layOut(layout, text(), font(), lineBox(font()), direction, aligned,
                                      wordWrap() ? std::optional<qreal>(room.width()) : std::nullopt);
    qreal top = room.top();
    if (aligned & Qt::AlignBottom) {
        top += room.height() - extent.height;
    } else if (aligned & Qt::AlignVCenter) {
        top += (room.height() - extent.height) / 2;
    }
    painter.setClipRect(room, Qt::IntersectClip);
    const auto drawLines = [&](QPoint offset) {
        for (int i = 0; i < layout.lineCount(); ++i) {
            const QTextLine line = layout.lineAt(i);
            qreal left = room.left();
            if (aligned & Qt::AlignRight) {
                left += room.width() - line.horizontalAdvance();
            } else if (aligned & Qt::AlignHCenter) {
                left += (room.width() - line.horizontalAdvance()) / 2;
            }
            line.draw(&painter, QPointF(left, top) + offset);
        }
    };

    // In the label's text colour, and disabled as the style draws a disabled label's text.
    QStyleOption option;
    option.initFrom(this);
    painter.setPen(QPen(option.palette.brush(foregroundRole()), painter.pen().widthF()));
    if (!isEnabled()) {
        if (style()->styleHint(QStyle::SH_DitherDisabledText)) {
            drawLines({});
            painter.fillRect(QRectF(room.left(), top, room.width(), extent.height),
                             QBrush(painter.background().color(), Qt::Dense5Pattern));
            return;
        }
        if (style()->styleHint(QStyle::SH_EtchDisabledText)) {
            const QPen pen = painter.pen();
            painter.setPen(option.palette.light().color());
            drawLines({1, 1});
            painter.setPen(pen);
        }
    }
    drawLines({});
}

} // namespace orvella
