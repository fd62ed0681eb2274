// The runtime's state, the sampling task and pass, the control evaluation and the lifecycle entries.
#include <AgentRuntime/AgentRuntime.hpp>
#include <AgentRuntime/AgentRuntimeInternals.hpp>
#include <AgentRuntime/BlockingWork.hpp>
#include <AgentRuntime/BoottimeSamplingSleeper.hpp>
#include <AgentRuntime/CoolingCapabilityDecision.hpp>
#include <Platform/Coding/Date.hpp>
#include <Platform/Text/LocalizedStandardOrder.hpp>
#include <ThermalCore/CoolingMode.hpp>
#include <algorithm>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/use_awaitable.hpp>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <openssl/evp.h>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <typeinfo>
#include <unistd.h>
#include <utility>
#include <variant>

namespace orvella {
namespace {

// The agent's settings of the analytics engines.
constexpr double recoveryHoldSeconds = 30;
// Passed to ThermalForecaster::Configuration in the constructor, together with the next two
// constants.
constexpr double ambientBaselineCelsius = 35;
constexpr double forecastTimeConstantSeconds = 180;
constexpr double fullLoadRiseCelsius = 55;
// Passed to heatDebt_ as its target, decay time constant and maximum. updateHeatDebt divides by
// that maximum, so the previews see heat as a share of it.
constexpr double heatDebtTargetCelsius = 80;
constexpr double heatDebtDecayTimeConstantSeconds = 600;
constexpr double heatDebtMaximum = 3600;
// Given to the process impact engine's configuration.
constexpr double sustainedTimeConstantSeconds = 120;
// The text that emptyRegistryDigest hashes.
constexpr std::string_view registryText = "support-matrix-v1:no-certified-cells";

// Keeps only the newest limit entries. Example: with limit 3, a fourth push erases the oldest
// entry. A limit of 0 leaves the list empty.
template <typename T> void appendBounded(std::vector<T>& list, T value, std::size_t limit) {
    list.push_back(std::move(value));
    if (list.size() > limit) {
        list.erase(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(list.size() - limit));
    }
}

// When two stored profiles share an id, insert_or_assign keeps the one loaded later.
std::unordered_map<UUID, CustomCoolingProfile> loadedCustomProfiles(CoolingPreferencePersisting& store) {
    std::unordered_map<UUID, CustomCoolingProfile> profiles;
    for (CustomCoolingProfile& profile : store.loadCustomProfiles()) {
        const UUID id = profile.id();
        profiles.insert_or_assign(id, std::move(profile));
    }
    return profiles;
}

// A stored selection whose id is not among the loaded profiles is dropped, so the coordinator
// never starts with a dangling id.
std::optional<UUID> loadedSelection(CoolingPreferencePersisting& store,
                                    const std::unordered_map<UUID, CustomCoolingProfile>& profiles) {
    const auto selected = store.loadSelectedCustomProfileID();
    return selected && profiles.contains(*selected) ? selected : std::nullopt;
}

// The largest current or sustained score over all applications, or 0 when there are none. It is
// fed to the adaptive forecaster as the load.
double workloadImpact(std::span<const ProcessImpact> applications) {
    double largest = 0;
    for (const ProcessImpact& application : applications) {
        largest = std::max({largest, application.currentScore, application.sustainedScore});
    }
    return largest;
}

} // namespace

// sysconf returns -1 on failure, so clamping to 1 keeps the count positive.
std::int64_t systemProcessorCount() {
    return std::max<std::int64_t>(1, ::sysconf(_SC_NPROCESSORS_CONF));
}

// Each of SHA-256's 32 bytes becomes two lowercase hex characters, giving 64. The constructor
// calls this, so a failed digest makes construction throw.
std::string AgentRuntime::emptyRegistryDigest() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(registryText.data(), registryText.size(), digest, &length, EVP_sha256(), nullptr) != 1) {
        throw std::runtime_error("SHA-256 of the certified-cell registry failed");
    }
    std::string hex;
    hex.reserve(2 * length);
    for (unsigned int i = 0; i < length; ++i) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", digest[i]);
        hex += pair;
    }
    return hex;
}

