// The impact entry's layout and score pairs.
#include <AppFeatures/Overview/ImpactScorePairs.hpp>
#include <AppWidgets/Kit/DataLabel.hpp>
#include <AppWidgets/Kit/TextStyle.hpp>
#include <AppWidgets/Kit/ValueLabel.hpp>
#include <AppWidgets/Overview/ImpactEntry.hpp>
#include <AppWidgets/Overview/ImpactRow.hpp>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

namespace orvella {

// The impact row comes first, with the line of score pairs beneath it.
ImpactEntry::ImpactEntry(QWidget* parent) : QWidget(parent), row_(new ImpactRow(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(8);
    layout->addWidget(row_);

    auto* scores = new QWidget(this);
    // Caption size and secondary ink are set once, on the container that holds all eight labels.
    TextStyle::setSize(scores, TextStyle::Size::caption);
    TextStyle::setSecondary(scores);
    auto* pairs = new QHBoxLayout(scores);
    pairs->setContentsMargins(0, 0, 0, 0);
    // Four title and value pairs, 3 px apart within a pair; the trailing stretch packs them to the
    // left.
    for (std::size_t i = 0; i < titles_.size(); ++i) {
        auto* pair = new QHBoxLayout;
        pair->setSpacing(3);
        titles_[i] = new DataLabel(scores);
        values_[i] = new DataLabel(scores);
        pair->addWidget(titles_[i]);
        pair->addWidget(values_[i]);
        pairs->addLayout(pair);
    }
    pairs->addStretch();
    layout->addWidget(scores);
}

void ImpactEntry::setImpact(const ProcessImpact& impact) {
    row_->setImpact(impact);
    const auto pairs = impactScorePairs(impact);
    // impactScorePairs must yield no more pairs than the four label slots, since each index goes
    // straight into titles_ and values_.
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        // ValueLabel writes only texts that changed, so unchanged scores are not announced again.
        ValueLabel::setTitle(titles_[i], values_[i], pairs[i].title);
        ValueLabel::setValue(values_[i], pairs[i].value);
    }
}

} // namespace orvella
