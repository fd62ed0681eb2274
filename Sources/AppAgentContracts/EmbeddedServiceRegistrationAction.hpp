// What to do with an embedded service now: leave it, register it, or unregister and register it again.
#pragma once

#include <RuntimePrimitives/RawValueTable.hpp>
#include <array>
#include <string_view>

namespace orvella {

// register_ carries an underscore only because the plain word is reserved in C++; its raw value is
// "register".
enum class EmbeddedServiceRegistrationAction { none, register_, reregister };

inline constexpr EnumCaseTable<EmbeddedServiceRegistrationAction, std::string_view, 3>
    embeddedServiceRegistrationActionCases{{
        {EmbeddedServiceRegistrationAction::none, "none"},
        {EmbeddedServiceRegistrationAction::register_, "register"},
        {EmbeddedServiceRegistrationAction::reregister, "reregister"},
    }};
static_assert(listsEveryCaseOnce(embeddedServiceRegistrationActionCases));
inline constexpr std::array<EmbeddedServiceRegistrationAction, 3> allEmbeddedServiceRegistrationActions =
    allCasesIn(embeddedServiceRegistrationActionCases);

std::string_view rawValue(EmbeddedServiceRegistrationAction action);

} // namespace orvella
