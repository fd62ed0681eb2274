// The card of six readings at the selected instant, with a button that clears the selection.
#pragma once

#include <AppFeatures/History/HistorySelection.hpp>
#include <AppWidgets/Kit/TintedPanel.hpp>
#include <vector>

class QLabel;
class QToolButton;

namespace orvella {

class HistorySelectionSummary : public TintedPanel {
    Q_OBJECT

public:
    explicit HistorySelectionSummary(QWidget* parent = nullptr);

    void setSelection(const HistorySelection& selection);
    // The value texts in display order.
    QStringList values() const;
    QToolButton* clearButton() const { return clear_; }

signals:
    void clearRequested();

private:
    std::vector<QLabel*> titles_;
    std::vector<QLabel*> values_;
    QToolButton* clear_;
};

} // namespace orvella
