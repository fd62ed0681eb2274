// Keeps every number the agent publishes finite. JSON has no NaN or infinity, so a single one would make a
// whole snapshot unstorable, and the app would be handed numbers it cannot show. A measurement's value
// that is not finite becomes no value (quality unavailable), an optional number becomes absent, any
// other number 0; finite values are never touched. The first repair of each kind of field is logged as a
// warning, the later ones are not.
#pragma once

#include <DomainModels/HostSample.hpp>
#include <DomainModels/ProcessImpact.hpp>
#include <DomainModels/ThermalEpisode.hpp>
#include <DomainModels/ThermalForecast.hpp>
#include <RuntimePrimitives/RawValueTable.hpp>
#include <ThermalLogging/API/EventLogging.hpp>
#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace orvella {

class FiniteValueGuard {
public:
    // The kinds of field the guard repairs, as the log names them.
    enum class Field : std::uint8_t {
        cpuUsage,
        loadAverage,
        temperature,
        fanSpeed,
        wallTime,
        impactScore,
        episodePeak,
        forecast,
    };

    explicit FiniteValueGuard(std::shared_ptr<EventLogging> logger);

    static constexpr EnumCaseTable<Field, std::string_view, 8> fieldCases{{
        {Field::cpuUsage, "cpu_usage"},
        {Field::loadAverage, "load_average"},
        {Field::temperature, "temperature"},
        {Field::fanSpeed, "fan_speed"},
        {Field::wallTime, "wall_time"},
        {Field::impactScore, "impact_score"},
        {Field::episodePeak, "episode_peak"},
        {Field::forecast, "forecast"},
    }};
    static_assert(listsEveryCaseOnce(fieldCases));

    void repair(HostSample& host);
    void repair(std::vector<ProcessImpact>& impacts);
    void repair(std::optional<ThermalEpisode>& episode);
    void repair(std::vector<ThermalForecast>& forecasts);

    // Whether a field of this kind was ever repaired.
    bool hasRepaired(Field field) const { return reported_[static_cast<std::size_t>(field)]; }

private:
    void note(Field field);

    std::shared_ptr<EventLogging> logger_;
    std::array<bool, fieldCases.size()> reported_{};
};

} // namespace orvella
