// The user at the machine's console, as the helper's admission check asks for it.
#pragma once

#include <string>
#include <sys/types.h>

namespace orvella {

// The name reported while only the login screen (a greeter) holds the console: nobody is logged in.
inline constexpr const char* loginWindowUserName = "loginwindow";

struct ConsoleUser {
    std::string name;
    uid_t userIdentifier = 0;

    bool operator==(const ConsoleUser&) const = default;
};

} // namespace orvella
