// Where an embedded service stands with the platform's service manager, as the registration rules see it.
#pragma once

#include <RuntimePrimitives/RawValueTable.hpp>
#include <array>
#include <cstdint>
#include <string_view>

namespace orvella {

enum class EmbeddedServiceStatus { notRegistered, enabled, requiresApproval, notFound };

inline constexpr EnumCaseTable<EmbeddedServiceStatus, std::string_view, 4> embeddedServiceStatusCases{{
    {EmbeddedServiceStatus::notRegistered, "notRegistered"},
    {EmbeddedServiceStatus::enabled, "enabled"},
    {EmbeddedServiceStatus::requiresApproval, "requiresApproval"},
    {EmbeddedServiceStatus::notFound, "notFound"},
}};
static_assert(listsEveryCaseOnce(embeddedServiceStatusCases));
inline constexpr std::array<EmbeddedServiceStatus, 4> allEmbeddedServiceStatuses =
    allCasesIn(embeddedServiceStatusCases);

std::string_view rawValue(EmbeddedServiceStatus status);

// The platform's status codes are 0 not registered, 1 enabled, 2 requires approval and 3 not found. Codes
// compare as unsigned numbers, so 3 and every code the platform may add later (or a negative one) is
// notFound.
constexpr EmbeddedServiceStatus embeddedServiceStatus(std::int64_t platformCode) {
    switch (static_cast<std::uint64_t>(platformCode)) {
    case 0:
        return EmbeddedServiceStatus::notRegistered;
    case 1:
        return EmbeddedServiceStatus::enabled;
    case 2:
        return EmbeddedServiceStatus::requiresApproval;
    default:
        return EmbeddedServiceStatus::notFound;
    }
}

} // namespace orvella
