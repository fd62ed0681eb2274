// Where the console user comes from; asked afresh on every call.
#pragma once

#include <Platform/ConsoleUser/ConsoleUser.hpp>
#include <optional>

namespace orvella {

class ConsoleUserSource {
public:
    virtual ~ConsoleUserSource() = default;
    // No value when there is no console at all (no seat, no login manager).
    virtual std::optional<ConsoleUser> currentConsoleUser() const = 0;
};

} // namespace orvella
