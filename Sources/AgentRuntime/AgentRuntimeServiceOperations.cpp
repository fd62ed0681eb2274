// The runtime's answers to the app: the dashboard with its history, health, the deletion of the history and
// the submission of a cooling intent.
#include <AgentRuntime/AgentRuntime.hpp>
#include <AgentRuntime/AgentRuntimeInternals.hpp>
#include <AgentRuntime/BlockingWork.hpp>
#include <AgentServices/UserDefaultsCoolingPreferenceStore.hpp>
#include <AppAgentContracts/XPCWireBudget.hpp>
#include <RuntimePrimitives/Overloaded.hpp>
#include <algorithm>
#include <asio/co_spawn.hpp>
#include <asio/redirect_error.hpp>
#include <asio/use_awaitable.hpp>
#include <cerrno>
#include <exception>
#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <system_error>
#include <typeinfo>
#include <utility>
#include <variant>

// g++ 12 takes Asio's coroutine-frame allocator and its sized delete for a mismatched pair once both are
// inlined here.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

namespace orvella {
namespace {

constexpr std::int64_t fullHistoryLimit = XPCWireBudget::maximumHistorySamples;

// The last `count` entries of the list (all of them when it holds fewer).
template <typename T> std::vector<T> newest(const std::vector<T>& list, std::size_t count) {
    const std::size_t taken = std::min(count, list.size());
    return std::vector<T>(list.end() - static_cast<std::ptrdiff_t>(taken), list.end());
}

// Whether a regular file lies at the path, reached through a link as a store opens it: one that may hold
// history. Throws when that cannot be told.
bool holdsHistoryFile(const std::filesystem::path& path) {
    struct stat found {};
    if (::stat(path.c_str(), &found) != 0) {
        if (errno == ENOENT) {
            return false;
        }
        throw std::system_error(errno, std::generic_category(), "cannot inspect " + path.string());
    }
    return S_ISREG(found.st_mode);
}

bool isAccepted(const CoolingIntentResult& result) {
    return std::holds_alternative<CoolingIntentOutcome::Accepted>(result.outcome.value);
}

} // namespace

std::string_view AgentRuntime::intentCode(const CoolingIntent& intent) {
    return std::visit(
        Overloaded{
            [](const CoolingIntent::SelectProfile&) { return "select_profile"; },
            [](const CoolingIntent::SaveCustomProfile&) { return "save_custom_profile"; },
            [](const CoolingIntent::SelectCustomProfile&) { return "select_custom_profile"; },
            [](const CoolingIntent::DeleteCustomProfile&) { return "delete_custom_profile"; },
            [](const CoolingIntent::BeginCoolNow&) { return "begin_cool_now"; },
            [](const CoolingIntent::StopCoolNow&) { return "stop_cool_now"; },
            [](const CoolingIntent::ReturnToAppleSystem&) { return "return_to_apple"; },
            [](const CoolingIntent::StopMonitoringAndRestore&) { return "stop_monitoring_and_restore"; },
        },
        intent.value);
}

asio::awaitable<std::optional<DashboardSnapshot>> AgentRuntime::dashboard(std::int64_t historyLimit) {
    return asio::co_spawn(strand_, dashboardOnStrand(shared_from_this(), historyLimit), asio::use_awaitable);
}
asio::awaitable<AgentHealth> AgentRuntime::health() {
    return asio::co_spawn(strand_, healthOnStrand(shared_from_this()), asio::use_awaitable);
}
asio::awaitable<void> AgentRuntime::deleteHistory() {
    return asio::co_spawn(strand_, deleteHistoryOnStrand(shared_from_this()), asio::use_awaitable);
}
asio::awaitable<std::optional<CoolingIntentResult>>
AgentRuntime::submitCoolingIntent(UUID intentID, std::uint64_t expectedRevision, CoolingIntent intent) {
    return asio::co_spawn(
        strand_,
        submitCoolingIntentOnStrand(shared_from_this(), intentID, expectedRevision, std::move(intent)),
        asio::use_awaitable);
}

asio::awaitable<void> AgentRuntime::sampleOnDemand() {
    try {
        co_await sampleOnStrand(shared_from_this());
    } catch (const std::exception& error) {
        logger_->record(ThermalLogLevel::error, "agent.sampling_pass_failed",
                        {{"error_type", qualifiedTypeName(typeid(error))}});
    }
}

asio::awaitable<std::optional<DashboardSnapshot>> AgentRuntime::dashboardOnStrand(KeepAlive,
                                                                                  std::int64_t historyLimit) {
    if (!latest_) {
        co_await sampleOnDemand();
    }
    if (!latest_) {
        co_return std::nullopt;
    }
    // Taken before the store is read: a pass that publishes meanwhile is not part of this answer.
    const std::shared_ptr<const DashboardSnapshot> base = latest_;
    const auto window = static_cast<std::size_t>(std::clamp<std::int64_t>(historyLimit, 0, fullHistoryLimit));
    std::vector<HostSample> hosts = newest(history_, window);
    std::vector<CoolingHistorySample> cooling = newest(coolingHistory_, window);

    if (historyLimit >= fullHistoryLimit && store_) {
        const std::shared_ptr<TelemetryStore> store = store_;
        // What memory holds of the period the store keeps, by the clock and retention it prunes by: memory
        // keeps its samples by count, however old (after a long suspend, or a clock set forward).
        const double cutOff =
            Date::from(wallClock_->now()).timeIntervalSince1970() - store->retentionSeconds();
        std::erase_if(hosts, [cutOff](const HostSample& sample) {
            return sample.wallTime.timeIntervalSince1970() < cutOff;
        });
        std::erase_if(cooling, [cutOff](const CoolingHistorySample& sample) {
            return sample.wallTime().timeIntervalSince1970() < cutOff;
        });
        auto read = [store] { return store->sampledTelemetry(fullHistoryLimit); };
        std::optional<std::vector<HistoricalTelemetrySample>> rows;
        try {
            rows = co_await runBlocking(blockingExecutor_, std::move(read));
        } catch (const std::exception&) {
            // The history held in memory answers instead.
        }
        // The store misses passes whose append failed, and those before it took a damaged one's place: it
        // never answers with fewer samples than memory holds of its period.
        if (rows && !rows->empty() && rows->size() >= std::max(hosts.size(), cooling.size())) {
            hosts.clear();
            cooling.clear();
            hosts.reserve(rows->size());
            cooling.reserve(rows->size());
            for (HistoricalTelemetrySample& row : *rows) {
                hosts.push_back(std::move(row).host());
                cooling.push_back(std::move(row).cooling());
            }
            rows.reset();
        }
    }

    // The profiles and the selection as they are now, after the store was read.
    DashboardSnapshot::Fields fields = fieldsOf(*base);
    fields.customCoolingProfiles = sortedCustomProfiles();
    fields.selectedCustomProfileID = selectedCustomProfileID_;
    fields.history = std::move(hosts);
    fields.coolingHistory = std::move(cooling);
    co_return DashboardSnapshot(std::move(fields));
}

asio::awaitable<AgentHealth> AgentRuntime::healthOnStrand(KeepAlive) {
    co_return AgentHealth{
        .protocolVersion = ProtocolVersion::current,
        .state = latest_ ? "healthy" : "starting",
        .latestRevision = revision_,
    };
}

asio::awaitable<void> AgentRuntime::deleteHistoryOnStrand(KeepAlive) {
    // A file a replacement sets aside meanwhile could be moved after the folder was looked through, and
    // outlive the deletion; the store that takes the damaged one's place is the one emptied.
    while (storeReplacement_) {
        const auto replacement = storeReplacement_;
        asio::error_code ended;
        co_await replacement->async_wait(asio::redirect_error(asio::use_awaitable, ended));
    }
    history_.clear();
    coolingHistory_.clear();
    notificationEvents_.clear();
    ++historyDeletions_;
    try {
        if (store_) {
            auto deleteAll = [store = store_] { store->deleteAll(); };
            co_await runBlocking(blockingExecutor_, std::move(deleteAll));
        } else if (!storePath_.empty()) {
            // No store could be opened, but the files set aside hold old history all the same. A history
            // file at the path, which none could open, is not deleted unread: the deletion fails.
            auto removeSetAside = [path = storePath_] {
                TelemetryStore::removeSetAsideFiles(path);
                return holdsHistoryFile(path);
            };
            const std::optional<bool> fileLeft =
                co_await runBlocking(blockingExecutor_, std::move(removeSetAside));
            if (*fileLeft) {
                throw HistoryFileNotOpenedError(storePath_);
            }
        }
    } catch (...) {
        --historyDeletions_;
        throw;
    }
    --historyDeletions_;
    logger_->record(ThermalLogLevel::notice, "agent.history_deleted");
}

const CustomCoolingProfile* AgentRuntime::ProposedCustomContext::selectedProfile() const {
    if (!selectedProfileID) {
        return nullptr;
    }
    const auto found = profiles.find(*selectedProfileID);
    return found == profiles.end() ? nullptr : &found->second;
}

AgentRuntime::ProposedCustomContext AgentRuntime::proposedCustomContext(const CoolingIntent& intent) const {
    ProposedCustomContext context{
        .profiles = customProfiles_, .selectedProfileID = selectedCustomProfileID_, .validProfileIDs = {}};
    for (const auto& [id, profile] : customProfiles_) {
        context.validProfileIDs.insert(id);
    }
    std::visit(Overloaded{
                   [&](const CoolingIntent::SaveCustomProfile& save) {
                       const UUID id = save.profile.id();
                       // A new profile beyond the last place is not valid, and the coordinator refuses it.
                       if (!context.profiles.contains(id) &&
                           context.profiles.size() >=
                               UserDefaultsCoolingPreferenceStore::maximumCustomProfiles) {
                           return;
                       }
                       context.profiles.insert_or_assign(id, save.profile);
                       context.selectedProfileID = id;
                       context.validProfileIDs.insert(id);
                   },
                   [&](const CoolingIntent::SelectCustomProfile& select) {
                       if (context.profiles.contains(select.id)) {
                           context.selectedProfileID = select.id;
                       }
                   },
                   [&](const CoolingIntent::DeleteCustomProfile& remove) {
                       // The identifier stays valid, so that the deletion itself is.
                       context.profiles.erase(remove.id);
                       if (context.selectedProfileID == remove.id) {
                           context.selectedProfileID.reset();
                       }
                   },
                   [](const auto&) {},
               },
               intent.value);
    return context;
}

CoolingPreviewInputs AgentRuntime::intentPreviewInputs(const DashboardSnapshot& base) const {
    return CoolingPreviewInputs{
        .temperature = maximumTemperature(base.host()),
        .heat = heatDebt_.normalized(),
        .forecastUpper = displayForecastUpper(base.forecasts()),
        .workload = workloadCoolingContext(base.processImpacts(), base.signatureMatches()),
    };
}

void AgentRuntime::savePreference() {
    preferenceStore_->saveProfile(coolingCoordinator_.persistedProfile());
    preferenceStore_->saveCustomProfiles(sortedCustomProfiles());
    preferenceStore_->saveSelectedCustomProfileID(selectedCustomProfileID_);
}

asio::awaitable<std::optional<CoolingIntentResult>>
AgentRuntime::submitCoolingIntentOnStrand(KeepAlive, UUID intentID, std::uint64_t expectedRevision,
                                          CoolingIntent intent) {
    if (!latest_) {
        co_await sampleOnDemand();
    }
    if (!latest_) {
        co_return std::nullopt;
    }
    // The intent is judged against this snapshot throughout, whatever publishes while it waits.
    const std::shared_ptr<const DashboardSnapshot> base = latest_;
    const std::uint64_t passesAtBase = publishedPasses_;
    const AgentControlProjection projection = co_await controlLifecycle_->currentProjection();

    ProposedCustomContext context = proposedCustomContext(intent);
    const CoolingPreviewInputs previewInputs = intentPreviewInputs(*base);
    // A proposed profile, not yet saved, is judged by its own curve.
    std::vector<CoolingProfilePreview> previews =
        coolingPreviews(policySimulator_, previewInputs, context.selectedProfile());

    const std::uint64_t preferenceRevision = coolingCoordinator_.currentPreferenceRevision();
    const CoolingIntentResult result = coolingCoordinator_.submit(
        intentID, expectedRevision, base->revision(), intent,
        controlInputs(base->capability(), previews, projection), context.validProfileIDs);
    if (!isAccepted(result)) {
        logCoolingIntent(intent, result);
        co_return result;
    }

    // Every fresh acceptance moves the preference revision; a replay answered from the coordinator's
    // cache does not. Its intent was carried out when it was first accepted: carried out again, a
    // retried save would overwrite a newer version of its profile, or bring back one deleted since.
    const bool replayed = coolingCoordinator_.currentPreferenceRevision() == preferenceRevision;
    if (replayed) {
        previews = coolingPreviews(policySimulator_, previewInputs, selectedCustomProfile());
    } else {
        customProfiles_ = std::move(context.profiles);
        selectedCustomProfileID_ = coolingCoordinator_.persistedCustomProfileID();
        savePreference();
    }

    const ProductThermalState thermalState = base->host().thermalState;
    CoolingControlState state =
        co_await evaluateControl(base->capability(), previews, previewInputs.temperature, thermalState);
    for (int attempt = 0; shouldRetryAcceptedIntent(intent, state, attempt); ++attempt) {
        state =
            co_await evaluateControl(base->capability(), previews, previewInputs.temperature, thermalState);
    }

    CoolingIntentResult final{
        .intentID = result.intentID,
        .outcome = CoolingIntentOutcome::accepted(),
        .dashboardRevision = result.dashboardRevision,
        .controlState = state,
    };
    if (!replayed) {
        publishAcceptedIntent(result.dashboardRevision, passesAtBase, std::move(previews), std::move(state));
    }
    if (std::holds_alternative<CoolingIntent::StopMonitoringAndRestore>(intent.value) &&
        final.controlState.phase() == CoolingControlPhase::appleOwned) {
        // For the rest of the process: only the lifecycle's start starts sampling.
        cancelSampling();
    }
    logCoolingIntent(intent, final);
    co_return final;
}

void AgentRuntime::publishAcceptedIntent(std::uint64_t intentRevision, std::uint64_t passesAtBase,
                                         std::vector<CoolingProfilePreview> intentPreviews,
                                         CoolingControlState state) {
    // Passes and refreshes may have published while the reconciliations waited: the revision never goes
    // back, and the newest snapshot is the one published again. Its previews stay when a pass made them
    // (from a newer sample); otherwise those the intent was judged with show the new selection.
    revision_ = std::max(nextRevision(revision_), intentRevision);
    DashboardSnapshot::Fields fields = fieldsOf(*latest_);
    fields.revision = revision_;
    if (publishedPasses_ == passesAtBase) {
        fields.coolingPreviews = std::move(intentPreviews);
    }
    fields.customCoolingProfiles = sortedCustomProfiles();
    fields.selectedCustomProfileID = selectedCustomProfileID_;
    fields.controlState = std::move(state);
    fields.generatedAt = clock_->now();
    latest_ = std::make_shared<const DashboardSnapshot>(std::move(fields));
}

void AgentRuntime::logCoolingIntent(const CoolingIntent& intent, const CoolingIntentResult& result) {
    const auto* rejected = std::get_if<CoolingIntentOutcome::Rejected>(&result.outcome.value);
    const std::string outcome =
        rejected ? "rejected_" + std::string(rawValue(rejected->reason)) : std::string("accepted");
    logger_->record(rejected ? ThermalLogLevel::warning : ThermalLogLevel::notice,
                    "agent.cooling_intent_result",
                    {{"intent", std::string(intentCode(intent))},
                     {"outcome", outcome},
                     {"phase", std::string(rawValue(result.controlState.phase()))}});
}

} // namespace orvella
