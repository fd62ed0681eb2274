// One row of the stored history: a host sample and the cooling-history sample of the same moment.
#pragma once

#include <DomainModels/CoolingHistorySample.hpp>
#include <DomainModels/HostSample.hpp>
#include <utility>

namespace orvella {

class DashboardSnapshot;

class HistoricalTelemetrySample {
public:
    HistoricalTelemetrySample(HostSample host, CoolingHistorySample cooling)
        : host_(std::move(host)), cooling_(std::move(cooling)) {}
    // The snapshot's host sample with the cooling sample built from it and the snapshot's control state;
    // the snapshot's own cooling history is not consulted.
    explicit HistoricalTelemetrySample(const DashboardSnapshot& snapshot);

    const HostSample& host() const& { return host_; }
    const CoolingHistorySample& cooling() const& { return cooling_; }
    // The parts taken from a row that is consumed.
    HostSample host() && { return std::move(host_); }
    CoolingHistorySample cooling() && { return std::move(cooling_); }

    friend bool operator==(const HistoricalTelemetrySample&, const HistoricalTelemetrySample&) = default;

private:
    HostSample host_;
    CoolingHistorySample cooling_;
};

} // namespace orvella
