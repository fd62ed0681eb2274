// The dashboard model's one source of agent data: the dashboard, history deletion and cooling intents.
#pragma once

#include <AppAgentContracts/CoolingIntentResult.hpp>
#include <DomainModels/CoolingIntent.hpp>
#include <DomainModels/DashboardSnapshot.hpp>
#include <Platform/UUID/UUID.hpp>
#include <cstdint>
#include <exception>
#include <functional>
#include <variant>

namespace orvella {

// What one call delivers: its value, or the error it failed with. A rejected intent is a value.
template <typename Value> using ProviderResult = std::variant<Value, std::exception_ptr>;

class DashboardProviding {
public:
    using FetchCompletion = std::function<void(ProviderResult<DashboardSnapshot>)>;
    using DeleteCompletion = std::function<void(ProviderResult<std::monostate>)>;
    using IntentCompletion = std::function<void(ProviderResult<CoolingIntentResult>)>;

    virtual ~DashboardProviding() = default;

    // Every operation returns at once and runs its completion exactly once, later, on the thread that
    // called it (the app's GUI thread), never within the call itself. A completion still due when the
    // provider is destroyed never runs.

    // The agent's latest snapshot with up to `historyLimit` history samples.
    virtual void fetchDashboard(std::int64_t historyLimit, FetchCompletion completion) = 0;
    virtual void deleteHistory(DeleteCompletion completion) = 0;
    virtual void submitCoolingIntent(UUID intentID, std::uint64_t expectedRevision, CoolingIntent intent,
                                     IntentCompletion completion) = 0;
};

} // namespace orvella
