// The agent's central object: it owns the analytics engines, the cooling-intent coordinator, the
// in-memory histories and the latest dashboard snapshot. Once started it runs one sampling pass, then
// waits 2 s on the clock that counts suspension, and again: each pass reads the machine, runs the
// analytics, decides the capability and the control plan, publishes a snapshot and stores it. It answers
// the app's requests (dashboard, health, history deletion, cooling intents) and the lifecycle's events.
//
// Its state lives on a strand and its operations are coroutines on that strand. Between two suspensions
// an operation runs alone; while one waits (for the collectors, the control lifecycle or the store)
// others run, so a pass reads the revision and the clock again after each wait. Always held by a
// shared_ptr: an operation keeps the runtime alive until it ends.
#pragma once

#include <AgentRuntime/AgentCoolingPreviews.hpp>
#include <AgentRuntime/AgentLifecycleInterfaces.hpp>
#include <AgentRuntime/AgentRegulatedControlPlan.hpp>
#include <AgentRuntime/AgentRuntimeEnvironment.hpp>
#include <AgentRuntime/FiniteValueGuard.hpp>
#include <AgentRuntime/SamplingSleeper.hpp>
#include <AgentRuntime/SystemMetricsProviding.hpp>
#include <AgentServices/AgentControlLifecycleCoordinator.hpp>
#include <AgentServices/AgentControlProjection.hpp>
#include <AgentServices/CoolingIntentCoordinator.hpp>
#include <AgentServices/CoolingPreferencePersisting.hpp>
#include <AppAgentContracts/AgentHealth.hpp>
#include <AppAgentContracts/CoolingIntentResult.hpp>
#include <DomainModels/CoolingHistorySample.hpp>
#include <DomainModels/CoolingIntent.hpp>
#include <DomainModels/DashboardSnapshot.hpp>
#include <Platform/UUID/UUID.hpp>
#include <RuntimePrimitives/MonotonicClock.hpp>
#include <RuntimePrimitives/WallClock.hpp>
#include <SystemMetrics/FanTopologyObservation.hpp>
#include <TelemetryStore/TelemetryStore.hpp>
#include <ThermalCore/AdaptiveThermalForecaster.hpp>
#include <ThermalCore/AdaptiveThermalModelPersisting.hpp>
#include <ThermalCore/ApplicationImpactAggregator.hpp>
#include <ThermalCore/CoolingComfortController.hpp>
#include <ThermalCore/CoolingDemandArbiter.hpp>
#include <ThermalCore/EpisodeDetector.hpp>
#include <ThermalCore/EpisodeNotificationEngine.hpp>
#include <ThermalCore/HeatDebt.hpp>
#include <ThermalCore/PolicySimulator.hpp>
#include <ThermalCore/ProcessImpactEngine.hpp>
#include <ThermalCore/ThermalForecaster.hpp>
#include <ThermalLogging/API/EventLogging.hpp>
#include <WorkloadSignatures/WorkloadSignatureEngine.hpp>
#include <WorkloadSignatures/WorkloadSignaturePersisting.hpp>
#include <array>
#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <asio/steady_timer.hpp>
#include <asio/strand.hpp>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace orvella {

// The processors the operating system counts (at least 1).
std::int64_t systemProcessorCount();

