// Polling, history merging, intents and history deletion of the dashboard model.
#include <AppFeatures/Dashboard/CoolingHistoryMerger.hpp>
#include <AppFeatures/Dashboard/DashboardViewModel.hpp>
#include <AppFeatures/Dashboard/HostHistoryMerger.hpp>
#include <AppFeatures/Presentation/UserVisibleText.hpp>
#include <QtCore/QPointer>
#include <utility>

namespace orvella {

// One polling loop: cancelled by stop() or the model's end, it never starts another refresh.
struct DashboardViewModel::PollingTask {
    // Set only by stop(). A fetch already under way still calls back after stop, so this flag is
    // checked both before a refresh starts and before the next sleep is requested.
    bool cancelled = false;
    // Owning the sleep is what keeps it armed; resetting it cancels the wait, and under the
    // ContinuousSleeping contract its function then never runs.
    std::unique_ptr<ContinuousSleeping::Sleep> sleep;
};

namespace {

// The fetched snapshot with its two histories replaced; every other field as fetched.
DashboardSnapshot withHistories(const DashboardSnapshot& fetched, std::vector<HostSample> history,
                                std::vector<CoolingHistorySample> coolingHistory) {
    // Every field is copied explicitly from the fetched snapshot. A field missing from this list
    // would take its Fields default instead of the fetched value.
    return DashboardSnapshot{DashboardSnapshot::Fields{
        .revision = fetched.revision(),
        .capability = fetched.capability(),
        .host = fetched.host(),
        .processImpacts = fetched.processImpacts(),
        .episode = fetched.episode(),
        .forecasts = fetched.forecasts(),
        .signatureMatches = fetched.signatureMatches(),
        .coolingPreviews = fetched.coolingPreviews(),
        .customCoolingProfiles = fetched.customCoolingProfiles(),
        .selectedCustomProfileID = fetched.selectedCustomProfileID(),
        .notificationEvents = fetched.notificationEvents(),
        .controlState = fetched.controlState(),
        .history = std::move(history),
        .coolingHistory = std::move(coolingHistory),
        .generatedAt = fetched.generatedAt(),
    }};
}

// Caps error text at maximumMessageCharacters, 240 characters.
QString shortened(const QString& message) {
    return prefixOfCharacters(message, DashboardViewModel::maximumMessageCharacters);
}

// Every public operation defaults `finished` to an empty function, so calls go through here.
void finish(const DashboardViewModel::Finished& finished) {
    if (finished) {
        finished();
    }
}

} // namespace

// Nothing is fetched yet; state starts as connecting and snapshot as absent.
DashboardViewModel::DashboardViewModel(std::unique_ptr<DashboardProviding> provider,
                                       std::unique_ptr<ContinuousSleeping> sleeper, QObject* parent)
    : QObject(parent), provider_(std::move(provider)), sleeper_(std::move(sleeper)) {}

// Cancels the polling task and destroys any pending sleep. Completions that are still due check
// their QPointer before touching the model.
DashboardViewModel::~DashboardViewModel() {
    stop();
}

// Emits even when the section is unchanged.
void DashboardViewModel::setSelectedSection(DashboardSection section) {
    selectedSection_ = section;
    emit selectedSectionChanged(selectedSection_);
}

void DashboardViewModel::setShowsAdvancedDetails(bool shows) {
    showsAdvancedDetails_ = shows;
    emit showsAdvancedDetailsChanged(showsAdvancedDetails_);
}

// A held intent result takes priority over the snapshot until publishFetched clears it.
std::optional<CoolingControlState> DashboardViewModel::coolingControlState() const {
    if (latestCoolingResultState_) {
        return latestCoolingResultState_;
    }
    if (snapshot_) {
        return snapshot_->controlState();
    }
    return std::nullopt;
}

// A second start() while a loop runs does nothing, so there is never more than one loop.
void DashboardViewModel::start() {
    if (refreshTask_) {
        return;
    }
    // Each loop gets its own task. Callbacks of an earlier loop captured the old task, so they
    // still see it cancelled after a new start().
    refreshTask_ = std::make_shared<PollingTask>();
    poll(refreshTask_);
}

void DashboardViewModel::stop() {
    if (!refreshTask_) {
        return;
    }
    // Marking the task cancelled comes first: a fetch in flight keeps the task alive through its
    // capture and must not request a sleep when it returns. Resetting the sleep cancels a pending
    // wake.
    refreshTask_->cancelled = true;
    refreshTask_->sleep.reset();
    refreshTask_.reset();
}

void DashboardViewModel::poll(const std::shared_ptr<PollingTask>& task) {
    if (task->cancelled) {
        return;
    }
    // The next poll starts one interval after this one has finished, so polls never overlap each other.
    refresh([this, model = QPointer(this), task] {
        if (!model || task->cancelled) {
            return;
        }
        // Asked for only after the refresh has finished, so the 5 s interval runs from the end of
        // one poll to the start of the next.
        task->sleep = sleeper_->sleep(pollingInterval, [this, model, task] {
            if (model) {
                poll(task);
            }
        });
    });
}

// Everything the answer is judged by is captured now, at the start. Example: the first refresh
// (not bootstrapped) asks for 600 samples and takes them whole; later ones ask for 4 and merge
// them into the held history.
void DashboardViewModel::refresh(Finished finished) {
    auto previous = snapshot_;
    const bool incremental = historyIsBootstrapped_ && previous != nullptr;
    const std::uint64_t generation = historyGeneration_;
    // If an intent is answered while this fetch runs, intentAnswers_ moves on and the fetch counts
    // as asked before that answer.
    const std::uint64_t intentAnswers = intentAnswers_;
    provider_->fetchDashboard(
        incremental ? incrementalHistoryLimit : fullHistoryLimit,
        [this, model = QPointer(this), previous = std::move(previous), incremental, generation, intentAnswers,
         finished = std::move(finished)](ProviderResult<DashboardSnapshot> result) mutable {
            // A refresh that began before a successful history deletion may carry deleted samples:
            // whatever it fetched, it publishes nothing.
            if (model && generation == historyGeneration_) {
                publishFetched(std::move(result), previous, incremental, intentAnswers == intentAnswers_);
            }
            // Runs whether or not anything was published, so each caller's `finished` runs exactly
            // once.
            finish(finished);
        });
}

void DashboardViewModel::publishFetched(ProviderResult<DashboardSnapshot> result,
                                        const std::shared_ptr<const DashboardSnapshot>& previous,
                                        bool incremental, bool askedAfterLastAnswer) {
    if (auto* error = std::get_if<std::exception_ptr>(&result)) {
        // Only the state changes: one failed poll does not say the agent went away, and the held result
        // stays until a snapshot asked for after it has arrived, which also follows an agent that started
        // again in between.
        setState(State::unavailable(shortened(errorDescription(*error))));
        return;
    }
    auto& fetched = std::get<DashboardSnapshot>(result);
    // Same revision and generation time: the snapshot, the held result and the error are all left
    // as they are; only the state is reported ready.
    if (incremental && previous->revision() == fetched.revision() &&
        previous->generatedAt() == fetched.generatedAt()) {
        setState(State::ready());
        return;
    }
    std::shared_ptr<const DashboardSnapshot> next;
    // The incremental fetch carries only the newest samples, so both histories are merged with the
    // ones held. Cooling history is thinned back to fullHistoryLimit.
    if (incremental) {
        next = std::make_shared<const DashboardSnapshot>(withHistories(
            fetched, HostHistoryMerger::merge(previous->history(), fetched.history(), fetched.host()),
            CoolingHistoryMerger::merge(previous->coolingHistory(), fetched.coolingHistory(),
                                        fullHistoryLimit)));
    } else {
        // Also the path after a history deletion. It marks history bootstrapped, so the next
        // refresh asks for only 4 samples.
        next = std::make_shared<const DashboardSnapshot>(std::move(fetched));
        historyIsBootstrapped_ = true;
    }
    setSnapshot(next);

    // The agent publishes an accepted intent's state before it answers, so a snapshot asked for after the
    // last answer arrived shows that state or a later one, unless the agent started again in between (its
    // revision restarts at 0): any other revision it brings is the agent's current one. A snapshot asked
    // for earlier may predate the answer, and counts only when it is newer.
    const auto& controlState = next->controlState();
    // Example with expected revision 7: a snapshot asked for after the last answer supersedes it
    // at 8 or at 0 (a restarted agent), but not at 7; an earlier snapshot needs 8 or more.
    const auto supersedes = [&](std::uint64_t revision) {
        return controlState && (askedAfterLastAnswer ? controlState->preferenceRevision() != revision
                                                     : controlState->preferenceRevision() > revision);
    };
    // The error stays until the agent shows a preference revision other than the one the failed
    // intent expected.
    if (coolingActionErrorExpectedRevision_ && supersedes(*coolingActionErrorExpectedRevision_)) {
        setCoolingActionError(std::nullopt);
        coolingActionErrorExpectedRevision_.reset();
    }
    // Example: while result revision 8 is held, an earlier-asked snapshot at revision 7 keeps it
    // and one at 8 clears it. A snapshot without a control state clears nothing.
    if (latestCoolingResultState_ && controlState &&
        (askedAfterLastAnswer ||
         controlState->preferenceRevision() >= latestCoolingResultState_->preferenceRevision())) {
        setLatestCoolingResultState(std::nullopt);
    }
    setState(State::ready());
}

// The appleSystem profile is sent as a return to the system, not as a profile selection.
void DashboardViewModel::selectCoolingProfile(CoolingProfile profile, Finished finished) {
    submitCoolingIntent(profile == CoolingProfile::appleSystem ? CoolingIntent::returnToAppleSystem()
                                                               : CoolingIntent::selectProfile(profile),
                        std::move(finished));
}

void DashboardViewModel::saveCustomCoolingProfile(CustomCoolingProfile profile, Finished finished) {
    submitCoolingIntent(CoolingIntent::saveCustomProfile(std::move(profile)), std::move(finished));
}

void DashboardViewModel::selectCustomCoolingProfile(UUID id, Finished finished) {
    submitCoolingIntent(CoolingIntent::selectCustomProfile(id), std::move(finished));
}

void DashboardViewModel::deleteCustomCoolingProfile(UUID id, Finished finished) {
    submitCoolingIntent(CoolingIntent::deleteCustomProfile(id), std::move(finished));
}

void DashboardViewModel::beginCoolNow(CoolNowDuration duration, Finished finished) {
    submitCoolingIntent(CoolingIntent::beginCoolNow(duration), std::move(finished));
}

void DashboardViewModel::stopCoolNow(Finished finished) {
    submitCoolingIntent(CoolingIntent::stopCoolNow(), std::move(finished));
}

void DashboardViewModel::returnCoolingToApple(Finished finished) {
    submitCoolingIntent(CoolingIntent::returnToAppleSystem(), std::move(finished));
}

// Also forgets the expected revision, so a later snapshot has nothing to compare against.
void DashboardViewModel::clearCoolingActionError() {
    setCoolingActionError(std::nullopt);
    coolingActionErrorExpectedRevision_.reset();
}

// One intent at a time: a request made while another is pending is dropped without an error,
// though its `finished` still runs.
void DashboardViewModel::submitCoolingIntent(CoolingIntent intent, Finished finished) {
    if (pendingCoolingIntent_) {
        finish(finished);
        return;
    }
    // The expected revision comes from the held intent result when there is one. A queued
    // follow-up therefore builds on the agent's last answer rather than on an older snapshot.
    const auto controlState = coolingControlState();
    if (!controlState) {
        setCoolingActionError(tr("Cooling status is unavailable. Refresh and try again."));
        finish(finished);
        return;
    }
    setPendingCoolingIntent(intent);
    setCoolingActionError(std::nullopt);
    coolingActionErrorExpectedRevision_.reset();

    // A fresh ID for each submission; publishIntentResult accepts only an answer that echoes it.
    const UUID intentID = UUID::random();
    const std::uint64_t expectedRevision = controlState->preferenceRevision();
    provider_->submitCoolingIntent(
        intentID, expectedRevision, std::move(intent),
        [this, model = QPointer(this), intentID, expectedRevision,
         finished = std::move(finished)](ProviderResult<CoolingIntentResult> result) mutable {
            // If the model is gone the answer is dropped, but `finished` still runs.
            if (model) {
                publishIntentResult(std::move(result), intentID, expectedRevision);
            }
            finish(finished);
        });
}

void DashboardViewModel::publishIntentResult(ProviderResult<CoolingIntentResult> result, const UUID& intentID,
                                             std::uint64_t expectedRevision) {
    // Counted for every answer, including failures and mismatched ones, so fetches in flight learn
    // that one arrived.
    ++intentAnswers_;
    if (auto* error = std::get_if<std::exception_ptr>(&result)) {
        setCoolingActionError(shortened(errorDescription(*error)));
        coolingActionErrorExpectedRevision_ = expectedRevision;
    } else if (auto& answer = std::get<CoolingIntentResult>(result); answer.intentID != intentID) {
        setCoolingActionError(tr("Cooling service returned an unrelated response. Refresh and try again."));
        coolingActionErrorExpectedRevision_ = expectedRevision;
    } else {
        // Accepted and rejected answers both carry the agent's control state, and it replaces the
        // held one.
        setLatestCoolingResultState(std::move(answer.controlState));
        if (const auto* rejected = std::get_if<CoolingIntentOutcome::Rejected>(&answer.outcome.value)) {
            setCoolingActionError(shortened(rejectionMessage(rejected->reason)));
            coolingActionErrorExpectedRevision_ = expectedRevision;
        }
    }
    // Cleared last, so observers of the pending intent see the error and the result state already
    // in place.
    setPendingCoolingIntent(std::nullopt);
}

// Each case is handled inside the switch; the return after it covers values outside the listed
// cases.
QString DashboardViewModel::rejectionMessage(CoolingIntentRejection rejection) {
    switch (rejection) {
    case CoolingIntentRejection::staleRevision:
        return tr("Cooling settings changed. Refresh and try again.");
    case CoolingIntentRejection::conflictingIntentID:
        return tr("This cooling request conflicts with an earlier request.");
    case CoolingIntentRejection::notControllable:
        return tr("Fan control is unavailable on this Mac right now.");
    case CoolingIntentRejection::maintenanceInProgress:
        return tr("Cooling maintenance is in progress. Try again shortly.");
    case CoolingIntentRejection::invalidForCurrentState:
        return tr("That action is not available in the current cooling state.");
    }
    return tr("That action is not available in the current cooling state.");
}

void DashboardViewModel::deleteHistory(Finished finished) {
    provider_->deleteHistory([this, model = QPointer(this),
                              finished = std::move(finished)](ProviderResult<std::monostate> result) mutable {
        if (!model) {
            finish(finished);
            return;
        }
        // On failure the generation is not raised: the history stays bootstrapped and refreshes in
        // flight still publish.
        if (auto* error = std::get_if<std::exception_ptr>(&result)) {
            setState(State::unavailable(shortened(errorDescription(*error))));
            finish(finished);
            return;
        }
        // Raising the generation makes every refresh begun earlier publish nothing, since it may
        // carry deleted samples. Clearing the bootstrapped flag makes the next refresh fetch the
        // full 600.
        ++historyGeneration_;
        historyIsBootstrapped_ = false;
        // `finished` waits for that full fetch to publish.
        refresh(std::move(finished));
    });
}

// Like every setter below, it assigns and then emits, even when the value is unchanged.
void DashboardViewModel::setState(State state) {
    state_ = std::move(state);
    emit stateChanged(state_);
}

void DashboardViewModel::setSnapshot(std::shared_ptr<const DashboardSnapshot> snapshot) {
    snapshot_ = std::move(snapshot);
    emit snapshotChanged(snapshot_);
}

void DashboardViewModel::setPendingCoolingIntent(std::optional<CoolingIntent> intent) {
    pendingCoolingIntent_ = std::move(intent);
    emit pendingCoolingIntentChanged(pendingCoolingIntent_);
}

void DashboardViewModel::setCoolingActionError(std::optional<QString> message) {
    coolingActionError_ = std::move(message);
    emit coolingActionErrorChanged(coolingActionError_);
}

// Clearing it makes coolingControlState() fall back to the snapshot's state.
void DashboardViewModel::setLatestCoolingResultState(std::optional<CoolingControlState> controlState) {
    latestCoolingResultState_ = std::move(controlState);
    emit latestCoolingResultStateChanged(latestCoolingResultState_);
}

} // namespace orvella
