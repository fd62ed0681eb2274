// Reading seat0's active session through sd-login.
#include <Platform/ConsoleUser/LogindConsoleUserSource.hpp>
#include <Platform/Posix/Accounts.hpp>
#include <cstdlib>
#include <memory>
#include <system_error>
#include <systemd/sd-login.h>

namespace orvella {
namespace {

struct FreeString {
    void operator()(char* text) const { std::free(text); }
};
using OwnedString = std::unique_ptr<char, FreeString>;

// This login library cannot name a session's user, so the user database does.
std::string userName(uid_t uid) {
    try {
        const auto account = posix::userWithID(uid);
        return account ? account->name : std::string();
    } catch (const std::system_error&) {
        return std::string();
    }
}

} // namespace

std::optional<ConsoleUser> LogindConsoleUserSource::currentConsoleUser() const {
    return consoleUser(activeSessionOfSeat0());
}

std::optional<ConsoleUser> LogindConsoleUserSource::consoleUser(const std::optional<ActiveSession>& session) {
    if (!session) {
        return std::nullopt;
    }
    if (session->sessionClass == "greeter") {
        return ConsoleUser{loginWindowUserName, session->userIdentifier};
    }
    return ConsoleUser{session->userName, session->userIdentifier};
}

std::optional<LogindConsoleUserSource::ActiveSession> LogindConsoleUserSource::activeSessionOfSeat0() {
    char* rawSession = nullptr;
    uid_t uid = 0;
    // Fails without a seat0 or without a running login manager: then nobody is at the console.
    if (sd_seat_get_active("seat0", &rawSession, &uid) < 0 || rawSession == nullptr) {
        std::free(rawSession);
        return std::nullopt;
    }
    const OwnedString session(rawSession);
    char* rawClass = nullptr;
    if (sd_session_get_class(session.get(), &rawClass) < 0 || rawClass == nullptr) {
        std::free(rawClass);
        return std::nullopt; // a session we cannot classify could be the login screen
    }
    const OwnedString sessionClass(rawClass);
    return ActiveSession{sessionClass.get(), uid, userName(uid)};
}

} // namespace orvella
