// The identity and bookkeeping values of a snapshot as a two-column grid whose values can be selected
// and copied.
#pragma once

#include <DomainModels/DashboardSnapshot.hpp>
#include <QtWidgets/QWidget>
#include <array>

class QLabel;

namespace orvella {

class TechnicalDetails : public QWidget {
    Q_OBJECT

public:
    static constexpr int rowCount = 7;

    explicit TechnicalDetails(QWidget* parent = nullptr);

    // Changes only the values that differ.
    void setSnapshot(const DashboardSnapshot& snapshot);

    QLabel* labelAt(int row) const { return labels_.at(static_cast<std::size_t>(row)); }
    QLabel* valueAt(int row) const { return values_.at(static_cast<std::size_t>(row)); }

private:
    std::array<QLabel*, rowCount> labels_{};
    std::array<QLabel*, rowCount> values_{};
};

} // namespace orvella
