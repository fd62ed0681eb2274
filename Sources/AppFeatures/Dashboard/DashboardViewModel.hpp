// The app's one source of dashboard data and the only sender of cooling intents: polls the agent every
// 5 s, merges the history it holds with each poll's newest samples, and turns the user's cooling choices
// into intents, one at a time. Lives on the GUI thread; every outcome is published in its properties.
#pragma once

#include <AppFeatures/Dashboard/ContinuousSleeping.hpp>
#include <AppFeatures/Dashboard/DashboardProviding.hpp>
#include <AppFeatures/Dashboard/DashboardSection.hpp>
#include <DomainModels/CoolNowDuration.hpp>
#include <DomainModels/CoolingControlState.hpp>
#include <DomainModels/CoolingIntent.hpp>
#include <DomainModels/CoolingProfile.hpp>
#include <DomainModels/CustomCoolingProfile.hpp>
#include <DomainModels/DashboardSnapshot.hpp>
#include <Platform/UUID/UUID.hpp>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace orvella {

class DashboardViewModel final : public QObject {
    Q_OBJECT

public:
    struct State {
        struct Unavailable {
            QString message;
            friend bool operator==(const Unavailable&, const Unavailable&) = default;
        };
        struct Connecting {
            friend bool operator==(const Connecting&, const Connecting&) = default;
        };
        struct Ready {
            friend bool operator==(const Ready&, const Ready&) = default;
        };

        std::variant<Unavailable, Connecting, Ready> value;

        static State unavailable(QString message) { return {Unavailable{std::move(message)}}; }
        static State connecting() { return {Connecting{}}; }
        static State ready() { return {Ready{}}; }

        friend bool operator==(const State&, const State&) = default;
    };

    // Runs when an operation has published its outcome.
    using Finished = std::function<void()>;

    static constexpr std::int64_t fullHistoryLimit = 600;
    static constexpr std::int64_t incrementalHistoryLimit = 4;
    static constexpr qsizetype maximumMessageCharacters = 240;
    // The pause between the end of one poll and the start of the next.
    static constexpr Duration pollingInterval = Duration::seconds(5);

    // Starts nothing. The sleeper measures the polling interval (the continuous clock in the app).
    DashboardViewModel(std::unique_ptr<DashboardProviding> provider,
                       std::unique_ptr<ContinuousSleeping> sleeper, QObject* parent = nullptr);
    ~DashboardViewModel() override;

    // Published properties: each assignment emits the property's signal, even with an unchanged value.
    const State& state() const { return state_; }
    // Absent until the first successful refresh, never emptied afterwards.
    const std::shared_ptr<const DashboardSnapshot>& snapshot() const { return snapshot_; }
    DashboardSection selectedSection() const { return selectedSection_; }
    void setSelectedSection(DashboardSection section);
    bool showsAdvancedDetails() const { return showsAdvancedDetails_; }
    void setShowsAdvancedDetails(bool shows);
    // The one intent in flight.
    const std::optional<CoolingIntent>& pendingCoolingIntent() const { return pendingCoolingIntent_; }
    // The message of the last failed, rejected or unanswered intent.
    const std::optional<QString>& coolingActionError() const { return coolingActionError_; }
    // The control state of the last intent result, until a snapshot asked for after it arrived, or one
    // with a newer preference revision, comes in, or a poll fails.
    const std::optional<CoolingControlState>& latestCoolingResultState() const {
        return latestCoolingResultState_;
    }

    // The control state the cooling screen shows and every intent's expected revision comes from: the last
    // intent result's while it is held, else the snapshot's.
    std::optional<CoolingControlState> coolingControlState() const;

    // Starts the polling loop (refresh, then 5 s, until stopped) unless it already runs.
    void start();
    // Ends the polling loop; a later start() begins a new one. A refresh under way still publishes.
    void stop();
    // One fetch and publish.
    void refresh(Finished finished = {});

    void selectCoolingProfile(CoolingProfile profile, Finished finished = {});
    void saveCustomCoolingProfile(CustomCoolingProfile profile, Finished finished = {});
    void selectCustomCoolingProfile(UUID id, Finished finished = {});
    void deleteCustomCoolingProfile(UUID id, Finished finished = {});
    void beginCoolNow(CoolNowDuration duration, Finished finished = {});
    void stopCoolNow(Finished finished = {});
    void returnCoolingToApple(Finished finished = {});
    void clearCoolingActionError();

    // Deletes the agent's history and, when that succeeded, takes a full history afresh.
    void deleteHistory(Finished finished = {});

signals:
    void stateChanged(const orvella::DashboardViewModel::State& state);
    void snapshotChanged(const std::shared_ptr<const orvella::DashboardSnapshot>& snapshot);
    void selectedSectionChanged(orvella::DashboardSection section);
    void showsAdvancedDetailsChanged(bool shows);
    void pendingCoolingIntentChanged(const std::optional<orvella::CoolingIntent>& intent);
    void coolingActionErrorChanged(const std::optional<QString>& message);
    void latestCoolingResultStateChanged(const std::optional<orvella::CoolingControlState>& controlState);

private:
    struct PollingTask;

    void poll(const std::shared_ptr<PollingTask>& task);
    // `askedAfterLastAnswer`: no intent was answered while the fetch ran.
    void publishFetched(ProviderResult<DashboardSnapshot> result,
                        const std::shared_ptr<const DashboardSnapshot>& previous, bool incremental,
                        bool askedAfterLastAnswer);
    void submitCoolingIntent(CoolingIntent intent, Finished finished);
    void publishIntentResult(ProviderResult<CoolingIntentResult> result, const UUID& intentID,
                             std::uint64_t expectedRevision);
    static QString rejectionMessage(CoolingIntentRejection rejection);

    void setState(State state);
    void setSnapshot(std::shared_ptr<const DashboardSnapshot> snapshot);
    void setPendingCoolingIntent(std::optional<CoolingIntent> intent);
    void setCoolingActionError(std::optional<QString> message);
    void setLatestCoolingResultState(std::optional<CoolingControlState> controlState);

    State state_ = State::connecting();
    std::shared_ptr<const DashboardSnapshot> snapshot_;
    DashboardSection selectedSection_ = DashboardSection::overview;
    bool showsAdvancedDetails_ = false;
    std::optional<CoolingIntent> pendingCoolingIntent_;
    std::optional<QString> coolingActionError_;
    std::optional<CoolingControlState> latestCoolingResultState_;
    std::unique_ptr<DashboardProviding> provider_;
    std::unique_ptr<ContinuousSleeping> sleeper_;
    std::shared_ptr<PollingTask> refreshTask_;
    bool historyIsBootstrapped_ = false;
    // Raised by every successful history deletion: a refresh begun under an older generation read history
    // that no longer exists and publishes nothing.
    std::uint64_t historyGeneration_ = 0;
    std::optional<std::uint64_t> coolingActionErrorExpectedRevision_;
    // Counts the intents answered (or failed), so that a fetch knows whether one came in while it ran.
    std::uint64_t intentAnswers_ = 0;
};

} // namespace orvella
