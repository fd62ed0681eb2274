// A row of the custom profiles list.
#include <AppFeatures/Charts/PlotScene.hpp>
#include <AppWidgets/CustomProfiles/CustomProfileRowView.hpp>
#include <AppWidgets/Kit/BusyIndicator.hpp>
#include <AppWidgets/Kit/DataLabel.hpp>
#include <AppWidgets/Kit/IconRegistry.hpp>
#include <AppWidgets/Kit/PlainText.hpp>
#include <AppWidgets/Kit/SymbolLabel.hpp>
#include <AppWidgets/Kit/TextStyle.hpp>
#include <QtCore/QEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleOptionFocusRect>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace orvella {
namespace {

// Takes the plot palette's purple and applies the requested opacity: 0.1 gives the selected fill
// and 0.45 the selected outline.
QColor purple(double opacity = 1) {
    QColor colour = QColor::fromRgb(PlotColour::purple().rgb);
    colour.setAlphaF(static_cast<float>(opacity));
    return colour;
}

// A button whose label is a layout of ordinary widgets, so that the whole row takes the click.
class RowSelectButton : public QAbstractButton {
public:
    // Strong focus lets the row be reached by Tab as well as by clicking. The expanding width
    // makes the button take all the space the actions button leaves.
    explicit RowSelectButton(QWidget* parent) : QAbstractButton(parent) {
        setFocusPolicy(Qt::StrongFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }

    // Both hints come from the layout installed in the row's constructor. Before that layout
    // exists, they are invalid sizes.
    QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QSize(); }
    QSize minimumSizeHint() const override { return layout() ? layout()->minimumSize() : QSize(); }

protected:
    // The button draws nothing but a focus frame when it has focus. The row's own paintEvent draws
    // the background, and the child labels draw the text.
    void paintEvent(QPaintEvent*) override {
        if (!hasFocus()) {
            return;
        }
        QPainter painter(this);
        QStyleOptionFocusRect option;
        option.initFrom(this);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
};

// Lets clicks fall through the label to the select button beneath it. It returns the label so that
// it can wrap a construction inline.
template <typename Label> Label* passive(Label* label) {
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

} // namespace

// The symbol, texts, busy indicator and selected mark are children of select_, so they form its
// clickable label. The actions button is a sibling outside it, so clicking the actions button does
// not select the row.
CustomProfileRowView::CustomProfileRowView(const CustomCoolingProfile& profile, QWidget* parent)
    : QWidget(parent), profile_(profile), select_(new RowSelectButton(this)),
      symbol_(
          passive(new SymbolLabel(QStringLiteral("slider.horizontal.3"), 16, TextInk::secondary, select_))),
      name_(passive(new DataLabel(select_))), summary_(passive(new DataLabel(select_))),
      pending_(new BusyIndicator(select_)), selectedMark_(new QWidget(select_)),
      actionsButton_(new QToolButton(this)), menu_(new QMenu(this)), edit_(menu_->addAction(tr("Edit"))),
      delete_(menu_->addAction(tr("Delete"))) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(12);

    auto* label = new QHBoxLayout(select_);
    label->setContentsMargins(0, 0, 0, 0);
    label->setSpacing(12);
    symbol_->setFixedWidth(24);
    symbol_->setAlignment(Qt::AlignCenter);
    label->addWidget(symbol_);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    TextStyle::setSize(name_, TextStyle::Size::callout, QFont::DemiBold);
    TextStyle::setSize(summary_, TextStyle::Size::caption);
    TextStyle::setSecondary(summary_);
    texts->addWidget(name_);
    texts->addWidget(summary_);
    label->addLayout(texts, 1);
    // The busy indicator also passes clicks through to the select button.
    pending_->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->addWidget(pending_);