// The store is optional. Either a store or a store path requires a blocking executor, because
// every store call runs on it.
std::shared_ptr<AgentRuntime> AgentRuntime::make(asio::any_io_executor executor,
                                                 AgentRuntimeDependencies dependencies) {
    const auto& d = dependencies;
    if (!d.metrics || !d.clock || !d.preferenceStore || !d.controlLifecycle || !d.signatureStore ||
        !d.adaptiveModelStore || !d.logger || !d.wallClock || !d.episodeIDs) {
        throw std::invalid_argument("an agent runtime needs every collaborator but the store");
    }
    if ((d.store || !d.storePath.empty()) && !d.blockingExecutor) {
        throw std::invalid_argument("an agent runtime with a store needs an executor for its calls");
    }
    return std::make_shared<AgentRuntime>(Passkey{}, std::move(executor), std::move(dependencies));
}

// Several members load state here: signature memory, the adaptive model, the custom profiles, the
// selection and the profile. customProfiles_ must be initialized before selectedCustomProfileID_
// and coolingCoordinator_, which read it. Processor count and memory are clamped to at least 1.
AgentRuntime::AgentRuntime(Passkey, asio::any_io_executor executor, AgentRuntimeDependencies dependencies)
    : strand_(asio::make_strand(std::move(executor))), metrics_(std::move(dependencies.metrics)),
      environment_(std::move(dependencies.environment)), clock_(std::move(dependencies.clock)),
      preferenceStore_(std::move(dependencies.preferenceStore)),
      controlLifecycle_(std::move(dependencies.controlLifecycle)), logger_(std::move(dependencies.logger)),
      signatureStore_(std::move(dependencies.signatureStore)),
      adaptiveModelStore_(std::move(dependencies.adaptiveModelStore)),
      blockingExecutor_(std::move(dependencies.blockingExecutor)),
      sleeper_(dependencies.sleeper ? std::move(dependencies.sleeper)
                                    : std::make_shared<BoottimeSamplingSleeper>(strand_)),
      wallClock_(std::move(dependencies.wallClock)),
      storePath_(dependencies.store ? dependencies.store->path() : dependencies.storePath),
      store_(std::move(dependencies.store)), storeFileSetAside_(dependencies.storeFileSetAside),
      impactEngine_(
          ProcessImpactConfiguration(std::max<std::int64_t>(1, dependencies.processorCount),
                                     std::max<std::uint64_t>(1, environment_.hardware.physicalMemoryBytes),
                                     sustainedTimeConstantSeconds)),
      episodeDetector_(recoveryHoldSeconds, std::move(dependencies.episodeIDs)),
      signatureEngine_(signatureStore_->load()),
      forecaster_(ThermalForecaster::Configuration(ambientBaselineCelsius, forecastTimeConstantSeconds,
                                                   fullLoadRiseCelsius)),
      adaptiveForecaster_(AdaptiveThermalForecaster::Configuration::agentDefaults(),
                          adaptiveModelStore_->load()),
      heatDebt_(heatDebtTargetCelsius, heatDebtDecayTimeConstantSeconds, heatDebtMaximum),
      comfortController_(CoolingComfortConfiguration::agentDefaults()),
      customProfiles_(loadedCustomProfiles(*preferenceStore_)),
      selectedCustomProfileID_(loadedSelection(*preferenceStore_, customProfiles_)),
      coolingCoordinator_(preferenceStore_->loadProfile(), selectedCustomProfileID_, 0),
      registryDigest_(emptyRegistryDigest()), finiteValues_(logger_) {}

// Setting the flag and waking the sleeper ends a loop that is waiting. The loop holds the runtime
// only weakly, so it cannot keep it alive.
AgentRuntime::~AgentRuntime() {
    if (samplingTask_) {
        samplingTask_->cancelled = true;
        sleeper_->wake();
    }
}

