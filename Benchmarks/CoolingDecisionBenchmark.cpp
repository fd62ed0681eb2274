// The decision half of one agent pass: the adaptive forecaster's observation and its 30, 60 and 90 s
// forecasts, the five built-in previews, the comfort controller and the arbiter, and the workload floor;
// then the adaptive forecaster's worst roll-out (an hour at the shortest interval, 7200 steps). Beside
// them, the bare arithmetic of the same update and roll-out on plain arrays.
#include <ThermalCore/AdaptiveThermalForecaster.hpp>
#include <ThermalCore/CoolingComfortController.hpp>
#include <ThermalCore/CoolingDemandArbiter.hpp>
#include <ThermalCore/PolicySimulator.hpp>
#include <WorkloadSignatures/WorkloadCoolingSignalBuilder.hpp>
#include <array>
#include <benchmark/benchmark.h>
#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace orvella;

// Step between consecutive samples on the MonotonicInstant clock. Pass n is stamped (1000 + n) ×
// twoSeconds, so pass 0 sits 1000 steps in rather than at zero.
constexpr std::uint64_t twoSeconds = 2'000'000'000;

// A pass's sample: 24 sensors and two fans, with a temperature and load that keep moving.
HostSample makeSample(std::uint64_t pass) {
    // Dividing by 17 gives sin and cos a period of about 107 passes. For example, pass 34 gives
    // phase 2.0, and CPU usage 0.5 + 0.4 × sin(2.0) ≈ 0.86; usage always stays within 0.1 to 0.9.
    const double phase = static_cast<double>(pass) / 17;
    HostSample sample{
        .timestamp = MonotonicInstant(1'000 * twoSeconds + pass * twoSeconds),
        .wallTime = Date(),
        .cpuUsage = Measurement<double>::good(0.5 + 0.4 * std::sin(phase), MeasurementSource::hostStatistics),
        .memoryUsedBytes = Measurement<std::uint64_t>::good(8'000'000'000, MeasurementSource::hostStatistics),
        .memoryTotalBytes = 16'000'000'000,
        .loadAverage1Minute = Measurement<double>::good(3.5, MeasurementSource::hostStatistics),
        .thermalState = ProductThermalState::fair,
        .temperatures = {},
        .fans = {},
    };
    // Each sensor reads 70 + 12 sin(phase + s) − s. Sensor 0 swings between 58 and 82 °C, and
    // sensor 23 between 35 and 59 °C, so the sensors never read alike.
    for (int s = 0; s < 24; ++s) {
        sample.temperatures.push_back(TemperatureReading{
            .id = "Tp" + std::to_string(s),
            .label = "Sensor " + std::to_string(s),
            .celsius =
                Measurement<double>::good(70 + 12 * std::sin(phase + s) - s, MeasurementSource::appleSMC),
        });
    }
    // Both fans share one curve, 2500 + 1500 cos(phase), which runs from 1000 to 4000 RPM.
    for (int f = 0; f < 2; ++f) {
        const auto rpm = [](double value) {
            return Measurement<double>::good(value, MeasurementSource::appleSMC);
        };
        sample.fans.push_back(FanReading{.id = f,
                                         .actualRPM = rpm(2500 + 1500 * std::cos(phase)),
                                         .minimumRPM = rpm(1200),
                                         .maximumRPM = rpm(5800)});
    }
    return sample;
}

// Builds 256 samples covering phases 0 to 15, about 2.4 cycles of the waves, built once before any
// timing.
std::vector<HostSample> samples() {
    std::vector<HostSample> list;
    for (std::uint64_t pass = 0; pass < 256; ++pass) {
        list.push_back(makeSample(pass));
    }
    return list;
}

void decisionPass(benchmark::State& state) {
    std::vector<HostSample> series = samples();
    // No stored model is passed, so the forecaster starts from its own defaults.
    AdaptiveThermalForecaster forecaster(AdaptiveThermalForecaster::Configuration::agentDefaults(),
                                         std::nullopt);
    const PolicySimulator simulator;
    CoolingComfortController comfort(CoolingComfortConfiguration::agentDefaults());
    const CoolingDemandArbiter arbiter;
    const WorkloadCoolingSignalBuilder builder;
    // A single recurring local-AI match at 0.8 confidence. It is what gives the workload floor a
    // value to feed every recommendation below.
    const std::vector<WorkloadSignatureMatch> matches{WorkloadSignatureMatch{WorkloadSignatureMatch::Fields{
        .role = WorkloadRole::localAI,
        .displayName = "Local AI",
        .confidence = 0.8,
        .occurrenceCount = 5,
        .maturity = SignatureMaturity::recurring,
        .observedAt = MonotonicInstant(0),
    }}};
    // Horizons are in seconds. forecasts[1] is therefore the 60 s forecast, the only one passed on
    // to the simulator.
    const std::array<std::int64_t, 3> horizons{30, 60, 90};
    constexpr std::array<CoolingMode, 5> modes{CoolingMode::appleSystem, CoolingMode::systemMaximum,
                                               CoolingMode::calm, CoolingMode::balanced,
                                               CoolingMode::aggressive};
    std::uint64_t pass = 0;
    for (auto _ : state) {
        // The samples are reused with a timestamp that keeps moving, so no copy is timed.
        HostSample& sample = series[pass % series.size()];
        // Pass 300 is restamped (1000 + 300) × twoSeconds. Time keeps rising even though the
        // readings repeat every 256 passes.
        sample.timestamp = MonotonicInstant(1'000 * twoSeconds + pass * twoSeconds);
        ++pass;
        // Each pass observes before forecasting, so the forecast timed is the one made after the
        // newest sample.
        forecaster.observe(sample, 0.3);
        const auto forecasts = forecaster.forecast(horizons);
        // makeSample gives every sensor a good measurement, so dereferencing the first reading
        // always finds a value.
        const double temperature = *sample.temperatures[0].celsius.value();
        const WorkloadCoolingSignal floor = builder.signal(matches);
        double total = 0;
        // All five previews are summed into total only so that none of them can be optimized away.
        for (const CoolingMode mode : modes) {
            total +=
                simulator
                    .recommend(mode, temperature, 0.3, forecasts[1].upperCelsius, floor.normalizedFloor())
                    .normalizedDemand();
        }
        // The candidate is the balanced recommendation using the 60 s upper bound and the workload
        // floor.
        const auto candidate = simulator.recommend(CoolingMode::balanced, temperature, 0.3,
                                                   forecasts[1].upperCelsius, floor.normalizedFloor());
        // The same mode with a zero second argument, no forecast and no floor. Comfort compares
        // the candidate against this.
        const double deterministic =
            simulator.recommend(CoolingMode::balanced, temperature, 0, std::nullopt, 0).normalizedDemand();
        const auto comfortDecision =
            comfort.evaluate(candidate.normalizedDemand(), deterministic, false, true, sample.timestamp);
        // The arbiter runs only when comfort asks for a demand, so passes without a request time
        // less work.
        if (const auto* request = comfortDecision.requested()) {
            const auto decision =
                arbiter.decideCustom(request->demand, temperature, request->reasonCodes, std::nullopt);
            benchmark::DoNotOptimize(decision);
        }
        benchmark::DoNotOptimize(total);
        benchmark::DoNotOptimize(forecasts.data());
    }
}
BENCHMARK(decisionPass);

// Fixed coefficients and covariance let the forecaster roll out from a known model, not one learnt
// during the run.
void hourRollout(benchmark::State& state) {
    const AdaptiveThermalModelSnapshot model(1, std::array<double, 5>{0.97, 0.05, 0.02, -0.05, 0.01},
                                             AdaptiveThermalModelSnapshot::initialCovariance(), 1000, 1.2,
                                             0.5);
    AdaptiveThermalForecaster forecaster(AdaptiveThermalForecaster::Configuration::agentDefaults(), model);
    // A single observation gives the forecast a starting state. Nothing is observed inside the
    // loop, so every iteration repeats the same roll-out.
    forecaster.observe(makeSample(0), 0.3);
    // A 3600 s horizon; the header counts it as 7200 steps.
    const std::array<std::int64_t, 1> horizon{3600};
    for (auto _ : state) {
        const auto forecasts = forecaster.forecast(horizon);
        benchmark::DoNotOptimize(forecasts.data());
    }
}
BENCHMARK(hourRollout);

// The floor of the same arithmetic: one 5 × 5 update and a roll-out of 15 + 30 + 45 steps on plain arrays,
// with the feature already at hand.
void bareUpdateAndRollout(benchmark::State& state) {
    // Coefficients of the five features. The last feature is the constant 1, so theta[4] acts as
    // an offset.
    std::array<double, 5> theta{0.98, 0.04, 0.02, -0.04, 0};
    std::array<double, 25> p{};
    // Index i × 6 is i × 5 + i, the diagonal of the row-major 5 × 5 matrix, so p starts as 50
    // times the identity.
    for (int i = 0; i < 5; ++i) {
        p[i * 6] = 50;
    }
    std::array<double, 5> phi{0.25, 0.5, 0.3, 0.4, 1};
    double y = 0.26;
    for (auto _ : state) {
        // pPhi is P·φ and phiP is φᵀ·P, computed together in one double loop.
        std::array<double, 5> pPhi{};
        std::array<double, 5> phiP{};
        for (int r = 0; r < 5; ++r) {
            for (int c = 0; c < 5; ++c) {
                pPhi[r] += p[r * 5 + c] * phi[c];
                phiP[r] += phi[c] * p[c * 5 + r];
            }
        }
        // d = 0.995 + φᵀPφ. Here 0.995 is the forgetting factor that also divides P below.
        double d = 0.995;
        double predicted = 0;
        for (int i = 0; i < 5; ++i) {
            d += phi[i] * pPhi[i];
            predicted += theta[i] * phi[i];
        }
        // e is the prediction error of the current coefficients against the reading y.
        const double e = y - predicted;
        // Recursive least squares: θ moves by the gain Pφ/d times e. P loses the outer product
        // (Pφ)(φᵀP)/d and is rescaled by 1/0.995, so older data weighs less.
        for (int r = 0; r < 5; ++r) {
            theta[r] += pPhi[r] / d * e;
            for (int c = 0; c < 5; ++c) {
                p[r * 5 + c] = (p[r * 5 + c] - pPhi[r] / d * phiP[c]) / 0.995;
            }
        }
        // At two seconds per step, 15, 30 and 45 steps reach the 30, 60 and 90 s horizons.
        for (const int steps : {15, 30, 45}) {
            std::array<double, 5> x = phi;
            for (int s = 0; s < steps; ++s) {
                // Only x[0] is carried forward; the other four features stay at their last values
                // through the roll-out.
                x[0] =
                    theta[0] * x[0] + theta[1] * x[1] + theta[2] * x[2] + theta[3] * x[3] + theta[4] * x[4];
            }
            benchmark::DoNotOptimize(x);
        }
        // The reading becomes the next pass's first feature. The next y stays within 0.24 to 0.26,
        // so the update never settles into identical inputs.
        phi[0] = y;
        y = 0.25 + 0.01 * std::sin(y * 100);
        benchmark::DoNotOptimize(theta);
    }
}
BENCHMARK(bareUpdateAndRollout);

// The floor of the hour's roll-out: 7200 dot products.
void bareHourRollout(benchmark::State& state) {
    // The same coefficients as hourRollout's model, so both roll-outs do the same dot products.
    const std::array<double, 5> theta{0.97, 0.05, 0.02, -0.05, 0.01};
    for (auto _ : state) {
        // x is reset every iteration, so each timed roll-out starts from the same state.
        std::array<double, 5> x{0.3, 0.5, 0.3, 0.4, 1};
        for (int s = 0; s < 7200; ++s) {
            x[0] = theta[0] * x[0] + theta[1] * x[1] + theta[2] * x[2] + theta[3] * x[3] + theta[4] * x[4];
        }
        benchmark::DoNotOptimize(x);
    }
}
BENCHMARK(bareHourRollout);

} // namespace
