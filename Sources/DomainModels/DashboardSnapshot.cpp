// Construction, tolerant decoding and history rows of dashboard snapshots.
#include <DomainModels/DashboardSnapshot.hpp>
#include <DomainModels/HistoricalTelemetrySample.hpp>
#include <utility>

namespace orvella {

DashboardSnapshot::DashboardSnapshot(
    std::uint64_t revision, CapabilitySnapshot capability, HostSample host,
    std::vector<ProcessImpact> processImpacts, std::optional<ThermalEpisode> episode,
    std::vector<ThermalForecast> forecasts, std::vector<WorkloadSignatureMatch> signatureMatches,
    std::vector<CoolingProfilePreview> coolingPreviews,
    std::vector<CustomCoolingProfile> customCoolingProfiles, std::optional<UUID> selectedCustomProfileID,
    std::vector<ThermalNotificationEvent> notificationEvents, std::optional<CoolingControlState> controlState,
    std::vector<HostSample> history, std::vector<CoolingHistorySample> coolingHistory,
    MonotonicInstant generatedAt)
    : revision_(revision), capability_(std::move(capability)), host_(std::move(host)),
      processImpacts_(std::move(processImpacts)), episode_(std::move(episode)),
      forecasts_(std::move(forecasts)), signatureMatches_(std::move(signatureMatches)),
      coolingPreviews_(std::move(coolingPreviews)), customCoolingProfiles_(std::move(customCoolingProfiles)),
      selectedCustomProfileID_(selectedCustomProfileID), notificationEvents_(std::move(notificationEvents)),
      controlState_(std::move(controlState)), history_(std::move(history)),
      coolingHistory_(std::move(coolingHistory)), generatedAt_(generatedAt) {}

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

DashboardSnapshot decodeValue(const Decoder& in, As<DashboardSnapshot>) {
    const KeyedDecoder decoder(in);
    const auto revision = decoder.decode<std::uint64_t>("revision");
    auto capability = decoder.decode<CapabilitySnapshot>("capability");
    auto host = decoder.decode<HostSample>("host");
    auto processImpacts = decoder.decode<std::vector<ProcessImpact>>("processImpacts");
    auto episode = decoder.decodeIfPresent<ThermalEpisode>("episode");
    auto forecasts = decoder.decode<std::vector<ThermalForecast>>("forecasts");
    auto signatureMatches = decoder.decodeOr<std::vector<WorkloadSignatureMatch>>("signatureMatches", {});
    auto coolingPreviews = decoder.decodeOr<std::vector<CoolingProfilePreview>>("coolingPreviews", {});
    auto customProfiles = decoder.decodeOr<std::vector<CustomCoolingProfile>>("customCoolingProfiles", {});
    const auto selectedID = decoder.decodeIfPresent<UUID>("selectedCustomProfileID");
    auto notificationEvents =
        decoder.decodeOr<std::vector<ThermalNotificationEvent>>("notificationEvents", {});
    auto controlState = decoder.decodeIfPresent<CoolingControlState>("controlState");
    auto history = decoder.decode<std::vector<HostSample>>("history");
    auto coolingHistory = decoder.decodeOr<std::vector<CoolingHistorySample>>("coolingHistory", {});
    const auto generatedAt = decoder.decode<MonotonicInstant>("generatedAt");
    return DashboardSnapshot(revision, std::move(capability), std::move(host), std::move(processImpacts),
                             std::move(episode), std::move(forecasts), std::move(signatureMatches),
                             std::move(coolingPreviews), std::move(customProfiles), selectedID,
                             std::move(notificationEvents), std::move(controlState), std::move(history),
                             std::move(coolingHistory), generatedAt);
}

HistoricalTelemetrySample::HistoricalTelemetrySample(const DashboardSnapshot& snapshot)
    : host_(snapshot.host()), cooling_(snapshot.host(), snapshot.controlState()) {}

} // namespace orvella
