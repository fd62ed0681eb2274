// Why the agent decided as it did, in the cooling screen's words: the hottest reading, the 60-second
// forecast, the requested profile's temperature span, the evaluated demand and one sentence per reason.
#pragma once

#include <DomainModels/CoolingControlState.hpp>
#include <DomainModels/CustomCoolingProfile.hpp>
#include <DomainModels/DashboardSnapshot.hpp>
#include <DomainModels/ThermalForecast.hpp>
#include <Platform/UUID/UUID.hpp>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvella {

class CoolingDecisionExplanation {
public:
    CoolingDecisionExplanation(const DashboardSnapshot& snapshot, const CoolingControlState& state);

    // The largest present and finite temperature reading.
    std::optional<double> currentTemperature() const { return currentTemperature_; }
    // The upper temperature of the first display forecast for 60 s, which may itself be absent.
    std::optional<double> forecastTemperature() const { return forecastTemperature_; }
    // "72–92°C", "Managed by macOS", or the selected custom curve's span.
    const QString& temperatureBand() const { return temperatureBand_; }
    std::optional<double> evaluatedDemand() const { return evaluatedDemand_; }
    // One sentence per known reason code, in the codes' order, each sentence once.
    const QStringList& reasonDescriptions() const { return reasonDescriptions_; }

    // The rows' values as shown: "48°", "80°", "100%", or "—" when absent.
    QString currentTemperatureText() const;
    QString forecastTemperatureText() const;
    QString demandText() const;

    static std::optional<double> forecastTemperature(const std::vector<ThermalForecast>& forecasts);
    static QString temperatureBand(CoolingProfile requested,
                                   const std::vector<CustomCoolingProfile>& profiles,
                                   const std::optional<UUID>& selectedProfileID);
    // "72–92°C": plain whole numbers, an en dash and "°C", never translated.
    static QString bandText(std::int64_t lowerCelsius, std::int64_t upperCelsius);
    // Nothing for a code the app does not explain.
    static std::optional<QString> reasonDescription(std::string_view code);
    static QStringList reasonDescriptions(const std::vector<std::string>& codes);

private:
    std::optional<double> currentTemperature_;
    std::optional<double> forecastTemperature_;
    QString temperatureBand_;
    std::optional<double> evaluatedDemand_;
    QStringList reasonDescriptions_;
};

} // namespace orvella
