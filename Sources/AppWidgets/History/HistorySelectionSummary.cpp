// Summary card layout and painting.
#include <AppWidgets/History/HistorySelectionSummary.hpp>
#include <AppWidgets/Kit/DataLabel.hpp>
#include <AppWidgets/Kit/IconRegistry.hpp>
#include <AppWidgets/Kit/TextStyle.hpp>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace orvella {
namespace {

// The number of title and value columns built; readings beyond this count are never shown.
constexpr int readingCount = 6;

} // namespace

HistorySelectionSummary::HistorySelectionSummary(QWidget* parent)
    : TintedPanel(QPalette::Highlight, 0.07, 12, 0, parent), clear_(new QToolButton(this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(20);
    for (int i = 0; i < readingCount; ++i) {
        auto* column = new QVBoxLayout;
        column->setSpacing(2);
        // In each column a small secondary caption sits above a bold value, and the value's font
        // is hinted toward monospace.
        auto* title = new DataLabel(this);
        TextStyle::setSize(title, TextStyle::Size::caption);
        TextStyle::setSecondary(title);
        auto* value = new DataLabel(this);
        QFont callout = value->font();
        callout.setWeight(QFont::DemiBold);
        callout.setStyleHint(QFont::Monospace, QFont::PreferDefault);
        value->setFont(callout);
        column->addWidget(title);
        column->addWidget(value);
        layout->addLayout(column);
        titles_.push_back(title);
        values_.push_back(value);
    }
    // The stretch pushes the clear button to the right edge, away from the readings.
    layout->addStretch();
    IconRegistry::apply(clear_, QStringLiteral("xmark"));
    clear_->setAutoRaise(true);
    clear_->setAccessibleName(HistorySelectionTexts::clearButtonAccessibleName());
    clear_->setToolTip(clear_->accessibleName());
    layout->addWidget(clear_);
    // The card only announces the request; clearing the shared selection is left to whoever
    // listens.
    connect(clear_, &QToolButton::clicked, this, &HistorySelectionSummary::clearRequested);
}

void HistorySelectionSummary::setSelection(const HistorySelection& selection) {
    const auto readings = HistorySelectionTexts::readings(selection);
    QStringList spoken;
    // The loop stops at whichever list is shorter. With four readings, columns five and six keep
    // whatever text they showed before.
    for (std::size_t i = 0; i < readings.size() && i < titles_.size(); ++i) {
        titles_[i]->setText(readings[i].title);
        values_[i]->setText(readings[i].value);
        spoken << readings[i].title + QStringLiteral(": ") + readings[i].value;
    }
    // The readings are read as one element.
    setAccessibleName(spoken.join(QStringLiteral(", ")));
}

// Returns all six value texts, including any column that setSelection did not fill last time.
QStringList HistorySelectionSummary::values() const {
    QStringList result;
    for (const QLabel* value : values_) {
        result << value->text();
    }
    return result;
}

} // namespace orvella
