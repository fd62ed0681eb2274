// Look-ups in the user and group databases, by name or by identifier.
#pragma once

#include <optional>
#include <string>
#include <sys/types.h>

namespace orvella::posix {

struct UserAccount {
    std::string name;
    uid_t userID = 0;
    gid_t groupID = 0;
    std::string homeDirectory;
};

struct GroupAccount {
    std::string name;
    gid_t groupID = 0;
};

// None when the database has no such entry; std::system_error when it cannot be read.
std::optional<UserAccount> userNamed(const std::string& name);
std::optional<UserAccount> userWithID(uid_t userID);
std::optional<GroupAccount> groupNamed(const std::string& name);

} // namespace orvella::posix
