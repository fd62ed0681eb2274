// The samples nearest to a selected instant, and the six readings the summary card shows for them.
#pragma once

#include <DomainModels/CoolingHistorySample.hpp>
#include <DomainModels/HostSample.hpp>
#include <QtCore/QString>
#include <optional>
#include <vector>

namespace orvella {

struct HistorySelection {
    HostSample host;
    // Nearest to the host sample's wall time, however far; absent without cooling history.
    std::optional<CoolingHistorySample> cooling;

    bool operator==(const HistorySelection&) const = default;

    // None without host samples. Ties go to the sample listed first; a NaN distance never wins.
    static std::optional<HistorySelection> nearest(double selectedTime, const std::vector<HostSample>& hosts,
                                                   const std::vector<CoolingHistorySample>& cooling);
};

// One titled reading of the summary card; titles are shown as written, never translated.
struct HistorySelectionReading {
    QString title;
    QString value;

    bool operator==(const HistorySelectionReading&) const = default;
};

namespace HistorySelectionTexts {

QString timeText(const HistorySelection& selection);
// "72°C" from the hottest finite reading.
QString temperatureText(const HistorySelection& selection);
QString cpuText(const HistorySelection& selection);
// "1235 · 987 RPM".
QString fanText(const HistorySelection& selection);
QString demandText(const HistorySelection& selection);
// "macOS", "App", "Changing" or "Unavailable", localised.
QString ownershipText(const HistorySelection& selection);
// The six readings in display order: Time, Temperature, CPU, Fan speed, Demand, Control.
std::vector<HistorySelectionReading> readings(const HistorySelection& selection);
QString clearButtonAccessibleName();

} // namespace HistorySelectionTexts
} // namespace orvella
