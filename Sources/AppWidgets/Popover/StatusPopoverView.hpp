// The popover's content: with a snapshot, the thermal state and who controls cooling beside the hottest
// temperature, then the CPU load and the application most associated with heat; without one, that
// monitoring is unavailable. Always last, "Open Dashboard", which the Return key presses too. Each
// snapshot updates the same widgets.
#pragma once

#include <DomainModels/DashboardSnapshot.hpp>
#include <QtWidgets/QWidget>
#include <functional>

class QLabel;
class QPushButton;

namespace orvella {

class BorderedButton;
class ElidedLabel;
class Separator;
class SymbolTextLabel;

class StatusPopoverView : public QWidget {
    Q_OBJECT

public:
    static constexpr int fixedWidth = 320;

    explicit StatusPopoverView(std::function<void()> openDashboard, QWidget* parent = nullptr);

    // Null while the model holds no snapshot.
    void setSnapshot(const DashboardSnapshot* snapshot);

    QWidget* summaryRow() const { return summary_; }
    QLabel* thermalTitleLabel() const { return thermalTitle_; }
    QLabel* controlTitleLabel() const { return controlTitle_; }
    QLabel* temperatureLabel() const { return temperature_; }
    QWidget* impactRow() const { return impact_; }
    QLabel* cpuLabel() const { return cpu_; }
    ElidedLabel* topApplicationLabel() const { return topApplication_; }
    QWidget* unavailableRow() const;
    QPushButton* openDashboardButton() const;

private:
    QWidget* summary_;
    QLabel* thermalTitle_;
    QLabel* controlTitle_;
    QLabel* temperature_;
    Separator* divider_;
    QWidget* impact_;
    QLabel* cpu_;
    ElidedLabel* topApplication_;
    SymbolTextLabel* unavailable_;
    BorderedButton* openDashboard_;
};

} // namespace orvella