// Each entry point re-runs its work on strand_ and passes shared_from_this as the keep-alive, so
// the runtime lives until the operation completes. start and startForLifecycle do the same work.
asio::awaitable<void> AgentRuntime::start() {
    return asio::co_spawn(strand_, startOnStrand(shared_from_this()), asio::use_awaitable);
}
asio::awaitable<void> AgentRuntime::startForLifecycle() {
    return asio::co_spawn(strand_, startOnStrand(shared_from_this()), asio::use_awaitable);
}
asio::awaitable<void> AgentRuntime::powerEventMonitoringStarted() {
    return asio::co_spawn(strand_, powerEventMonitoringStartedOnStrand(shared_from_this()),
                          asio::use_awaitable);
}
asio::awaitable<void> AgentRuntime::powerEventMonitoringUnavailable() {
    return asio::co_spawn(strand_, powerEventMonitoringUnavailableOnStrand(shared_from_this()),
                          asio::use_awaitable);
}
asio::awaitable<void> AgentRuntime::prepareForSleep() {
    return asio::co_spawn(strand_, prepareForSleepOnStrand(shared_from_this()), asio::use_awaitable);
}
asio::awaitable<void> AgentRuntime::didWake() {
    return asio::co_spawn(strand_, didWakeOnStrand(shared_from_this()), asio::use_awaitable);
}
asio::awaitable<void> AgentRuntime::shutdown() {
    return asio::co_spawn(strand_, shutdownOnStrand(shared_from_this()), asio::use_awaitable);
}
asio::awaitable<void> AgentRuntime::sample() {
    return asio::co_spawn(strand_, sampleOnStrand(shared_from_this()), asio::use_awaitable);
}
asio::awaitable<AgentRuntime::State> AgentRuntime::state() {
    return asio::co_spawn(strand_, stateOnStrand(shared_from_this()), asio::use_awaitable);
}
asio::awaitable<std::shared_ptr<const DashboardSnapshot>> AgentRuntime::latestSnapshot() {
    return asio::co_spawn(strand_, latestSnapshotOnStrand(shared_from_this()), asio::use_awaitable);
}

// Retries only BeginCoolNow, on attempts 0 and 1, while Cool Now is active, no control failure is
// recorded and ownership is unknown or waiting for helper authentication.
bool AgentRuntime::shouldRetryAcceptedIntent(const CoolingIntent& intent, const CoolingControlState& state,
                                             int attempt) {
    return std::holds_alternative<CoolingIntent::BeginCoolNow>(intent.value) && attempt < 2 &&
           state.coolNow().has_value() && !state.lastControlFailure().has_value() &&
           (state.phase() == CoolingControlPhase::ownershipUnknown ||
            state.phase() == CoolingControlPhase::awaitingHelperAuthentication);
}

// The runtime is locked only for the length of a pass, and no strong reference is held during the
// sleep. Cancellation is checked both before and after each pass.
asio::awaitable<void> AgentRuntime::samplingLoop(std::weak_ptr<AgentRuntime> runtime,
                                                 std::shared_ptr<SamplingTask> task,
                                                 std::shared_ptr<SamplingSleeper> sleeper) {
    // Each pass starts 2 s after the previous one ended, not on a fixed grid.
    for (;;) {
        if (task->cancelled) {
            co_return;
        }
        if (const auto self = runtime.lock()) {
            try {
                co_await self->sampleOnStrand(self);
            } catch (const std::exception& error) {
                // A pass never fails by design; should one, the next pass tries afresh.
                self->logger_->record(ThermalLogLevel::error, "agent.sampling_pass_failed",
                                      {{"error_type", qualifiedTypeName(typeid(error))}});
            }
        }
        if (task->cancelled) {
            co_return;
        }
        // Any exception from the sleep leaves this loop.
        co_await sleeper->sleep(samplingInterval);
    }
}

// Does nothing while a task exists. After cancelSampling has reset the task, a later start spawns
// a fresh loop with a fresh task.
asio::awaitable<void> AgentRuntime::startOnStrand(KeepAlive) {
    if (samplingTask_) {
        co_return;
    }
    logger_->record(ThermalLogLevel::notice, "agent.monitoring_start");
    samplingTask_ = std::make_shared<SamplingTask>();
    asio::co_spawn(strand_, samplingLoop(weak_from_this(), samplingTask_, sleeper_), asio::detached);
}

