// The console user from the login manager: the user of the active session on seat0.
#pragma once

#include <Platform/ConsoleUser/ConsoleUserSource.hpp>
#include <optional>
#include <string>

namespace orvella {

class LogindConsoleUserSource final : public ConsoleUserSource {
public:
    // What the login manager says about the active session of seat0.
    struct ActiveSession {
        std::string sessionClass;
        uid_t userIdentifier = 0;
        // Empty when the login manager could not name the user.
        std::string userName;
    };

    std::optional<ConsoleUser> currentConsoleUser() const override;

    // A greeter session is the login screen, reported as "loginwindow"; any other session is its user.
    static std::optional<ConsoleUser> consoleUser(const std::optional<ActiveSession>& session);

private:
    static std::optional<ActiveSession> activeSessionOfSeat0();
};

} // namespace orvella
