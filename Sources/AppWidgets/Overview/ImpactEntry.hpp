// One process on the impact screen: its impact row, then its four component scores.
#pragma once

#include <DomainModels/ProcessImpact.hpp>
#include <QtWidgets/QWidget>
#include <array>

class QLabel;

namespace orvella {

class ImpactRow;

class ImpactEntry : public QWidget {
    Q_OBJECT

public:
    explicit ImpactEntry(QWidget* parent = nullptr);

    // Changes only what differs.
    void setImpact(const ProcessImpact& impact);

    ImpactRow* row() const { return row_; }
    // Title and value labels of Sustained, Thermal, Recurring and Confidence, in this order.
    const std::array<QLabel*, 4>& scoreTitles() const { return titles_; }
    const std::array<QLabel*, 4>& scoreValues() const { return values_; }

private:
    ImpactRow* row_;
    std::array<QLabel*, 4> titles_{};
    std::array<QLabel*, 4> values_{};
};

} // namespace orvella