asio::awaitable<void> AgentRuntime::powerEventMonitoringStartedOnStrand(KeepAlive) {
    // The flag feeds decideCoolingCapability on the next pass.
    powerEventMonitoringAvailable_ = true;
    logger_->record(ThermalLogLevel::info, "agent.power_events_available");
    co_return;
}

asio::awaitable<void> AgentRuntime::powerEventMonitoringUnavailableOnStrand(KeepAlive) {
    powerEventMonitoringAvailable_ = false;
    logger_->record(ThermalLogLevel::error, "agent.power_events_unavailable");
    // Unavailable notifications trigger the same control-lifecycle step as an imminent sleep, and
    // the latest snapshot is refreshed with the answer.
    refreshControlState(co_await controlLifecycle_->prepareForSleep());
}

asio::awaitable<void> AgentRuntime::prepareForSleepOnStrand(KeepAlive) {
    logger_->record(ThermalLogLevel::notice, "agent.sleep_prepare");
    refreshControlState(co_await controlLifecycle_->prepareForSleep());
}

asio::awaitable<void> AgentRuntime::didWakeOnStrand(KeepAlive) {
    logger_->record(ThermalLogLevel::notice, "agent.wake_reconcile");
    refreshControlState(co_await controlLifecycle_->didWake());
}

// Sampling is cancelled first, so no new pass starts while the model is saved and control is
// handed back for termination.
asio::awaitable<void> AgentRuntime::shutdownOnStrand(KeepAlive) {
    logger_->record(ThermalLogLevel::notice, "agent.shutdown_prepare");
    cancelSampling();
    adaptiveModelStore_->save(adaptiveForecaster_.snapshot());
    refreshControlState(co_await controlLifecycle_->prepareForTermination());
    logger_->record(ThermalLogLevel::notice, "agent.shutdown_complete");
}

// Copies the current state at the moment this runs on the strand.
asio::awaitable<AgentRuntime::State> AgentRuntime::stateOnStrand(KeepAlive) {
    co_return State{
        .revision = revision_,
        .latest = latest_,
        .history = history_,
        .coolingHistory = coolingHistory_,
        .notificationEvents = notificationEvents_,
        .sampling = samplingTask_ != nullptr,
        .powerEventMonitoringAvailable = powerEventMonitoringAvailable_,
    };
}

asio::awaitable<std::shared_ptr<const DashboardSnapshot>> AgentRuntime::latestSnapshotOnStrand(KeepAlive) {
    co_return latest_;
}

