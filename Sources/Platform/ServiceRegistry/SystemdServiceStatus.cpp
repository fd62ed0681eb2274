// The status of a service from its manager's listing of the service's unit files.
#include <Platform/CodeIdentity/CodeRequirementChecker.hpp>
#include <Platform/ServiceRegistry/ServiceRegistry.hpp>
#include <Platform/ServiceRegistry/SystemdServiceStatus.hpp>
#include <array>
#include <string_view>
#include <system_error>

namespace orvella {
namespace {

// Enabled counts toward 1, notEnabled toward 0 or 2, and unusable forces 3.
enum class UnitState { enabled, notEnabled, unusable };

// Only the listed state names are known; "static", "generated", "alias" or any name not listed
// counts as unusable.
UnitState classify(std::string_view state) {
    constexpr std::array<std::string_view, 2> enabled{"enabled", "enabled-runtime"};
    constexpr std::array<std::string_view, 5> notEnabled{"disabled", "masked", "masked-runtime", "linked",
                                                         "linked-runtime"};
    for (const auto candidate : enabled) {
        if (state == candidate) {
            return UnitState::enabled;
        }
    }
    for (const auto candidate : notEnabled) {
        if (state == candidate) {
            return UnitState::notEnabled;
        }
    }
    return UnitState::unusable;
}

} // namespace

// The first missing, untrusted or unusable unit returns 3 at once: socket "enabled" and service
// "static" give 3, socket "enabled" and service "disabled" give 2 with an approval outstanding and
// 0 without.
std::int64_t
systemdServiceStatusCode(const SystemdServiceObservation& observation,
                         const std::function<bool(const std::filesystem::path&)>& protectedLocation) {
    if (!observation.managerAnswered || observation.units.empty()) {
        return ServiceRegistry::notFoundCode;
    }
    bool allEnabled = true;
    for (const auto& unit : observation.units) {
        if (!unit || !protectedLocation(unit->path)) {
            return ServiceRegistry::notFoundCode;
        }
        switch (classify(unit->state)) {
        case UnitState::unusable:
            return ServiceRegistry::notFoundCode;
        case UnitState::notEnabled:
            allEnabled = false;
            break;
        case UnitState::enabled:
            break;
        }
    }
    if (allEnabled) {
        return ServiceRegistry::enabledCode;
    }
    return observation.approvalOutstanding ? ServiceRegistry::requiresApprovalCode
                                           : ServiceRegistry::notRegisteredCode;
}

// Relative paths and any resolution error, such as a dangling link, count as unprotected; the
// folder checked is the resolved parent of the listed path, and the file is checked with its links
// resolved.
bool isProtectedUnitFileLocation(const std::filesystem::path& path) {
    if (!path.is_absolute()) {
        return false;
    }
    std::error_code error;
    const auto file = std::filesystem::canonical(path, error);
    if (error) {
        return false;
    }
    const auto folder = std::filesystem::canonical(path.parent_path(), error);
    return !error && isRootProtectedLocation(file) && isRootProtectedLocation(folder);
}

} // namespace orvella
