// The technical details grid.
#include <AppFeatures/Overview/TechnicalDetailsRows.hpp>
#include <AppWidgets/Kit/DataLabel.hpp>
#include <AppWidgets/Kit/TextStyle.hpp>
#include <AppWidgets/Kit/ValueLabel.hpp>
#include <AppWidgets/Overview/TechnicalDetails.hpp>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>

namespace orvella {

// The constructor builds rowCount (7) label and value pairs once. setSnapshot later fills them by
// row index.
TechnicalDetails::TechnicalDetails(QWidget* parent) : QWidget(parent) {
    TextStyle::setSize(this, TextStyle::Size::caption);
    TextStyle::setSecondary(this);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 10, 0, 0);
    grid->setHorizontalSpacing(20);
    grid->setVerticalSpacing(6);
    for (int row = 0; row < rowCount; ++row) {
        auto* label = new DataLabel(this);
        auto* value = new DataLabel(this);
        // Values are there to be copied.
        value->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        // Plain text keeps a value that contains markup from being rendered as rich text.
        value->setTextFormat(Qt::PlainText);
        grid->addWidget(label, row, 0, Qt::AlignLeft | Qt::AlignTop);
        grid->addWidget(value, row, 1, Qt::AlignLeft | Qt::AlignTop);
        labels_[static_cast<std::size_t>(row)] = label;
        values_[static_cast<std::size_t>(row)] = value;
    }
    // Only the value column stretches, so the labels take just their own width and the values
    // begin in a straight line.
    grid->setColumnStretch(1, 1);
}

void TechnicalDetails::setSnapshot(const DashboardSnapshot& snapshot) {
    const auto rows = technicalDetailsRows(snapshot);
    // Rows are matched to label pairs by index, across the number of rows that
    // technicalDetailsRows returns. setTitle receives both the row's label and its value label.
    for (std::size_t row = 0; row < rows.size(); ++row) {
        ValueLabel::setTitle(labels_[row], values_[row], rows[row].label);
        ValueLabel::setValue(values_[row], rows[row].value);
    }
}

} // namespace orvella