// Awaiting the metrics can let other strand work run before this pass continues.
asio::awaitable<void> AgentRuntime::sampleOnStrand(KeepAlive) {
    SystemMetricsSample collected = co_await metrics_->collect();
    HostSample& host = collected.host;
    // Before anything reads the sample: what the history and the snapshot hold is finite.
    finiteValues_.repair(host);

    // Every later step and the snapshot use the applications, not the single processes.
    std::vector<ProcessImpact> applications =
        impactAggregator_.aggregate(impactEngine_.update(collected.processes, host));
    // Applications are repaired separately, because the impact engine builds them from the
    // repaired host.
    finiteValues_.repair(applications);

    // The episode is repaired before the notification engine reads it and before it goes into the
    // snapshot.
    std::optional<ThermalEpisode> episode = episodeDetector_.update(host);
    finiteValues_.repair(episode);
    for (ThermalNotificationEvent& event : notificationEngine_.update(episode, host.timestamp)) {
        notificationEvents_.push_back(std::move(event));
    }
    // Keeps only the newest notification events.
    trimNotifications();

    // The memory is taken before and after the update, so the store is written only when the
    // update changed it.
    const WorkloadSignatureMemory remembered = signatureEngine_.memory();
    std::vector<WorkloadSignatureMatch> matches = signatureEngine_.update(applications, host.timestamp);
    if (WorkloadSignatureMemory memory = signatureEngine_.memory(); memory != remembered) {
        signatureStore_->save(memory);
    }

    const std::optional<double> temperature = maximumTemperature(host);
    // Measured against the previous sample, so before this one joins the history.
    const double heat = updateHeatDebt(temperature, host.timestamp);
    // History gains the sample only after heat debt has used the previous one, and before
    // forecaster_ reads it.
    appendBounded(history_, host, maximumHistory);

    // The count before observing lets saveAdaptiveModelIfDue tell whether this pass added an
    // observation.
    const std::int64_t observationsBefore = adaptiveForecaster_.status().observationCount;
    adaptiveForecaster_.observe(host, workloadImpact(applications));
    saveAdaptiveModelIfDue(observationsBefore);

    // The statistical forecasts come first and the adaptive ones are appended.
    // displayForecastUpper takes the first match, so a statistical 60 s display forecast takes
    // precedence.
    std::vector<ThermalForecast> forecasts = forecaster_.forecast(history_, forecastHorizons);
    for (ThermalForecast& forecast : adaptiveForecaster_.forecast(forecastHorizons)) {
        forecasts.push_back(std::move(forecast));
    }
    finiteValues_.repair(forecasts);

    // These inputs are shared by every built-in and custom preview of this pass.
    const CoolingPreviewInputs previewInputs{
        .temperature = temperature,
        .heat = heat,
        .forecastUpper = displayForecastUpper(forecasts),
        .workload = workloadCoolingContext(applications, matches),
    };
    std::vector<CoolingProfilePreview> previews =
        coolingPreviews(policySimulator_, previewInputs, selectedCustomProfile());

    // The revision is bumped before control is evaluated, so the coordinator sees this pass's
    // revision.
    revision_ = nextRevision(revision_);
    CapabilitySnapshot passCapability = capability(host, collected.fanTopology);
    const ProductThermalState thermalState = host.thermalState;
    // While this is awaited, a lifecycle operation's refreshControlState can replace latest_ and
    // bump revision_ again.
    CoolingControlState controlState =
        co_await evaluateControl(passCapability, previews, temperature, thermalState);

    // The revision as it is now: a refresh made while the control lifecycle answered counts too.
    CoolingHistorySample coolingSample(host, controlState);
    // coolingSample must be built before this, because host and controlState are moved in here.
    // The snapshot keeps the simulated previews.
    auto snapshot = std::make_shared<const DashboardSnapshot>(DashboardSnapshot::Fields{
        .revision = revision_,
        .capability = std::move(passCapability),
        .host = std::move(host),
        .processImpacts = std::move(applications),
        .episode = std::move(episode),
        .forecasts = std::move(forecasts),
        .signatureMatches = std::move(matches),
        .coolingPreviews = std::move(previews),
        .customCoolingProfiles = sortedCustomProfiles(),
        .selectedCustomProfileID = selectedCustomProfileID_,
        .notificationEvents = notificationEvents_,
        .controlState = std::move(controlState),
        .generatedAt = clock_->now(),
    });
    // Both histories use maximumHistory, so each holds at most that many of the newest samples.
    appendBounded(coolingHistory_, std::move(coolingSample), maximumHistory);
    latest_ = snapshot;
    ++publishedPasses_;
    // latest_ is published before the store write, so readers see this pass even while persisting
    // waits.
    co_await persist(std::move(snapshot));
}

// The cooling decision depends on whether power events are available, so the capability changes
// with that flag.
CapabilitySnapshot AgentRuntime::capability(const HostSample& host,
                                            const FanTopologyObservation& fanTopology) const {
    return CapabilitySnapshot{
        .hardware = environment_.hardware,
        .operatingSystem = environment_.operatingSystem,
        .cooling = decideCoolingCapability(environment_, powerEventMonitoringAvailable_, fanTopology),
        .generatedAt = host.timestamp,
        .registryDigest = registryDigest_,
        .agentConnected = true,
    };
}

// The time is read on each call, so the two evaluations of one pass can carry different times.
CoolingControlInputs AgentRuntime::controlInputs(const CapabilitySnapshot& capability,
                                                 std::vector<CoolingProfilePreview> previews,
                                                 const AgentControlProjection& projection) const {
    return CoolingControlInputs{
        .capability = capability,
        .previews = std::move(previews),
        .helperStatus = helperStatusForEvaluation(capability.cooling, projection.helperStatus),
        .helperConfirmation = projection.confirmation,
        .controlFailure = projection.coolingControlFailure(),
        .now = clock_->now(),
    };
}

