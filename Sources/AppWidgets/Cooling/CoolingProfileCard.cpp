// Drawing and updating a profile card.
#include <AppWidgets/Cooling/CoolingProfileCard.hpp>
#include <AppWidgets/Kit/BusyIndicator.hpp>
#include <AppWidgets/Kit/DataLabel.hpp>
#include <AppWidgets/Kit/SymbolLabel.hpp>
#include <AppWidgets/Kit/TextStyle.hpp>
#include <AppWidgets/Kit/TintColour.hpp>
#include <QtCore/QEvent>
#include <QtGui/QFocusEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <utility>

namespace orvella {

// Member initialisers run in declaration order, and presentation_ is declared before symbol_ and
// check_, so both symbol labels can take their symbol and tint from it. The card starts with no
// marks set: not requested, not effective, not pending.
CoolingProfileCard::CoolingProfileCard(CoolingProfile profile, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), presentation_(profile, false, false, false), action_(std::move(action)),
      symbol_(new SymbolLabel(presentation_.symbol(), 20, presentation_.tint(), this)),
      progress_(new BusyIndicator(this)),
      check_(new SymbolLabel(QStringLiteral("checkmark.circle.fill"), 16, presentation_.tint(), this)),
      title_(new DataLabel(this)), detail_(new DataLabel(this)), active_(new DataLabel(this)) {
    setObjectName(presentation_.identifier());
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->setSpacing(7);
    auto* top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->addWidget(symbol_);
    top->addStretch();
    progress_->setFixedSize(12, 12);
    top->addWidget(progress_);
    top->addWidget(check_);
    layout->addLayout(top);
    layout->addWidget(title_);
    layout->addWidget(detail_);
    layout->addWidget(active_);
    layout->addStretch();

    title_->setText(presentation_.title());
    TextStyle::setSize(title_, TextStyle::Size::headline);
    // A temperature span such as "78–96°C" wraps as one word.
    QString detail = presentation_.detail();
    // Each en dash gets a U+2060 word joiner on both sides, so the line breaker finds no break
    // point around it and the span stays whole.
    detail.replace(QChar(0x2013), QStringLiteral("\u2060\u2013\u2060"));
    detail_->setText(detail);
    // The accessible name keeps the unmodified detail text, so the word joiners never reach the
    // screen reader.
    detail_->setAccessibleName(presentation_.detail());
    detail_->setWordWrap(true);
    TextStyle::setSize(detail_, TextStyle::Size::caption);
    TextStyle::setSecondary(detail_);
    active_->setText(presentation_.activeCaption());
    TextStyle::setSize(active_, TextStyle::Size::caption2, QFont::DemiBold);
    // The line keeps its room while hidden: a card does not grow under the pointer when its profile comes
    // into force.
    QSizePolicy keepsRoom = active_->sizePolicy();
    keepsRoom.setRetainSizeWhenHidden(true);
    active_->setSizePolicy(keepsRoom);
    // The card takes the clicks; its labels only show.
    for (QWidget* child :
         {static_cast<QWidget*>(symbol_), static_cast<QWidget*>(progress_), static_cast<QWidget*>(check_),
          static_cast<QWidget*>(title_), static_cast<QWidget*>(detail_), static_cast<QWidget*>(active_)}) {
        // Without this, a press on a label would go to that label and not to the button, and
        // clicked would never fire for most of the card's area.
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    setAccessibleName(presentation_.title());
    // QAbstractButton emits clicked only while enabled, so disabling the card also blocks the
    // action. The null check allows a card built with an empty action.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (action_) {
            action_();
        }
    });
    // Sets the visibility of the trailing marks, the active caption's ink and the accessibility
    // description for the unmarked starting state. setMarks skips refresh whenever the marks do
    // not change.
    refresh();
}

void CoolingProfileCard::setMarks(bool isRequested, bool isEffective, bool isPending) {
    // Most new inputs leave a card's marks as they were: nothing to redraw then.
    if (isRequested == presentation_.isRequested() && isEffective == presentation_.isEffective() &&
        isPending == presentation_.isPending()) {
        return;
    }
    // Rebuilt from the same profile, so every value derived from the marks (trailing mark,
    // highlight, caption, accessibility value) comes from one consistent presentation.
    presentation_ =
        CoolingProfileButtonPresentation(presentation_.profile(), isRequested, isEffective, isPending);
    refresh();
}

void CoolingProfileCard::refresh() {
    const auto mark = presentation_.trailingMark();
    progress_->setVisible(mark == CoolingProfileButtonPresentation::TrailingMark::progress);
    check_->setVisible(mark == CoolingProfileButtonPresentation::TrailingMark::checkmark);
    active_->setVisible(presentation_.showsActiveCaption());
    TextStyle::setInk(active_, presentation_.tint());
    setAccessibleDescription(presentation_.accessibilityValue());
    // Needed because the highlight fill and border are drawn in paintEvent and do not come from
    // any child widget.
    update();
}

QSize CoolingProfileCard::sizeHint() const {
    QSize hint = layout()->sizeHint();
    // The layout's own hint sets the width. The height never drops below 94, so cards with short
    // text keep the same height as the others.
    hint.setHeight(std::max(hint.height(), minimumCardHeight));
    return hint;
}

QSize CoolingProfileCard::minimumSizeHint() const {
    QSize hint = layout()->minimumSize();
    hint.setHeight(std::max(hint.height(), minimumCardHeight));
    return hint;
}

bool CoolingProfileCard::hasHeightForWidth() const {
    return true;
}

// Lets the word-wrapped detail make the card taller at narrow widths. For example, if the layout
// needs 80 at some width, 94 is returned, and if it needs 110, 110 is returned.
int CoolingProfileCard::heightForWidth(int width) const {
    return std::max(minimumCardHeight, layout()->totalHeightForWidth(width));
}

void CoolingProfileCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The half-pixel inset puts the 1-pixel border on pixel centres inside the widget, so
    // antialiasing does not clip its outer half.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
    // A requested card is filled and bordered in its tint; the others sit on a faint neutral fill.
    QColor fill = presentation_.isHighlighted() ? tintColour(presentation_.tint(), palette())
                                                : secondaryTextColour(palette());
    // The highlighted card uses 0.12 opacity of its tint. All other cards use 0.06 opacity of the
    // secondary text colour.
    fill.setAlphaF(presentation_.isHighlighted() ? 0.12F : 0.06F);
    painter.fillPath(shape, fill);
    if (presentation_.isHighlighted()) {
        QColor border = tintColour(presentation_.tint(), palette());
        border.setAlphaF(0.55F);
        painter.setPen(QPen(border, 1));
        painter.drawPath(shape);
    }
    // Both checks are needed: hasFocus alone would also draw the ring after a mouse click.
    if (hasFocus() && keyboardFocus_) {
        QColor ring = palette().color(QPalette::Highlight);
        painter.setPen(QPen(ring, 2));
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), cornerRadius, cornerRadius);
    }
}

void CoolingProfileCard::focusInEvent(QFocusEvent* event) {
    // The ring marks where the keyboard is, not the card last clicked.
    keyboardFocus_ = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason ||
                     event->reason() == Qt::ShortcutFocusReason;
    QAbstractButton::focusInEvent(event);
}

// After a palette change, refresh re-applies the caption's ink and schedules a repaint, so the
// fill and border pick up the new tint colours.
void CoolingProfileCard::changeEvent(QEvent* event) {
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        refresh();
    }
}

} // namespace orvella
