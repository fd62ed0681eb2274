// A dashboard model for pictures and tests of the window: a provider that answers every fetch with the one
// snapshot or the one failure it was given, polling that never wakes, and a model that holds what its first
// fetch gave.
#pragma once

#include <AppFeatures/Dashboard/ContinuousSleeping.hpp>
#include <AppFeatures/Dashboard/DashboardProviding.hpp>
#include <AppFeatures/Dashboard/DashboardViewModel.hpp>
#include <memory>
#include <optional>
#include <string>

namespace orvella::test {

// Answers each fetch a turn of the event loop later: with the snapshot, else with the failure; with neither,
// never. Deletions and intents are never answered.
class FixedDashboardProvider final : public DashboardProviding {
public:
    FixedDashboardProvider(std::optional<DashboardSnapshot> snapshot, std::string failure);

    void fetchDashboard(std::int64_t historyLimit, FetchCompletion completion) override;
    void deleteHistory(DeleteCompletion completion) override;
    void submitCoolingIntent(UUID intentID, std::uint64_t expectedRevision, CoolingIntent intent,
                             IntentCompletion completion) override;

private:
    std::optional<DashboardSnapshot> snapshot_;
    std::string failure_;
    // Answers still due when the provider goes are dropped.
    std::shared_ptr<int> alive_ = std::make_shared<int>();
};

// The polling interval never ends.
class NeverWakingSleeper final : public ContinuousSleeping {
public:
    std::unique_ptr<Sleep> sleep(Duration duration, std::function<void()> woken) override;
};

// A model over those two that holds the snapshot, or the failure's message, of one fetch it has already
// made; with neither, one still connecting. Runs the event loop until that fetch is answered.
std::unique_ptr<DashboardViewModel> fetchedDashboardModel(std::optional<DashboardSnapshot> snapshot,
                                                          std::string failure = {});

} // namespace orvella::test
