// One heat-associated process: its name on one line, two evidence phrases, its current score as a number
// out of 100 and as a short bar. Reads as one element.
#pragma once

#include <DomainModels/ProcessImpact.hpp>
#include <QtWidgets/QWidget>

class QLabel;
class QProgressBar;

namespace orvella {

class ElidedLabel;
class SymbolLabel;

class ImpactRow : public QWidget {
    Q_OBJECT

public:
    static constexpr int barWidth = 64;
    static constexpr int iconWidth = 28;
    // The bar's steps from empty to full.
    static constexpr int barSteps = 1000;

    explicit ImpactRow(QWidget* parent = nullptr);

    // Changes only what differs.
    void setImpact(const ProcessImpact& impact);

    SymbolLabel* symbol() const { return icon_; }
    ElidedLabel* nameLabel() const { return name_; }
    ElidedLabel* evidenceLabel() const { return evidence_; }
    QLabel* scoreLabel() const { return score_; }
    QProgressBar* bar() const { return bar_; }

private:
    SymbolLabel* icon_;
    ElidedLabel* name_;
    ElidedLabel* evidence_;
    QLabel* score_;
    QProgressBar* bar_;
};

} // namespace orvella
