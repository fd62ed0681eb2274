// The App Impact section: a note that the scores show association rather than cause, then every process
// the agent associates with heat, in its order, with its current impact and four component scores. Each
// snapshot updates the same widgets; entries are added only when a longer list arrives.
#pragma once

#include <DomainModels/DashboardSnapshot.hpp>
#include <QtWidgets/QScrollArea>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace orvella {

class ImpactEntry;
class Separator;

class ImpactScreen : public QScrollArea {
    Q_OBJECT

public:
    explicit ImpactScreen(QWidget* parent = nullptr);

    void setSnapshot(const DashboardSnapshot& snapshot);

    static QString title();

    QLabel* noteLabel() const { return note_; }
    QLabel* applicationsHeader() const { return header_; }
    QLabel* collectingLabel() const { return collecting_; }
    // The entries the last snapshot filled, in its order.
    int shownEntryCount() const { return shownCount_; }
    ImpactEntry* entry(int index) const { return entries_.at(static_cast<std::size_t>(index)); }

private:
    QLabel* note_;
    QLabel* header_;
    QWidget* list_;
    QVBoxLayout* listLayout_;
    QLabel* collecting_;
    std::vector<ImpactEntry*> entries_;
    // The line above each entry after the first.
    std::vector<Separator*> separators_;
    int shownCount_ = 0;
};

} // namespace orvella
