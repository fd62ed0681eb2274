// One incremental poll of the dashboard: 4 new host samples (and the current one) and 4 new cooling
// samples merged into 600 held ones, beside a bare copy and sort of the same samples by wall time.
#include "DashboardSnapshotSamples.hpp"

#include <AppFeatures/Dashboard/CoolingHistoryMerger.hpp>
#include <AppFeatures/Dashboard/HostHistoryMerger.hpp>
#include <algorithm>
#include <benchmark/benchmark.h>

namespace orvella {
namespace {

struct PollInput {
    HostSample current;
    std::vector<HostSample> heldHosts = {};
    std::vector<HostSample> newHosts = {};
    std::vector<CoolingHistorySample> heldCooling = {};
    std::vector<CoolingHistorySample> newCooling = {};
};

// 600 held samples of passes 0...599; the poll brings passes 598...601 (two of them already held) and
// the current pass 601.
const PollInput& pollInput() {
    static const PollInput input = [] {
        PollInput made{.current = snapshot_samples::hostSample(601)};
        for (std::uint64_t pass = 0; pass < 600; ++pass) {
            made.heldHosts.push_back(snapshot_samples::hostSample(pass));
            made.heldCooling.push_back(snapshot_samples::coolingSample(pass));
        }
        for (std::uint64_t pass = 598; pass < 602; ++pass) {
            made.newHosts.push_back(snapshot_samples::hostSample(pass));
            made.newCooling.push_back(snapshot_samples::coolingSample(pass));
        }
        return made;
    }();
    return input;
}

void BM_MergeOnePoll(benchmark::State& state) {
    const auto& input = pollInput();
    for (auto _ : state) {
        auto hosts = HostHistoryMerger::merge(input.heldHosts, input.newHosts, input.current);
        auto cooling = CoolingHistoryMerger::merge(input.heldCooling, input.newCooling, 600);
        benchmark::DoNotOptimize(hosts.data());
        benchmark::DoNotOptimize(cooling.data());
    }
}
BENCHMARK(BM_MergeOnePoll);

// The same samples copied into one list each and sorted by wall time: no keys, no duplicates removed,
// no thinning.
void BM_CopyAndSortBaseline(benchmark::State& state) {
    const auto& input = pollInput();
    for (auto _ : state) {
        std::vector<HostSample> hosts;
        hosts.reserve(input.heldHosts.size() + input.newHosts.size() + 1);
        hosts.insert(hosts.end(), input.heldHosts.begin(), input.heldHosts.end());
        hosts.insert(hosts.end(), input.newHosts.begin(), input.newHosts.end());
        hosts.push_back(input.current);
        std::sort(hosts.begin(), hosts.end(),
                  [](const HostSample& a, const HostSample& b) { return a.wallTime < b.wallTime; });
        std::vector<CoolingHistorySample> cooling;
        cooling.reserve(input.heldCooling.size() + input.newCooling.size());
        cooling.insert(cooling.end(), input.heldCooling.begin(), input.heldCooling.end());
        cooling.insert(cooling.end(), input.newCooling.begin(), input.newCooling.end());
        std::sort(cooling.begin(), cooling.end(),
                  [](const CoolingHistorySample& a, const CoolingHistorySample& b) {
                      return a.wallTime() < b.wallTime();
                  });
        benchmark::DoNotOptimize(hosts.data());
        benchmark::DoNotOptimize(cooling.data());
    }
}
BENCHMARK(BM_CopyAndSortBaseline);

} // namespace
} // namespace orvella
