// Host and cooling samples built from a few numbers: absent values are std::nullopt, times are seconds
// since 1970.
#pragma once

#include <DomainModels/CoolingHistorySample.hpp>
#include <DomainModels/DashboardSnapshot.hpp>
#include <DomainModels/HostSample.hpp>
#include <Platform/Coding/Date.hpp>
#include <optional>
#include <vector>

namespace orvella::test {

struct HostFixture {
    double time = 0;
    std::vector<std::optional<double>> temperatures = {};
    std::optional<double> cpu = std::nullopt;
    std::vector<std::optional<double>> fans = {};
    // Fan ids in the order of fans; 0, 1, 2... when empty.
    std::vector<std::int64_t> fanIDs = {};
};

HostSample hostSample(const HostFixture& fixture);
CoolingHistorySample coolingSample(double time, std::optional<double> demand,
                                   CoolingControlPhase phase = CoolingControlPhase::appleOwned);
// A snapshot whose newest host sample is the last of history (or one at newestTime without history).
DashboardSnapshot historySnapshot(std::vector<HostSample> history, std::vector<CoolingHistorySample> cooling,
                                  double newestTime = 1.77e9, std::uint64_t revision = 1);
// A day-like history: count samples every step seconds ending at end, with smooth temperatures, CPU
// load, two fans and cooling samples in phases that move between the system and the app.
DashboardSnapshot busyHistorySnapshot(std::size_t count, double step, double end, std::size_t fans = 2);

} // namespace orvella::test