// Deleting the history found a history file at the store's path that no store had open (one of a newer
// version, locked or unreadable, say): the file was left as it is.
class HistoryFileNotOpenedError : public std::runtime_error {
public:
    explicit HistoryFileNotOpenedError(std::filesystem::path path)
        : std::runtime_error("The history file could not be opened, so it was not deleted"),
          path_(std::move(path)) {}

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Everything the runtime works with, handed over once.
struct AgentRuntimeDependencies {
    std::shared_ptr<SystemMetricsProviding> metrics;
    AgentRuntimeEnvironment environment;
    std::shared_ptr<const MonotonicClock> clock;
    // None when the history database could not be opened: snapshots are then kept in memory only.
    std::shared_ptr<TelemetryStore> store;
    // Where the history database lies, for when there is no store (empty when not even that is known):
    // deleting the history still removes the files set aside beside it. A store's own path comes first.
    std::filesystem::path storePath = {};
    // Whether a damaged history file was set aside already at this start: one is set aside at most once a
    // start.
    bool storeFileSetAside = false;
    std::shared_ptr<CoolingPreferencePersisting> preferenceStore;
    std::shared_ptr<AgentControlLifecycleCoordinator> controlLifecycle;
    std::shared_ptr<WorkloadSignaturePersisting> signatureStore;
    std::shared_ptr<AdaptiveThermalModelPersisting> adaptiveModelStore;
    std::shared_ptr<EventLogging> logger;
    // Where the store's calls run: they block on the disk, and the strand's thread serves everything else.
    asio::any_io_executor blockingExecutor;
    // The wait between passes; none: a CLOCK_BOOTTIME timer on the runtime's strand, so that a pass due
    // while the machine slept runs as soon as it wakes.
    std::shared_ptr<SamplingSleeper> sleeper = nullptr;
    // The date a prune keeps rows from, and a full history request samples held in memory.
    std::shared_ptr<const WallClock> wallClock = SystemWallClock::shared();
    // The impact engine's share of one processor.
    std::int64_t processorCount = systemProcessorCount();
    // Names each thermal episode as it opens.
    std::function<UUID()> episodeIDs = &UUID::random;
};

class AgentRuntime : public AgentLifecycleRuntime, public std::enable_shared_from_this<AgentRuntime> {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    static constexpr std::size_t maximumHistory = 600;
    static constexpr std::size_t maximumNotificationEvents = 20;
    // A pass whose stored snapshot reaches a multiple of this revision prunes the store.
    static constexpr std::uint64_t revisionsPerPrune = 300;
    static constexpr Duration samplingInterval = Duration::seconds(2);
    static constexpr std::array<std::int64_t, 3> forecastHorizons{30, 60, 90};

    // The SHA-256 of the certified-cell registry's text, as 64 lower-case hexadecimal digits.
    static std::string emptyRegistryDigest();

    // Builds the engines with the agent's settings and loads the stored workload memory, adaptive model
    // and cooling preference. Nothing runs until start(). Throws std::invalid_argument for a missing
    // collaborator (only the store may be missing), or a store or its path without a blocking executor.
    static std::shared_ptr<AgentRuntime> make(asio::any_io_executor executor,
                                              AgentRuntimeDependencies dependencies);
    AgentRuntime(Passkey, asio::any_io_executor executor, AgentRuntimeDependencies dependencies);
    // Ends the sampling task.
    ~AgentRuntime() override;
    AgentRuntime(const AgentRuntime&) = delete;
    AgentRuntime& operator=(const AgentRuntime&) = delete;

    // Starts the sampling task unless one exists ("agent.monitoring_start").
    asio::awaitable<void> start();
    asio::awaitable<void> startForLifecycle() override;
    // Sleep and wake notifications work: the certified cell may be controllable.
    asio::awaitable<void> powerEventMonitoringStarted() override;
    // They cannot be installed: fan control is withheld for the life of the process, and the fans are
    // given back as before a sleep.
    asio::awaitable<void> powerEventMonitoringUnavailable() override;
    // The fans are given back before the machine sleeps ("agent.sleep_prepare").
    asio::awaitable<void> prepareForSleep() override;
    // The helper session may not have survived the sleep: control is reconciled afresh
    // ("agent.wake_reconcile").
    asio::awaitable<void> didWake() override;
    // Ends sampling (a pass in progress still finishes), saves the adaptive model and gives the fans back.
    // The runtime keeps answering afterwards.
    asio::awaitable<void> shutdown() override;
    // One sampling pass.
    asio::awaitable<void> sample();