    selectedMark_->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* mark = new QHBoxLayout(selectedMark_);
    mark->setContentsMargins(0, 0, 0, 0);
    mark->setSpacing(4);
    auto* markSymbol = passive(new SymbolLabel(QStringLiteral("checkmark.circle.fill"), 13,
                                               PresentationTint::purple, selectedMark_));
    auto* markText = passive(new DataLabel(tr("Selected"), selectedMark_));
    TextStyle::setSize(markText, TextStyle::Size::caption, QFont::Medium);
    // Inside the select button a label draws in the button's text role, which the ink sets too.
    TextStyle::setInk(markText, PresentationTint::purple);
    mark->addWidget(markSymbol);
    mark->addWidget(markText);
    label->addWidget(selectedMark_);
    layout->addWidget(select_, 1);
    connect(select_, &QAbstractButton::clicked, this, &CustomProfileRowView::selectClicked);

    // The menu is popped up rather than run in a nested loop, so list updates go on while it is open.
    IconRegistry::apply(actionsButton_, QStringLiteral("ellipsis"));
    actionsButton_->setAutoRaise(true);
    actionsButton_->setFixedSize(24, 24);
    actionsButton_->setAccessibleName(tr("Profile actions"));
    actionsButton_->setToolTip(actionsButton_->accessibleName());
    layout->addWidget(actionsButton_);
    connect(actionsButton_, &QToolButton::clicked, this, &CustomProfileRowView::showMenu);
    connect(edit_, &QAction::triggered, this, &CustomProfileRowView::editRequested);
    connect(delete_, &QAction::triggered, this, &CustomProfileRowView::deleteRequested);
    // aboutToHide fires however the menu closes, whether by choosing an action, pressing Escape or
    // clicking outside it.
    connect(menu_, &QMenu::aboutToHide, this, &CustomProfileRowView::menuClosed);
}

void CustomProfileRowView::setContent(const CustomProfileRow& row, const CustomCoolingProfile& profile,
                                      bool actionsEnabled) {
    // selected_ is kept for paintEvent. The update() at the end repaints the fill and border,
    // which depend on it.
    profile_ = profile;
    selected_ = row.selected;
    select_->setObjectName(row.selectIdentifier);
    select_->setAccessibleName(row.name);
    select_->setAccessibleDescription(row.curveSummary);
    select_->setEnabled(row.selectEnabled);
    name_->setText(PlainText::inLayoutDirection(*name_, row.name));
    summary_->setText(row.curveSummary);
    symbol_->setInk(selected_ ? SymbolLabel::Ink(PresentationTint::purple)
                              : SymbolLabel::Ink(TextInk::secondary));
    // trailingMark is a single value, so at most one of the busy indicator and the check mark is
    // shown, and neither is shown for other marks.
    pending_->setVisible(row.trailingMark == CustomProfileRow::TrailingMark::pending);
    selectedMark_->setVisible(row.trailingMark == CustomProfileRow::TrailingMark::selected);
    actionsButton_->setEnabled(actionsEnabled);
    // A menu already open when an intent starts offers nothing more.
    edit_->setEnabled(actionsEnabled);
    delete_->setEnabled(actionsEnabled);
    update();
}

bool CustomProfileRowView::isMenuOpen() const {
    return menu_->isVisible();
}

void CustomProfileRowView::retire() {
    // The row is only flagged and hidden here, not deleted.
    retired_ = true;
    hide();
}

void CustomProfileRowView::showMenu() {
    // Opens the menu just below the actions button's bottom-left corner, mapped to screen
    // coordinates.
    menu_->popup(actionsButton_->mapToGlobal(QPoint(0, actionsButton_->height())));
}

// A selected row gets a purple fill at 0.1 opacity and a one-pixel purple outline at 0.45. Any
// other row gets the palette's placeholder colour at 0.05 opacity and no outline. The shape is
// inset by half a pixel so that the antialiased one-pixel stroke falls on pixel centres inside the
// widget.
void CustomProfileRowView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = selected_ ? purple(0.1) : palette().color(QPalette::PlaceholderText);
    if (!selected_) {
        // Overrides whatever alpha the palette colour carries, so the unselected tint is always
        // 0.05.
        fill.setAlphaF(0.05F);
    }
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
    painter.fillPath(shape, fill);
    if (selected_) {
        painter.setPen(QPen(purple(0.45), 1));
        painter.drawPath(shape);
    }
}

} // namespace orvella