// Evaluation happens in two rounds. The first uses the simulated previews and the current
// projection to get the requested state. That state yields the plan, and the plan's directive is
// reconciled. The final state then uses the overridden previews and the reconciled projection.
asio::awaitable<CoolingControlState>
AgentRuntime::evaluateControl(CapabilitySnapshot capability, std::vector<CoolingProfilePreview> previews,
                              std::optional<double> temperature, ProductThermalState thermalState) {
    const AgentControlProjection projection = co_await controlLifecycle_->currentProjection();
    const CoolingControlState requested =
        coolingCoordinator_.evaluate(revision_, controlInputs(capability, previews, projection));
    const AgentRegulatedControlPlan plan =
        regulatedControlPlan(capability, requested, temperature, thermalState);
    const AgentControlProjection reconciled = co_await controlLifecycle_->reconcile(plan.directive);
    // The replaced previews serve this evaluation only; the snapshot keeps the simulated ones.
    co_return coolingCoordinator_.evaluate(
        revision_, controlInputs(capability, plan.replacingSelectedPreview(std::move(previews)), reconciled));
}

AgentRegulatedControlPlan AgentRuntime::regulatedControlPlan(const CapabilitySnapshot& capability,
                                                             const CoolingControlState& requestedState,
                                                             std::optional<double> temperature,
                                                             ProductThermalState thermalState) {
    return orvella::regulatedControlPlan(
        AgentControlPlanInputs{
            .capability = capability,
            .requestedState = requestedState,
            .temperature = temperature,
            .thermalState = thermalState,
            .deterministicDemand = deterministicDemand(requestedState.requestedProfile(), temperature),
            .now = clock_->now(),
        },
        comfortController_, demandArbiter_);
}

// A missing or non-finite temperature gives 0. Custom uses the selected curve, and gives 0 with no
// selection or when the curve has no demand for the temperature. Built-in profiles are simulated
// with zero heat, no forecast and a zero floor.
double AgentRuntime::deterministicDemand(CoolingProfile profile, std::optional<double> temperature) const {
    if (!temperature || !std::isfinite(*temperature)) {
        return 0;
    }
    if (profile == CoolingProfile::custom) {
        const CustomCoolingProfile* selected = selectedCustomProfile();
        return selected ? selected->curve().validatedDemand(*temperature).value_or(0) : 0;
    }
    return policySimulator_.recommend(coolingMode(profile), temperature, 0, std::nullopt, 0)
        .normalizedDemand();
}

// Does nothing before the first pass. Otherwise it rebuilds latest_ with a new revision, a fresh
// control state and the time of the refresh. The snapshot's stored simulated previews are reused,
// and nothing is persisted.
void AgentRuntime::refreshControlState(const AgentControlProjection& projection) {
    if (!latest_) {
        return;
    }
    revision_ = nextRevision(revision_);
    CoolingControlState state = coolingCoordinator_.evaluate(
        revision_, controlInputs(latest_->capability(), latest_->coolingPreviews(), projection));
    DashboardSnapshot::Fields fields = fieldsOf(*latest_);
    fields.revision = revision_;
    fields.controlState = std::move(state);
    fields.generatedAt = clock_->now();
    latest_ = std::make_shared<const DashboardSnapshot>(std::move(fields));
}

// The flag stops the old loop even though the runtime forgets its task. Resetting lets a later
// start begin a new loop.
void AgentRuntime::cancelSampling() {
    if (samplingTask_) {
        samplingTask_->cancelled = true;
        sleeper_->wake();
        samplingTask_.reset();
    }
}

// Elapsed time is 0 on the first sample; with a previous sample 2 s earlier it is 2. The result is
// a share of the maximum: a debt of 1800 with a maximum of 3600 gives 0.5.
double AgentRuntime::updateHeatDebt(std::optional<double> temperature, MonotonicInstant timestamp) {
    const double elapsed =
        history_.empty() ? 0 : timestamp.durationSince(history_.back().timestamp).inSeconds();
    return heatDebt_.update(temperature, elapsed) / heatDebt_.maximum();
}

