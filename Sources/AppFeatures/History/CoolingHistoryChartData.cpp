// Demand points and application-control intervals of the cooling history.
#include <AppFeatures/History/CoolingHistoryChartData.hpp>

namespace orvella::CoolingHistoryChartData {

std::vector<CoolingHistoryPoint> points(const std::vector<CoolingHistorySample>& samples) {
    std::vector<CoolingHistoryPoint> result;
    result.reserve(samples.size());
    for (const CoolingHistorySample& sample : samples) {
        // Wall times are converted to seconds since 1970; a sample without a demand still gives a
        // point, so the output has one point per input sample.
        result.push_back({sample.wallTime().timeIntervalSince1970(), sample.normalizedDemand()});
    }
    return result;
}

std::vector<CoolingOwnershipInterval> applicationIntervals(const std::vector<CoolingHistorySample>& samples) {
    std::vector<CoolingOwnershipInterval> intervals;
    // Starts at the second sample because each interval needs a pair; fewer than two samples give
    // no intervals.
    for (std::size_t i = 1; i < samples.size(); ++i) {
        const double start = samples[i - 1].wallTime().timeIntervalSince1970();
        const double end = samples[i].wallTime().timeIntervalSince1970();
        // The earlier sample's phase colours the stretch up to the next sample; a pair with equal
        // or backward wall times is skipped, which keeps every end strictly after its start.
        if (samples[i - 1].phase() == CoolingControlPhase::active && end > start) {
            intervals.push_back({start, end});
        }
    }
    return intervals;
}

std::vector<double> sampleTimes(const std::vector<CoolingHistorySample>& samples) {
    std::vector<double> times;
    times.reserve(samples.size());
    for (const CoolingHistorySample& sample : samples) {
        // Same order and count as the samples, so an index here matches an index in points().
        times.push_back(sample.wallTime().timeIntervalSince1970());
    }
    return times;
}

} // namespace orvella::CoolingHistoryChartData
