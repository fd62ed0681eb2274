// Repairs of numbers that are not finite, and the one warning per kind of field.
#include <AgentRuntime/FiniteValueGuard.hpp>
#include <cmath>
#include <utility>

namespace orvella {
namespace {

// True when the measurement held a value that is not finite, which it no longer holds.
bool repaired(Measurement<double>& measurement) {
    // A measurement with no value, or with a finite one, is left alone and yields false. Otherwise
    // it is rebuilt with no value and quality unavailable, keeping its source and note: a NaN
    // reading becomes an unavailable one.
    const auto& value = measurement.value();
    if (!value || std::isfinite(*value)) {
        return false;
    }
    measurement = Measurement<double>(std::nullopt, MeasurementQuality::unavailable, measurement.source(),
                                      measurement.note());
    return true;
}

// An absent value, or a finite one, is left alone. A NaN or infinity is reset, so the field reads
// as absent rather than as 0.
bool repaired(std::optional<double>& value) {
    if (!value || std::isfinite(*value)) {
        return false;
    }
    value.reset();
    return true;
}

// A plain double has no empty state, so a value that is not finite falls back to 0. For example,
// +inf becomes 0.
bool repaired(double& value) {
    if (std::isfinite(value)) {
        return false;
    }
    value = 0;
    return true;
}

} // namespace

FiniteValueGuard::FiniteValueGuard(std::shared_ptr<EventLogging> logger) : logger_(std::move(logger)) {}

// note() logs once per kind of field. Two NaN temperatures in the same sample, or in later
// samples, therefore give a single warning.
void FiniteValueGuard::repair(HostSample& host) {
    if (repaired(host.cpuUsage)) {
        note(Field::cpuUsage);
    }
    if (repaired(host.loadAverage1Minute)) {
        note(Field::loadAverage);
    }
    // Date has no empty state either, so a wall time that is not finite falls back to Date(0),
    // like a plain number.
    if (!std::isfinite(host.wallTime.timeIntervalSinceReferenceDate())) {
        host.wallTime = Date(0);
        note(Field::wallTime);
    }
    for (TemperatureReading& reading : host.temperatures) {
        if (repaired(reading.celsius)) {
            note(Field::temperature);
        }
    }
    for (FanReading& fan : host.fans) {
        // Every one of the three, not only the first that needs it.
        const bool actual = repaired(fan.actualRPM);
        const bool minimum = repaired(fan.minimumRPM);
        const bool maximum = repaired(fan.maximumRPM);
        if (actual || minimum || maximum) {
            note(Field::fanSpeed);
        }
    }
}

void FiniteValueGuard::repair(std::vector<ProcessImpact>& impacts) {
    for (ProcessImpact& impact : impacts) {
        bool any = false;
        // The call comes before `|| any` so that short-circuiting never skips it. Written as `any
        // || repaired(...)`, every score after the first repaired one would keep its NaN.
        for (double* score : {&impact.currentScore, &impact.sustainedScore, &impact.thermalAssociation,
                              &impact.recurrenceScore, &impact.confidence, &impact.cpuFraction}) {
            any = repaired(*score) || any;
        }
        if (any) {
            note(Field::impactScore);
        }
    }
}

void FiniteValueGuard::repair(std::optional<ThermalEpisode>& episode) {
    // An absent episode has nothing to repair.
    if (episode && repaired(episode->peakTemperatureCelsius)) {
        note(Field::episodePeak);
    }
}

void FiniteValueGuard::repair(std::vector<ThermalForecast>& forecasts) {
    for (ThermalForecast& forecast : forecasts) {
        // Both are evaluated into named bools first, so the upper bound is repaired even when the
        // median already was.
        const bool median = repaired(forecast.medianCelsius);
        const bool upper = repaired(forecast.upperCelsius);
        if (median || upper) {
            note(Field::forecast);
        }
    }
}

void FiniteValueGuard::note(Field field) {
    // The array is indexed by the enum's underlying value. Its size comes from fieldCases (8), and
    // the static_assert that every case is listed once keeps every Field within range.
    bool& reported = reported_[static_cast<std::size_t>(field)];
    if (reported) {
        return;
    }
    // The flag is set before logging and even without a logger, so hasRepaired still reports a
    // repair when no logger was given.
    reported = true;
    if (logger_) {
        logger_->record(ThermalLogLevel::warning, "agent.non_finite_value_repaired",
                        {{"field", std::string(rawValueIn(fieldCases, field))}});
    }
}

} // namespace orvella