    // The latest snapshot with the current custom profiles and up to historyLimit (0...600) of the
    // newest history samples held in memory; a limit of 600 or more takes 600 evenly spread over the whole
    // stored history instead, when the store has at least as many rows as memory holds samples within the
    // store's retention (by the wall clock it is pruned by), and else those samples only. Runs a pass first
    // when none has published yet; none only when that pass could not publish either.
    asio::awaitable<std::optional<DashboardSnapshot>> dashboard(std::int64_t historyLimit);
    // "starting" before the first snapshot, "healthy" after it, with the current revision.
    asio::awaitable<AgentHealth> health();
    // Empties the in-memory histories, then the store, and removes the files set aside beside it, with
    // no store too; throws the store's error ("agent.history_deleted" only once all are gone). Without a
    // store, a history file at its path is left as it is and HistoryFileNotOpenedError thrown. Waits for
    // a replacement of the store in progress, so that the file it sets aside is found and removed.
    asio::awaitable<void> deleteHistory();
    // Judges the intent against the latest snapshot (a pass runs first when there is none) and, when it is
    // accepted, saves the preference, reconciles fan control and publishes the new control state. A replay
    // of an accepted intent changes nothing of the preference and publishes nothing: it reconciles
    // control and answers the stored result with the control state now in force. None only when no
    // snapshot could be published.
    asio::awaitable<std::optional<CoolingIntentResult>>
    submitCoolingIntent(UUID intentID, std::uint64_t expectedRevision, CoolingIntent intent);

    // A copy of the runtime's published state, for its services and their tests.
    struct State {
        std::uint64_t revision = 0;
        std::shared_ptr<const DashboardSnapshot> latest;
        std::vector<HostSample> history;
        std::vector<CoolingHistorySample> coolingHistory;
        std::vector<ThermalNotificationEvent> notificationEvents;
        bool sampling = false;
        bool powerEventMonitoringAvailable = false;
    };
    asio::awaitable<State> state();
    // The last published snapshot alone; none before the first pass.
    asio::awaitable<std::shared_ptr<const DashboardSnapshot>> latestSnapshot();

    // An accepted Cool Now start is reconciled again, at most twice more, while control has not been
    // taken yet and nothing failed.
    static bool shouldRetryAcceptedIntent(const CoolingIntent& intent, const CoolingControlState& state,
                                          int attempt);

    // The code an intent is logged under ("select_profile", ...).
    static std::string_view intentCode(const CoolingIntent& intent);

private:
    using KeepAlive = std::shared_ptr<AgentRuntime>;

    // The custom profiles as they would be if an intent were accepted.
    struct ProposedCustomContext {
        std::unordered_map<UUID, CustomCoolingProfile> profiles;
        std::optional<UUID> selectedProfileID;
        // What an intent may name: the current identifiers, plus a profile the intent adds.
        std::unordered_set<UUID> validProfileIDs;

        const CustomCoolingProfile* selectedProfile() const;
    };

    // Cancelled from the strand (shutdown) or from the destructor.
    struct SamplingTask {
        std::atomic<bool> cancelled{false};
    };

    static asio::awaitable<void> samplingLoop(std::weak_ptr<AgentRuntime> runtime,
                                              std::shared_ptr<SamplingTask> task,
                                              std::shared_ptr<SamplingSleeper> sleeper);

    asio::awaitable<void> startOnStrand(KeepAlive self);
    asio::awaitable<void> powerEventMonitoringStartedOnStrand(KeepAlive self);
    asio::awaitable<void> powerEventMonitoringUnavailableOnStrand(KeepAlive self);
    asio::awaitable<void> prepareForSleepOnStrand(KeepAlive self);
    asio::awaitable<void> didWakeOnStrand(KeepAlive self);
    asio::awaitable<void> shutdownOnStrand(KeepAlive self);
    asio::awaitable<void> sampleOnStrand(KeepAlive self);
    asio::awaitable<State> stateOnStrand(KeepAlive self);
    asio::awaitable<std::shared_ptr<const DashboardSnapshot>> latestSnapshotOnStrand(KeepAlive self);
    asio::awaitable<std::optional<DashboardSnapshot>> dashboardOnStrand(KeepAlive self,
                                                                        std::int64_t historyLimit);
    asio::awaitable<AgentHealth> healthOnStrand(KeepAlive self);
    asio::awaitable<void> deleteHistoryOnStrand(KeepAlive self);
    asio::awaitable<std::optional<CoolingIntentResult>>
    submitCoolingIntentOnStrand(KeepAlive self, UUID intentID, std::uint64_t expectedRevision,
                                CoolingIntent intent);

