// Construction, tolerant decoding and history rows of dashboard snapshots.
#include <DomainModels/DashboardSnapshot.hpp>
#include <DomainModels/HistoricalTelemetrySample.hpp>
#include <utility>

namespace orvella {

// Copies or moves each member out of Fields in declaration order and changes nothing, so any
// caller-given combination is kept, such as a selectedCustomProfileID that names no profile in
// customCoolingProfiles.
DashboardSnapshot::DashboardSnapshot(Fields fields)
    : revision_(fields.revision), capability_(std::move(fields.capability)), host_(std::move(fields.host)),
      processImpacts_(std::move(fields.processImpacts)), episode_(std::move(fields.episode)),
      forecasts_(std::move(fields.forecasts)), signatureMatches_(std::move(fields.signatureMatches)),
      coolingPreviews_(std::move(fields.coolingPreviews)),
      customCoolingProfiles_(std::move(fields.customCoolingProfiles)),
      selectedCustomProfileID_(fields.selectedCustomProfileID),
      notificationEvents_(std::move(fields.notificationEvents)),
      controlState_(std::move(fields.controlState)), history_(std::move(fields.history)),
      coolingHistory_(std::move(fields.coolingHistory)), generatedAt_(fields.generatedAt) {}

// Keys follow the order of Fields. Only episode, selectedCustomProfileID and controlState use
// encodeIfPresent. All eight lists are written even when empty, so a snapshot written here never
// depends on the decoder's defaults for missing lists.
void encodeValue(CodingValue& out, const DashboardSnapshot& snapshot) {
    KeyedEncoder encoder(out);
    encoder.encode("revision", snapshot.revision());
    encoder.encode("capability", snapshot.capability());
    encoder.encode("host", snapshot.host());
    encoder.encode("processImpacts", snapshot.processImpacts());
    encoder.encodeIfPresent("episode", snapshot.episode());
    encoder.encode("forecasts", snapshot.forecasts());
    encoder.encode("signatureMatches", snapshot.signatureMatches());
    encoder.encode("coolingPreviews", snapshot.coolingPreviews());
    encoder.encode("customCoolingProfiles", snapshot.customCoolingProfiles());
    encoder.encodeIfPresent("selectedCustomProfileID", snapshot.selectedCustomProfileID());
    encoder.encode("notificationEvents", snapshot.notificationEvents());
    encoder.encodeIfPresent("controlState", snapshot.controlState());
    encoder.encode("history", snapshot.history());
    encoder.encode("coolingHistory", snapshot.coolingHistory());
    encoder.encode("generatedAt", snapshot.generatedAt());
}

// The seven plain decode calls are revision, capability, host, processImpacts, forecasts, history
// and generatedAt. The five decodeOr lists fall back to an empty vector: a document with no
// coolingHistory key decodes with an empty cooling history. The three decodeIfPresent values
// become nullopt when their key is missing.
DashboardSnapshot decodeValue(const Decoder& in, As<DashboardSnapshot>) {
    const KeyedDecoder decoder(in);
    // Designated initializers are evaluated in order, so the keys are read in the order they are written.
    return DashboardSnapshot{DashboardSnapshot::Fields{
        .revision = decoder.decode<std::uint64_t>("revision"),
        .capability = decoder.decode<CapabilitySnapshot>("capability"),
        .host = decoder.decode<HostSample>("host"),
        .processImpacts = decoder.decode<std::vector<ProcessImpact>>("processImpacts"),
        .episode = decoder.decodeIfPresent<ThermalEpisode>("episode"),
        .forecasts = decoder.decode<std::vector<ThermalForecast>>("forecasts"),
        .signatureMatches = decoder.decodeOr<std::vector<WorkloadSignatureMatch>>("signatureMatches", {}),
        .coolingPreviews = decoder.decodeOr<std::vector<CoolingProfilePreview>>("coolingPreviews", {}),
        .customCoolingProfiles =
            decoder.decodeOr<std::vector<CustomCoolingProfile>>("customCoolingProfiles", {}),
        .selectedCustomProfileID = decoder.decodeIfPresent<UUID>("selectedCustomProfileID"),
        .notificationEvents =
            decoder.decodeOr<std::vector<ThermalNotificationEvent>>("notificationEvents", {}),
        .controlState = decoder.decodeIfPresent<CoolingControlState>("controlState"),
        .history = decoder.decode<std::vector<HostSample>>("history"),
        .coolingHistory = decoder.decodeOr<std::vector<CoolingHistorySample>>("coolingHistory", {}),
        .generatedAt = decoder.decode<MonotonicInstant>("generatedAt"),
    }};
}

// Both halves start from snapshot.host(). The cooling half is built from that host sample and the
// optional controlState, which is passed on as it is, including when it is empty.
HistoricalTelemetrySample::HistoricalTelemetrySample(const DashboardSnapshot& snapshot)
    : host_(snapshot.host()), cooling_(snapshot.host(), snapshot.controlState()) {}

} // namespace orvella