// Erases the oldest events so that exactly maximumNotificationEvents remain.
void AgentRuntime::trimNotifications() {
    if (notificationEvents_.size() > maximumNotificationEvents) {
        notificationEvents_.erase(notificationEvents_.begin(),
                                  notificationEvents_.end() -
                                      static_cast<std::ptrdiff_t>(maximumNotificationEvents));
    }
}

// The covariance reset is logged at most once in the runtime's life.
void AgentRuntime::saveAdaptiveModelIfDue(std::int64_t observationsBefore) {
    if (!reportedCovarianceReset_ && adaptiveForecaster_.covarianceResetCount() > 0) {
        reportedCovarianceReset_ = true;
        logger_->record(ThermalLogLevel::warning, "agent.adaptive_model_covariance_reset");
    }
    // Only on the pass that reached the count: a pass that updates nothing leaves the count where it was.
    if (adaptiveForecaster_.status().observationCount > observationsBefore &&
        adaptiveForecaster_.isModelSaveDue()) {
        adaptiveModelStore_->save(adaptiveForecaster_.snapshot());
    }
}

const CustomCoolingProfile* AgentRuntime::selectedCustomProfile() const {
    if (!selectedCustomProfileID_) {
        return nullptr;
    }
    const auto found = customProfiles_.find(*selectedCustomProfileID_);
    return found == customProfiles_.end() ? nullptr : &found->second;
}

// The order object is built once and shared by all calls. Profiles with equal names keep the
// unordered map's iteration order, which is not fixed.
std::vector<CustomCoolingProfile> AgentRuntime::sortedCustomProfiles() const {
    static const text::LocalizedStandardOrder order;
    std::vector<CustomCoolingProfile> profiles;
    profiles.reserve(customProfiles_.size());
    for (const auto& [id, profile] : customProfiles_) {
        profiles.push_back(profile);
    }
    std::stable_sort(profiles.begin(), profiles.end(),
                     [](const CustomCoolingProfile& a, const CustomCoolingProfile& b) {
                         return order(a.name(), b.name());
                     });
    return profiles;
}

// Without a store, nothing is written.
asio::awaitable<void> AgentRuntime::persist(std::shared_ptr<const DashboardSnapshot> snapshot) {
    if (!store_) {
        co_return;
    }
    // Neither failure is logged: the next pass tries again. One that says the file is damaged would come
    // back on every pass, though, and the file is set aside.
    const std::shared_ptr<TelemetryStore> store = store_;
    std::optional<TelemetryStoreError> damage;
    const auto noteDamage = [&damage](const TelemetryStoreError& error) {
        if (error.damagedFile()) {
            damage = error;
        }
    };
    bool appended = true;
    // The lambda owns copies of the store and snapshot, so the blocking executor does not reach
    // into runtime members.
    auto append = [store, row = std::move(snapshot)] { store->append(*row); };
    try {
        co_await runBlocking(blockingExecutor_, std::move(append));
    } catch (const TelemetryStoreError& error) {
        appended = false;
        noteDamage(error);
    } catch (...) {
        appended = false;
    }
    const Date now = Date::from(wallClock_->now());
    bool pruneFoundDamage = false;
    // Pruning runs only after a successful append, on revisions divisible by revisionsPerPrune.
    // revision_ is read after the append's await, so a refresh in between can shift it.
    if (appended && revision_ % revisionsPerPrune == 0) {
        auto prune = [store, now] { store->prune(now); };
        try {
            co_await runBlocking(blockingExecutor_, std::move(prune));
        } catch (const TelemetryStoreError& error) {
            noteDamage(error);
            pruneFoundDamage = error.damagedFile();
        } catch (...) {
            // dropped
        }
    }
    if (!damage) {
        co_return;
    }
    // The damage kept here is the latest one noted, which is the prune's when both steps reported
    // damage.
    const bool kept = co_await replaceDamagedStore(store, std::move(*damage));
    // Only now: a file set aside is kept as it was found.
    if (kept && pruneFoundDamage) {
        auto prune = [store, now] { store->pruneRowByRow(now); };
        try {
            co_await runBlocking(blockingExecutor_, std::move(prune));
        } catch (...) {
            // dropped, as the prune's own failure
        }
    }
}

