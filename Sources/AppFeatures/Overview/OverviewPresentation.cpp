// The overview's texts and choices.
#include <AppFeatures/Cooling/CoolingHostReadings.hpp>
#include <AppFeatures/Overview/MemoryByteCount.hpp>
#include <AppFeatures/Overview/OverviewPresentation.hpp>
#include <AppFeatures/Overview/StateBadgeStyle.hpp>
#include <AppFeatures/Presentation/PresentationFormatters.hpp>
#include <QtCore/QCoreApplication>
#include <QtCore/QLocale>
#include <algorithm>
#include <cmath>

namespace orvella {

namespace {

QString overviewText(const char* english) {
    return QCoreApplication::translate("OverviewView", english);
}

QString placeholder() {
    return QString::fromUtf16(PresentationFormatters::placeholder);
}

// Only for choosing the card's match: a higher rank always wins.
int activityRank(WorkloadActivityState state) {
    // Active ranks above candidate, which ranks above recentlyObserved. A value outside the enum
    // falls through to 0, the lowest rank.
    switch (state) {
    case WorkloadActivityState::recentlyObserved:
        return 0;
    case WorkloadActivityState::candidate:
        return 1;
    case WorkloadActivityState::active:
        return 2;
    }
    return 0;
}

} // namespace

// The snapshot's address is kept and read on every call, so the snapshot must outlive this object.
OverviewPresentation::OverviewPresentation(const DashboardSnapshot& snapshot) : snapshot_(&snapshot) {}

QString OverviewPresentation::thermalTitle() const {
    return orvella::thermalTitle(snapshot_->host().thermalState);
}

QString OverviewPresentation::thermalSummary() const {
    // Unavailable, and any value outside the enum, leave the switch and share the text after it.
    switch (snapshot_->host().thermalState) {
    case ProductThermalState::nominal:
        return overviewText(QT_TRANSLATE_NOOP("OverviewView", "Your Mac is operating normally."));
    case ProductThermalState::fair:
        return overviewText(QT_TRANSLATE_NOOP("OverviewView", "Sustained work is warming the system."));
    case ProductThermalState::serious:
        return overviewText(
            QT_TRANSLATE_NOOP("OverviewView", "The system reports serious thermal pressure."));
    case ProductThermalState::critical:
        return overviewText(
            QT_TRANSLATE_NOOP("OverviewView", "The system reports critical thermal pressure."));
    case ProductThermalState::unavailable:
        break;
    }
    return overviewText(QT_TRANSLATE_NOOP("OverviewView", "Thermal pressure is not available."));
}

std::optional<double> OverviewPresentation::primaryTemperature() const {
    return maximumTemperature(snapshot_->host());
}

// Only the first forecast with the wanted horizon counts. If it lacks a median the text is
// "Forecast unavailable", even when a later forecast of that horizon has one.
QString OverviewPresentation::forecastDetail() const {
    const auto& forecasts = snapshot_->forecasts();
    const auto first = std::find_if(forecasts.begin(), forecasts.end(), [](const ThermalForecast& forecast) {
        return forecast.horizonSeconds == forecastHorizonSeconds;
    });
    if (first == forecasts.end() || !first->medianCelsius) {
        return overviewText(QT_TRANSLATE_NOOP("OverviewView", "Forecast unavailable"));
    }
    return overviewText(QT_TRANSLATE_NOOP("OverviewView", "\u2248 %1 in 60 sec"))
        .arg(PresentationFormatters::temperature(first->medianCelsius));
}

QString OverviewPresentation::memoryValue() const {
    const auto& used = snapshot_->host().memoryUsedBytes.value();
    return used ? memoryByteCount(*used) : placeholder();
}

QString OverviewPresentation::totalMemoryDetail() const {
    return overviewText(QT_TRANSLATE_NOOP("OverviewView", "of %1"))
        .arg(memoryByteCount(snapshot_->host().memoryTotalBytes));
}

// Fans with no reading, a non-finite reading or a negative one are left out of both the sum and
// the count. Example: 1200, none and 1800 give 3000 / 2 = 1500. No usable fan gives nothing.
std::optional<double> OverviewPresentation::fanMean() const {
    double sum = 0;
    std::size_t count = 0;
    for (const auto& fan : snapshot_->host().fans) {
        const auto& rpm = fan.actualRPM.value();
        if (rpm && std::isfinite(*rpm) && *rpm >= 0) {
            sum += *rpm;
            ++count;
        }
    }
    if (count == 0) {
        return std::nullopt;
    }
    return sum / static_cast<double>(count);
}

QString OverviewPresentation::fanValue() const {
    // No readable fan, and a mean whose rounding leaves the signed 64-bit range (a sum beyond the double
    // range is infinite), both give the placeholder.
    return PresentationFormatters::rpm(fanMean());
}

// Every listed fan counts, readable or not, so the detail can say "2 detected" while the value
// shows the placeholder.
QString OverviewPresentation::fanDetail() const {
    const auto count = snapshot_->host().fans.size();
    if (count == 0) {
        return overviewText(QT_TRANSLATE_NOOP("OverviewView", "No readable fan signal"));
    }
    return overviewText(QT_TRANSLATE_NOOP("OverviewView", "%1 detected"))
        .arg(QLocale().toString(static_cast<qulonglong>(count)));
}

// The cards come in a fixed order: temperature, CPU, memory, fans. Each one is built from a title,
// a value text and a detail text, followed by two fixed string identifiers.
std::array<MetricCardContent, 4> OverviewPresentation::metricCards() const {
    return {{
        {overviewText(QT_TRANSLATE_NOOP("OverviewView", "Temperature")),
         PresentationFormatters::temperature(primaryTemperature()), forecastDetail(),
         QStringLiteral("thermometer.medium"), QStringLiteral("overview.temperature")},
        {overviewText(QT_TRANSLATE_NOOP("OverviewView", "CPU")),
         PresentationFormatters::percentage(snapshot_->host().cpuUsage.value()),
         overviewText(QT_TRANSLATE_NOOP("OverviewView", "Current system load")), QStringLiteral("cpu"),
         QStringLiteral("overview.cpu")},
        {overviewText(QT_TRANSLATE_NOOP("OverviewView", "Memory")), memoryValue(), totalMemoryDetail(),
         QStringLiteral("memorychip"), QStringLiteral("overview.memory")},
        {overviewText(QT_TRANSLATE_NOOP("OverviewView", "Fans")), fanValue(), fanDetail(),
         QStringLiteral("fan"), QStringLiteral("overview.fans")},
    }};
}

// The span points into the snapshot's own list, so it is valid only while the snapshot lives. It
// holds the first shownImpacts entries, or all of them when there are fewer.
std::span<const ProcessImpact> OverviewPresentation::heatingNowImpacts() const {
    const auto& impacts = snapshot_->processImpacts();
    return std::span<const ProcessImpact>(impacts).first(std::min(impacts.size(), shownImpacts));
}

const WorkloadSignatureMatch* OverviewPresentation::preferredSignatureMatch() const {
    return orvella::preferredSignatureMatch(snapshot_->signatureMatches());
}

// One pass keeps the best match so far. A match in the same state replaces it only with strictly
// higher confidence, so ties keep the earlier one. A match in another state replaces it only with
// a higher rank, whatever its confidence. Example: a candidate at 0.9 followed by an active match
// at 0.4 picks the active one. An empty span gives null, and any result points into the span.
const WorkloadSignatureMatch* preferredSignatureMatch(std::span<const WorkloadSignatureMatch> matches) {
    const WorkloadSignatureMatch* best = nullptr;
    for (const auto& match : matches) {
        if (best == nullptr) {
            best = &match;
        } else if (match.activityState() == best->activityState()) {
            if (best->confidence() < match.confidence()) {
                best = &match;
            }
        } else if (activityRank(match.activityState()) > activityRank(best->activityState())) {
            best = &match;
        }
    }
    return best;
}

} // namespace orvella
