// Reading seat0's active session through sd-login.
#include <Platform/ConsoleUser/LogindConsoleUserSource.hpp>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <pwd.h>
#include <systemd/sd-login.h>
#include <unistd.h>
#include <vector>

namespace orvella {
namespace {

struct FreeString {
    void operator()(char* text) const { std::free(text); }
};
using OwnedString = std::unique_ptr<char, FreeString>;

// This login library cannot name a session's user, so the user database does.
std::string userName(uid_t uid) {
    long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 4096);
    while (true) {
        passwd entry{};
        passwd* found = nullptr;
        const int error = ::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found);
        if (error == ERANGE && buffer.size() < (1U << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        return error == 0 && found != nullptr && found->pw_name != nullptr ? std::string(found->pw_name)
                                                                           : std::string();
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