    // A pass for a request that found no snapshot; a pass that throws is logged, and the request then
    // finds none.
    asio::awaitable<void> sampleOnDemand();
    ProposedCustomContext proposedCustomContext(const CoolingIntent& intent) const;
    // The inputs of the previews an intent is judged with: those of the snapshot's pass, with the heat
    // debt as it is now.
    CoolingPreviewInputs intentPreviewInputs(const DashboardSnapshot& base) const;
    void savePreference();
    // After an accepted intent: the revision moves past both its own and the intent's, and the newest
    // snapshot is published again with the new profiles, selection and control state.
    void publishAcceptedIntent(std::uint64_t intentRevision, std::uint64_t passesAtBase,
                               std::vector<CoolingProfilePreview> intentPreviews, CoolingControlState state);
    void logCoolingIntent(const CoolingIntent& intent, const CoolingIntentResult& result);

    // The capability of the machine for this pass.
    CapabilitySnapshot capability(const HostSample& host, const FanTopologyObservation& fanTopology) const;
    // The requested state, the plan carried out by the control lifecycle, and the state after it. Reads
    // the revision and the clock again after the lifecycle's replies.
    asio::awaitable<CoolingControlState> evaluateControl(CapabilitySnapshot capability,
                                                         std::vector<CoolingProfilePreview> previews,
                                                         std::optional<double> temperature,
                                                         ProductThermalState thermalState);
    AgentRegulatedControlPlan regulatedControlPlan(const CapabilitySnapshot& capability,
                                                   const CoolingControlState& requestedState,
                                                   std::optional<double> temperature,
                                                   ProductThermalState thermalState);
    double deterministicDemand(CoolingProfile profile, std::optional<double> temperature) const;
    // Raises the revision and re-evaluates the published control state without a new sample; nothing
    // when no snapshot was published yet.
    void refreshControlState(const AgentControlProjection& projection);
    CoolingControlInputs controlInputs(const CapabilitySnapshot& capability,
                                       std::vector<CoolingProfilePreview> previews,
                                       const AgentControlProjection& projection) const;

    // Ends the sampling task: a pass in progress still finishes, and no other starts.
    void cancelSampling();
    // Heat debt over the time since the newest held sample, as a share of its maximum.
    double updateHeatDebt(std::optional<double> temperature, MonotonicInstant timestamp);
    void trimNotifications();
    void saveAdaptiveModelIfDue(std::int64_t observationsBefore);
    const CustomCoolingProfile* selectedCustomProfile() const;
    // The custom profiles by name, in the locale's standard order.
    std::vector<CustomCoolingProfile> sortedCustomProfiles() const;
    // Appends the snapshot to the store, and prunes the store on every revisionsPerPrune-th revision.
    // Neither failure stops sampling, and the next pass tries again; a file found damaged is set aside.
    // One kept in use instead is pruned row by row (TelemetryStore::pruneRowByRow), so that it stays
    // bounded; one about to be set aside is left as it was found.
    asio::awaitable<void> persist(std::shared_ptr<const DashboardSnapshot> snapshot);
    // The damaged store's file is set aside, as at start-up, and a fresh store takes its place
    // ("agent.telemetry_store_set_aside"; "agent.telemetry_store_set_aside_failed" with the error's type
    // when the file cannot be moved, "agent.telemetry_store_other_file_left_aside" with its name when
    // another file that took its place moved instead and could not go back, and
    // "agent.telemetry_store_open_failed" when no fresh store opens, which leaves the runtime without one). Once a start: a damage found after that is only logged,
    // once ("agent.telemetry_store_damaged"). Not while the history is being deleted, which makes the file
    // whole or fails and leaves the damage for a later pass. A store whose file it cannot tell
    // (TelemetryStore::openedFile) is opened again instead, once a start, without moving anything and
    // without using up the set-aside ("agent.telemetry_store_reopened" with the error): the path may name
    // another agent's fresh file by now, and the store opened again knows its file. Returns whether the
    // damaged store stays in use, its file in place.
    asio::awaitable<bool> replaceDamagedStore(std::shared_ptr<TelemetryStore> damaged,
                                              TelemetryStoreError error);
    // The part of replaceDamagedStore that waits on the store's files.
    asio::awaitable<bool> moveOrReopenDamagedStore(std::shared_ptr<TelemetryStore> damaged,
                                                   const TelemetryStoreError& error);
    // The store at the damaged one's path, opened afresh; none after "agent.telemetry_store_open_failed".
    asio::awaitable<std::shared_ptr<TelemetryStore>> reopenStore(const TelemetryStore& damaged);

