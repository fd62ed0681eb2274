// The metric card's layout and surface.
#include <AppWidgets/Kit/DataLabel.hpp>
#include <AppWidgets/Kit/ElidedLabel.hpp>
#include <AppWidgets/Kit/SymbolLabel.hpp>
#include <AppWidgets/Kit/TextStyle.hpp>
#include <AppWidgets/Overview/MetricCard.hpp>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

namespace orvella {

// The symbol starts without a name and at size 0; its size is set once the title's font is known.
MetricCard::MetricCard(QWidget* parent)
    : CardSurface(parent), symbol_(new SymbolLabel(QString(), 0, TextInk::secondary, this)),
      title_(new DataLabel(this)), value_(new ElidedLabel(this)), detail_(new ElidedLabel(this)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* layout = new QVBoxLayout(this);
    // Here the padding is on the card's own margins, with the layout's margins zeroed.
    setContentsMargins(padding, padding, padding, padding);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);

    auto* caption = new QHBoxLayout;
    caption->setSpacing(4);
    TextStyle::setSize(title_, TextStyle::Size::caption);
    TextStyle::setSecondary(title_);
    title_->setMinimumWidth(0);
    // An ignored horizontal policy with no minimum width lets a long title shrink instead of
    // widening the card; its stretch of 1 takes the room beside the symbol.
    title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The symbol is as tall as a line of the caption text.
    symbol_->setSymbolSize(QFontMetrics(title_->font()).height());
    caption->addWidget(symbol_);
    caption->addWidget(title_, 1);
    layout->addLayout(caption);

    TextStyle::setSize(value_, TextStyle::Size::title2, QFont::DemiBold);
    TextStyle::setSize(detail_, TextStyle::Size::caption);
    TextStyle::setSecondary(detail_);
    layout->addWidget(value_);
    layout->addWidget(detail_);
}

void MetricCard::setContent(const MetricCardContent& content) {
    // The symbol is passed on at every call; the texts below are compared with the previous
    // content and rewritten only when they differ.
    symbol_->setSymbol(content.symbol);
    if (content.title != content_.title) {
        title_->setText(content.title);
    }
    if (content.value != content_.value) {
        value_->setFullText(content.value);
    }
    if (content.detail != content_.detail) {
        detail_->setFullText(content.detail);
    }
    if (content.identifier != content_.identifier) {
        setObjectName(content.identifier);
    }
    // Stored only after the comparisons above, which need the previous content.
    content_ = content;
    // The card reads as one element: its title, then the value and its detail.
    setAccessibleName(content_.title);
    // A value of "42 %" and a detail of "last hour" read as "42 %, last hour".
    setAccessibleDescription(content_.value + QStringLiteral(", ") + content_.detail);
}

QString MetricCard::shownValue() const {
    // The label's shown text, cut to its width, while content().value keeps the whole of it.
    return value_->text();
}

QString MetricCard::shownDetail() const {
    return detail_->text();
}

} // namespace orvella
