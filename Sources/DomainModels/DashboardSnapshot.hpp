// The agent's whole published state at one sampling pass: stored as JSON in its history and served to
// the app as a binary property list.
#pragma once

#include <DomainModels/CapabilitySnapshot.hpp>
#include <DomainModels/CoolingControlState.hpp>
#include <DomainModels/CoolingHistorySample.hpp>
#include <DomainModels/CoolingProfilePreview.hpp>
#include <DomainModels/CustomCoolingProfile.hpp>
#include <DomainModels/HostSample.hpp>
#include <DomainModels/ProcessImpact.hpp>
#include <DomainModels/ThermalEpisode.hpp>
#include <DomainModels/ThermalForecast.hpp>
#include <DomainModels/ThermalNotificationEvent.hpp>
#include <DomainModels/WorkloadSignatureMatch.hpp>
#include <Platform/Coding/Decoder.hpp>
#include <Platform/Coding/Encoder.hpp>
#include <Platform/UUID/UUID.hpp>
#include <RuntimePrimitives/MonotonicInstant.hpp>
#include <cstdint>
#include <optional>
#include <vector>

namespace orvella {

class DashboardSnapshot {
public:
    // Built by name: DashboardSnapshot{DashboardSnapshot::Fields{.revision = 1, ...}}. The revision,
    // capability, host and generatedAt must be given; absent values and empty lists may be left out.
    struct Fields {
        std::uint64_t revision;
        CapabilitySnapshot capability;
        HostSample host;
        std::vector<ProcessImpact> processImpacts = {};
        std::optional<ThermalEpisode> episode = std::nullopt;
        std::vector<ThermalForecast> forecasts = {};
        std::vector<WorkloadSignatureMatch> signatureMatches = {};
        std::vector<CoolingProfilePreview> coolingPreviews = {};
        std::vector<CustomCoolingProfile> customCoolingProfiles = {};
        std::optional<UUID> selectedCustomProfileID = std::nullopt;
        std::vector<ThermalNotificationEvent> notificationEvents = {};
        std::optional<CoolingControlState> controlState = std::nullopt;
        std::vector<HostSample> history = {};
        std::vector<CoolingHistorySample> coolingHistory = {};
        MonotonicInstant generatedAt;
    };

    // Stores every field unchanged: no sorting, trimming or cross-checks between fields.
    explicit DashboardSnapshot(Fields fields);

    std::uint64_t revision() const { return revision_; }
    const CapabilitySnapshot& capability() const { return capability_; }
    const HostSample& host() const { return host_; }
    const std::vector<ProcessImpact>& processImpacts() const { return processImpacts_; }
    const std::optional<ThermalEpisode>& episode() const { return episode_; }
    const std::vector<ThermalForecast>& forecasts() const { return forecasts_; }
    const std::vector<WorkloadSignatureMatch>& signatureMatches() const { return signatureMatches_; }
    const std::vector<CoolingProfilePreview>& coolingPreviews() const { return coolingPreviews_; }
    const std::vector<CustomCoolingProfile>& customCoolingProfiles() const { return customCoolingProfiles_; }
    const std::optional<UUID>& selectedCustomProfileID() const { return selectedCustomProfileID_; }
    const std::vector<ThermalNotificationEvent>& notificationEvents() const { return notificationEvents_; }
    const std::optional<CoolingControlState>& controlState() const { return controlState_; }
    const std::vector<HostSample>& history() const { return history_; }
    const std::vector<CoolingHistorySample>& coolingHistory() const { return coolingHistory_; }
    MonotonicInstant generatedAt() const { return generatedAt_; }

    friend bool operator==(const DashboardSnapshot&, const DashboardSnapshot&) = default;

private:
    std::uint64_t revision_;
    CapabilitySnapshot capability_;
    HostSample host_;
    std::vector<ProcessImpact> processImpacts_;
    std::optional<ThermalEpisode> episode_;
    std::vector<ThermalForecast> forecasts_;
    std::vector<WorkloadSignatureMatch> signatureMatches_;
    std::vector<CoolingProfilePreview> coolingPreviews_;
    std::vector<CustomCoolingProfile> customCoolingProfiles_;
    std::optional<UUID> selectedCustomProfileID_;
    std::vector<ThermalNotificationEvent> notificationEvents_;
    std::optional<CoolingControlState> controlState_;
    std::vector<HostSample> history_;
    std::vector<CoolingHistorySample> coolingHistory_;
    MonotonicInstant generatedAt_;
};

// Writes all fifteen keys except an absent episode, selection or control state. Reading is tolerant:
// seven keys are required, the three optional values and five lists may be missing.
void encodeValue(CodingValue& out, const DashboardSnapshot& snapshot);
DashboardSnapshot decodeValue(const Decoder& in, As<DashboardSnapshot>);

} // namespace orvella
