// A row of joined, mutually exclusive buttons choosing one of a few values; only the user's choice is
// signalled, never a choice set by the program.
#pragma once

#include <QtWidgets/QWidget>
#include <vector>

class QButtonGroup;
class QHBoxLayout;
class QToolButton;

namespace orvella {

class SegmentedPicker : public QWidget {
    Q_OBJECT

public:
    // `name` is the picker's accessible name (its label).
    explicit SegmentedPicker(const QString& name, QWidget* parent = nullptr);

    void addSegment(const QString& title);
    int currentIndex() const;
    void setCurrentIndex(int index);
    QToolButton* segment(int index) const { return segments_.at(static_cast<std::size_t>(index)); }
    int count() const { return static_cast<int>(segments_.size()); }

signals:
    void activated(int index);

private:
    QButtonGroup* group_;
    QHBoxLayout* layout_;
    std::vector<QToolButton*> segments_;
};

} // namespace orvella