    asio::strand<asio::any_io_executor> strand_;

    // The collaborators, as given.
    const std::shared_ptr<SystemMetricsProviding> metrics_;
    const AgentRuntimeEnvironment environment_;
    const std::shared_ptr<const MonotonicClock> clock_;
    const std::shared_ptr<CoolingPreferencePersisting> preferenceStore_;
    const std::shared_ptr<AgentControlLifecycleCoordinator> controlLifecycle_;
    const std::shared_ptr<EventLogging> logger_;
    const std::shared_ptr<WorkloadSignaturePersisting> signatureStore_;
    const std::shared_ptr<AdaptiveThermalModelPersisting> adaptiveModelStore_;
    const asio::any_io_executor blockingExecutor_;
    const std::shared_ptr<SamplingSleeper> sleeper_;
    const std::shared_ptr<const WallClock> wallClock_;
    const std::filesystem::path storePath_;

    // Everything below is touched only on strand_.
    // Replaced when its file is set aside: every use takes its own reference on the strand first, so that
    // a call still running on the old store keeps it alive.
    std::shared_ptr<TelemetryStore> store_;
    bool storeFileSetAside_;
    bool reopenedUnknownStoreFile_ = false;
    bool reportedStoreDamage_ = false;
    // Present while a replacement of the store runs; cancelled when it ends, which wakes the deletions
    // of the history that wait for it.
    std::shared_ptr<asio::steady_timer> storeReplacement_;
    // The deletions of the history in progress.
    int historyDeletions_ = 0;
    ProcessImpactEngine impactEngine_;
    ApplicationImpactAggregator impactAggregator_;
    EpisodeDetector episodeDetector_;
    WorkloadSignatureEngine signatureEngine_;
    ThermalForecaster forecaster_;
    AdaptiveThermalForecaster adaptiveForecaster_;
    HeatDebt heatDebt_;
    PolicySimulator policySimulator_;
    CoolingDemandArbiter demandArbiter_;
    CoolingComfortController comfortController_;
    EpisodeNotificationEngine notificationEngine_;
    // Loaded before the coordinator, which starts from the selection.
    std::unordered_map<UUID, CustomCoolingProfile> customProfiles_;
    std::optional<UUID> selectedCustomProfileID_;
    CoolingIntentCoordinator coolingCoordinator_;
    std::vector<ThermalNotificationEvent> notificationEvents_;
    std::vector<HostSample> history_;
    std::vector<CoolingHistorySample> coolingHistory_;
    std::shared_ptr<const DashboardSnapshot> latest_;
    // Snapshots published by passes, so that an intent can tell whether a pass published while it waited.
    std::uint64_t publishedPasses_ = 0;
    std::uint64_t revision_ = 0;
    std::shared_ptr<SamplingTask> samplingTask_;
    bool powerEventMonitoringAvailable_ = false;
    const std::string registryDigest_;
    FiniteValueGuard finiteValues_;
    bool reportedCovarianceReset_ = false;
};

} // namespace orvella
