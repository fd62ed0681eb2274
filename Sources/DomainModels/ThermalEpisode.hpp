// One period of thermal stress as the episode detector sees it.
#pragma once

#include <Platform/Coding/CodingValue.hpp>
#include <Platform/UUID/UUID.hpp>
#include <RuntimePrimitives/MonotonicInstant.hpp>
#include <RuntimePrimitives/RawValueTable.hpp>
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace orvella {

enum class EpisodePhase { normal, warming, warning, critical, recovering };

inline constexpr EnumCaseTable<EpisodePhase, std::string_view, 5> episodePhaseCases{{
    {EpisodePhase::normal, "normal"},
    {EpisodePhase::warming, "warming"},
    {EpisodePhase::warning, "warning"},
    {EpisodePhase::critical, "critical"},
    {EpisodePhase::recovering, "recovering"},
}};
static_assert(listsEveryCaseOnce(episodePhaseCases));
inline constexpr std::array<EpisodePhase, 5> allEpisodePhases = allCasesIn(episodePhaseCases);

std::string_view rawValue(EpisodePhase phase);
std::optional<EpisodePhase> episodePhaseFromRawValue(std::string_view raw);

// The detector decides every value; the record relates no field to another and bounds no text.
struct ThermalEpisode {
    // The same across all updates of one period of stress.
    UUID id;
    EpisodePhase phase = EpisodePhase::normal;
    MonotonicInstant startedAt{0};
    MonotonicInstant updatedAt{0};
    // Absent while no temperature was available.
    std::optional<double> peakTemperatureCelsius;
    std::string reasonCode;

    bool operator==(const ThermalEpisode& other) const;
};

class Decoder;

void encodeValue(CodingValue& out, EpisodePhase phase);
EpisodePhase decodeValue(const Decoder& in, As<EpisodePhase>);
void encodeValue(CodingValue& out, const ThermalEpisode& episode);
ThermalEpisode decodeValue(const Decoder& in, As<ThermalEpisode>);

} // namespace orvella
