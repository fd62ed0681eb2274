// What the overview shows of one snapshot: the thermal state in words, the four headline metrics, the
// first heat-associated processes and the recognised workload worth a card. Every value is computed
// afresh on each call from the snapshot, which must outlive this object.
#pragma once

#include <DomainModels/DashboardSnapshot.hpp>
#include <QtCore/QString>
#include <array>
#include <optional>
#include <span>

namespace orvella {

struct MetricCardContent {
    // Localised.
    QString title;
    QString value;
    QString detail;
    QString symbol;
    QString identifier;
};

class OverviewPresentation {
public:
    static constexpr std::size_t shownImpacts = 5;
    static constexpr std::int64_t forecastHorizonSeconds = 60;

    explicit OverviewPresentation(const DashboardSnapshot& snapshot);
    explicit OverviewPresentation(DashboardSnapshot&&) = delete;

    // "Stable", "Warm", "Hot", "Critical" or "Unavailable".
    QString thermalTitle() const;
    // One sentence per thermal state.
    QString thermalSummary() const;

    // The hottest present and finite reading; the hottest sensor stands for the Mac.
    std::optional<double> primaryTemperature() const;
    // "≈ 80° in 60 sec" from the first 60-second forecast, else "Forecast unavailable". A first 60-second
    // forecast without a median ends the search.
    QString forecastDetail() const;
    // The memory in use in the memory style, or "—" when absent.
    QString memoryValue() const;
    // "of 16 GB".
    QString totalMemoryDetail() const;
    // The mean speed of the fans whose reading is present, finite and not below zero; nothing when none is.
    std::optional<double> fanMean() const;
    // The mean as "1,200 RPM", or "—" when there is none or its rounding leaves the signed 64-bit range.
    QString fanValue() const;
    // "4 detected", counting every fan reading, or "No readable fan signal".
    QString fanDetail() const;

    // Temperature, CPU, Memory and Fans, in this order.
    std::array<MetricCardContent, 4> metricCards() const;

    // The first five impacts in the snapshot's order.
    std::span<const ProcessImpact> heatingNowImpacts() const;

    // Active before candidate before recently observed, then the higher confidence, then the earlier entry;
    // null when there is no match.
    const WorkloadSignatureMatch* preferredSignatureMatch() const;

private:
    const DashboardSnapshot* snapshot_;
};

// Picks the match as preferredSignatureMatch does, from any list.
const WorkloadSignatureMatch* preferredSignatureMatch(std::span<const WorkloadSignatureMatch> matches);

} // namespace orvella
