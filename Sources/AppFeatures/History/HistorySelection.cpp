// Nearest-sample resolution and the summary card's texts.
#include <AppFeatures/History/HistorySelection.hpp>
#include <AppFeatures/History/HistoryText.hpp>
#include <AppFeatures/History/HostHistoryChartData.hpp>
#include <QtCore/QCoreApplication>
#include <QtCore/QStringList>
#include <cmath>

namespace orvella {
namespace {

// One pass in list order; a later element wins only on a strictly smaller distance.
template <typename Sample, typename Time>
const Sample& nearestSample(const std::vector<Sample>& samples, double target, Time time) {
    // Needs a non-empty vector for front(); nearest checks this. If the first distance is NaN, no
    // later distance compares smaller and the first sample is returned whatever follows. Example:
    // target 10 with times 8, 12, 11 gives distances 2, 2, 1, so the third wins; with only 8 and
    // 12 the first stays.
    const Sample* best = &samples.front();
    double bestDistance = std::fabs(time(*best) - target);
    // The loop visits front again, but its distance is never strictly smaller than itself, so that
    // pass changes nothing.
    for (const Sample& sample : samples) {
        const double distance = std::fabs(time(sample) - target);
        if (distance < bestDistance) {
            best = &sample;
            bestDistance = distance;
        }
    }
    return *best;
}

} // namespace

std::optional<HistorySelection> HistorySelection::nearest(double selectedTime,
                                                          const std::vector<HostSample>& hosts,
                                                          const std::vector<CoolingHistorySample>& cooling) {
    // With no host sample there is nothing to anchor the selection to, and nearestSample could not
    // take front().
    if (hosts.empty()) {
        return std::nullopt;
    }
    const HostSample& host = nearestSample(hosts, selectedTime, [](const HostSample& sample) {
        return sample.wallTime.timeIntervalSince1970();
    });
    HistorySelection selection{host, std::nullopt};
    // Matching against the chosen host's time, not selectedTime, makes Demand and Control describe
    // the same instant the Time reading shows, even when selectedTime falls between samples.
    if (!cooling.empty()) {
        selection.cooling = nearestSample(
            cooling, host.wallTime.timeIntervalSince1970(),
            [](const CoolingHistorySample& sample) { return sample.wallTime().timeIntervalSince1970(); });
    }
    return selection;
}

namespace HistorySelectionTexts {

QString timeText(const HistorySelection& selection) {
    return HistoryText::timeWithSeconds(selection.host.wallTime.timeIntervalSince1970());
}

QString temperatureText(const HistorySelection& selection) {
    // Absent when the sample has no present, finite temperature, which becomes the dash.
    const auto hottest = HostHistoryChartData::hottestTemperature(selection.host);
    if (!hottest) {
        return HistoryText::missingValue();
    }
    const QString whole = HistoryText::wholeNumber(*hottest);
    // wholeNumber gives the dash for values beyond the 64-bit range, and the unit is appended only
    // to real digits, so the card never shows "—°C".
    return whole == HistoryText::missingValue() ? whole : whole + QStringLiteral("°C");
}

QString cpuText(const HistorySelection& selection) {
    // No check needed here: percentage already turns an absent or non-finite fraction into the
    // dash.
    return HistoryText::percentage(selection.host.cpuUsage.value());
}

QString fanText(const HistorySelection& selection) {
    QStringList speeds;
    // Fans with no finite speed are skipped and the rest keep their order, so three fans with the
    // middle one missing give two speeds.
    for (const FanReading& fan : selection.host.fans) {
        const auto& rpm = fan.actualRPM.value();
        if (rpm && std::isfinite(*rpm)) {
            speeds.append(HistoryText::wholeNumber(*rpm));
        }
    }
    // The dash alone when no fan has a usable speed, rather than a bare " RPM".
    if (speeds.isEmpty()) {
        return HistoryText::missingValue();
    }
    return speeds.join(QStringLiteral(" · ")) + QStringLiteral(" RPM");
}

QString demandText(const HistorySelection& selection) {
    if (!selection.cooling) {
        return HistoryText::missingValue();
    }
    // The normalized demand is a fraction, so 0.63 shows as "63%" in English.
    return HistoryText::percentage(selection.cooling->normalizedDemand());
}

QString ownershipText(const HistorySelection& selection) {
    if (!selection.cooling) {
        return HistoryText::missingValue();
    }
    switch (selection.cooling->ownership()) {
    case CoolingOwnership::appleSystem:
        return QCoreApplication::translate("HistorySelection", "macOS");
    case CoolingOwnership::application:
        return QCoreApplication::translate("HistorySelection", "App");
    case CoolingOwnership::transition:
        return QCoreApplication::translate("HistorySelection", "Changing");
    case CoolingOwnership::unavailable:
        return QCoreApplication::translate("HistorySelection", "Unavailable");
    }
    // Reached only for an ownership value outside the four cases.
    return HistoryText::missingValue();
}

// Each text function supplies its own dash, so the card always has these six rows even without a
// cooling sample.
std::vector<HistorySelectionReading> readings(const HistorySelection& selection) {
    return {
        {QStringLiteral("Time"), timeText(selection)},
        {QStringLiteral("Temperature"), temperatureText(selection)},
        {QStringLiteral("CPU"), cpuText(selection)},
        {QStringLiteral("Fan speed"), fanText(selection)},
        {QStringLiteral("Demand"), demandText(selection)},
        {QStringLiteral("Control"), ownershipText(selection)},
    };
}

QString clearButtonAccessibleName() {
    return QCoreApplication::translate("HistorySelection", "Clear history selection");
}

} // namespace HistorySelectionTexts
} // namespace orvella
