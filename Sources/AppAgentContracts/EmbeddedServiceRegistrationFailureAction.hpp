// What to do after a registration attempt inside a re-registration failed.
#pragma once

#include <RuntimePrimitives/Duration.hpp>
#include <array>
#include <string_view>
#include <variant>

namespace orvella {

struct EmbeddedServiceRegistrationFailureAction {
    // Wait this long, then register again.
    struct Retry {
        Duration after;
        friend constexpr bool operator==(const Retry&, const Retry&) = default;
    };
    // The call reported an error, yet the manager already shows the service enabled or awaiting approval:
    // the re-registration counts as done.
    struct AcceptObservedState {
        friend constexpr bool operator==(const AcceptObservedState&, const AcceptObservedState&) = default;
    };
    // Give up with the last attempt's error.
    struct Fail {
        friend constexpr bool operator==(const Fail&, const Fail&) = default;
    };
    using Value = std::variant<Retry, AcceptObservedState, Fail>;

    Value value;

    static constexpr EmbeddedServiceRegistrationFailureAction retry(Duration after) { return {Retry{after}}; }
    static constexpr EmbeddedServiceRegistrationFailureAction acceptObservedState() {
        return {AcceptObservedState{}};
    }
    static constexpr EmbeddedServiceRegistrationFailureAction fail() { return {Fail{}}; }

    friend constexpr bool operator==(const EmbeddedServiceRegistrationFailureAction&,
                                     const EmbeddedServiceRegistrationFailureAction&) = default;
};

inline constexpr std::array<std::string_view, 3> embeddedServiceRegistrationFailureActionCaseNames{
    "retry", "acceptObservedState", "fail"};
static_assert(std::variant_size_v<EmbeddedServiceRegistrationFailureAction::Value> ==
              embeddedServiceRegistrationFailureActionCaseNames.size());

} // namespace orvella
