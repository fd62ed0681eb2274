/*
 * Gives EpisodePhase its string form through episodePhaseCases, and codes ThermalEpisode as a
 * keyed record that nests the phase as that string. Equality is exact for every field except
 * reasonCode, which compares through text::canonicallyEqual.
 */
#include <DomainModels/ThermalEpisode.hpp>
#include <Platform/Coding/Decoder.hpp>
#include <Platform/Coding/Encoder.hpp>
#include <Platform/Text/Text.hpp>
#include <RuntimePrimitives/RawValueTable.hpp>

namespace orvella {

std::string_view rawValue(EpisodePhase phase) {
    return rawValueIn(episodePhaseCases, phase);
}

std::optional<EpisodePhase> episodePhaseFromRawValue(std::string_view raw) {
    return caseWithRawValue(episodePhaseCases, raw);
}

// peakTemperatureCelsius compares as std::optional, so two absent peaks are equal and an absent
// peak never equals a present one.
bool ThermalEpisode::operator==(const ThermalEpisode& other) const {
    return id == other.id && phase == other.phase && startedAt == other.startedAt &&
           updatedAt == other.updatedAt && peakTemperatureCelsius == other.peakTemperatureCelsius &&
           text::canonicallyEqual(reasonCode, other.reasonCode);
}

void encodeValue(CodingValue& out, EpisodePhase phase) {
    encodeValue(out, rawValue(phase));
}

EpisodePhase decodeValue(const Decoder& in, As<EpisodePhase>) {
    return decodeStringRawValue<EpisodePhase>(in, "EpisodePhase", episodePhaseFromRawValue);
}

void encodeValue(CodingValue& out, const ThermalEpisode& episode) {
    KeyedEncoder object(out);
    object.encode("id", episode.id);
    object.encode("phase", episode.phase);
    object.encode("startedAt", episode.startedAt);
    object.encode("updatedAt", episode.updatedAt);
    // The peak is the only optional key. decodeValue reads it with decodeIfPresent, and every
    // other key is required on both sides.
    object.encodeIfPresent("peakTemperatureCelsius", episode.peakTemperatureCelsius);
    object.encode("reasonCode", episode.reasonCode);
}

// Braced initialisation evaluates left to right, so keys are read in the order encodeValue writes
// them. The phase goes through the EpisodePhase decodeValue above.
ThermalEpisode decodeValue(const Decoder& in, As<ThermalEpisode>) {
    const KeyedDecoder object(in);
    return ThermalEpisode{
        .id = object.decode<UUID>("id"),
        .phase = object.decode<EpisodePhase>("phase"),
        .startedAt = object.decode<MonotonicInstant>("startedAt"),
        .updatedAt = object.decode<MonotonicInstant>("updatedAt"),
        .peakTemperatureCelsius = object.decodeIfPresent<double>("peakTemperatureCelsius"),
        .reasonCode = object.decode<std::string>("reasonCode"),
    };
}

} // namespace orvella