// Returns true when the store is kept as it is, and false when it was replaced or when another
// replacement or history deletion is in progress.
asio::awaitable<bool> AgentRuntime::replaceDamagedStore(std::shared_ptr<TelemetryStore> damaged,
                                                        TelemetryStoreError error) {
    // Another pass may be replacing it, or have replaced it, while this one waited.
    if (store_ != damaged || storeReplacement_ || historyDeletions_ > 0) {
        co_return false;
    }
    // Once a file has been set aside, or a reopened store still has no known file, damage is only
    // reported, once, and the store is kept.
    if (storeFileSetAside_ || (!damaged->openedFile() && reopenedUnknownStoreFile_)) {
        if (!reportedStoreDamage_) {
            reportedStoreDamage_ = true;
            logger_->record(ThermalLogLevel::error, "agent.telemetry_store_damaged",
                            {{"error", error.description()}});
        }
        co_return true;
    }
    // A timer that never expires marks a replacement in progress. The early return above checks
    // this marker.
    storeReplacement_ = std::make_shared<asio::steady_timer>(strand_, asio::steady_timer::time_point::max());
    // Runs on both the normal and the exceptional path, so the marker never outlives the
    // replacement.
    const auto ended = [this] {
        storeReplacement_->cancel();
        storeReplacement_.reset();
    };
    bool kept = true;
    try {
        kept = co_await moveOrReopenDamagedStore(std::move(damaged), error);
    } catch (...) {
        ended();
        throw;
    }
    ended();
    co_return kept;
}

asio::awaitable<bool> AgentRuntime::moveOrReopenDamagedStore(std::shared_ptr<TelemetryStore> damaged,
                                                             const TelemetryStoreError& error) {
    // The store's own record of the file it opened decides between reopening by path and setting
    // that exact file aside.
    const auto file = damaged->openedFile();
    if (!file) {
        // Moving whatever the path names now could set another agent's fresh file aside. Opened again, the
        // store knows its file, and a damage found in it again sets that file aside.
        reopenedUnknownStoreFile_ = true;
        logger_->record(ThermalLogLevel::error, "agent.telemetry_store_reopened",
                        {{"error", error.description()}});
        auto fresh = co_await reopenStore(*damaged);
        if (!fresh) {
            co_return true;
        }
        store_ = std::move(fresh);
        co_return false;
    }

    // The flag is set before the attempt, so even a failed set-aside stops any later one; later
    // damage is only reported.
    storeFileSetAside_ = true;
    std::optional<TelemetryStore::SetAsideResult> aside;
    auto setAside = [path = damaged->path(), file = *file] {
        return TelemetryStore::setDamagedFileAside(path, file);
    };
    try {
        aside = co_await runBlocking(blockingExecutor_, std::move(setAside));
    } catch (const std::exception& failure) {
        logger_->record(ThermalLogLevel::error, "agent.telemetry_store_set_aside_failed",
                        {{"error_type", qualifiedTypeName(typeid(failure))}});
    }
    // When the set-aside failed, the damaged store stays in use.
    if (!aside) {
        co_return true;
    }
    // Unless the damaged file moved, the path names another file already (another agent set this one
    // aside), which is opened instead.
    recordSetAside(*logger_, *aside, error);
    // A failed reopen leaves store_ empty, and persist then writes nothing.
    store_ = co_await reopenStore(*damaged);
    co_return false;
}

// Opens with the damaged store's path, retention and boot session. An open failure is logged by
// type, and the result is then null.
asio::awaitable<std::shared_ptr<TelemetryStore>> AgentRuntime::reopenStore(const TelemetryStore& damaged) {
    std::optional<std::shared_ptr<TelemetryStore>> fresh;
    auto open = [path = damaged.path(), retention = damaged.retentionSeconds(),
                 boot = damaged.bootSessionID()] {
        return std::make_shared<TelemetryStore>(path, retention, boot);
    };
    try {
        fresh = co_await runBlocking(blockingExecutor_, std::move(open));
    } catch (const std::exception& failure) {
        logger_->record(ThermalLogLevel::error, "agent.telemetry_store_open_failed",
                        {{"error_type", qualifiedTypeName(typeid(failure))}});
    }
    co_return fresh ? std::move(*fresh) : nullptr;
}

} // namespace orvella
