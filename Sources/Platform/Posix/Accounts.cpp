// Reentrant account look-ups with a buffer that grows until the entry fits.
#include <Platform/Posix/Accounts.hpp>
#include <Platform/Posix/SystemError.hpp>
#include <cerrno>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace orvella::posix {
namespace {

// No entry in the databases comes near this; a source that keeps asking for more is broken.
constexpr std::size_t largestBuffer = std::size_t{1} << 20;

// Runs a getpwnam_r-style call until its buffer is large enough; `call(entry, buffer, size, found)`
// returns the call's error number. The entry points into the buffer, so `convert` copies it out.
template <typename Entry, typename Call, typename Convert>
auto lookUp(int sizeHint, Call call, Convert convert, const std::string& what)
    -> std::optional<decltype(convert(std::declval<const Entry&>()))> {
    const long suggested = ::sysconf(sizeHint);
    std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 4096);
    while (true) {
        Entry entry{};
        Entry* found = nullptr;
        const int error = call(&entry, buffer.data(), buffer.size(), &found);
        if (error == ERANGE && buffer.size() < largestBuffer) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        // Several sources report a missing entry as one of these instead of a null result.
        if (error == 0 || error == ENOENT || error == ESRCH || error == EBADF || error == EPERM) {
            if (found == nullptr) {
                return std::nullopt;
            }
            return convert(entry);
        }
        throwErrno(error, "cannot look up " + what);
    }
}

UserAccount userAccount(const passwd& entry) {
    return UserAccount{.name = entry.pw_name != nullptr ? entry.pw_name : "",
                       .userID = entry.pw_uid,
                       .groupID = entry.pw_gid,
                       .homeDirectory = entry.pw_dir != nullptr ? entry.pw_dir : ""};
}

GroupAccount groupAccount(const group& entry) {
    return GroupAccount{.name = entry.gr_name != nullptr ? entry.gr_name : "", .groupID = entry.gr_gid};
}

} // namespace

std::optional<UserAccount> userNamed(const std::string& name) {
    return lookUp<passwd>(
        _SC_GETPW_R_SIZE_MAX,
        [&](passwd* entry, char* buffer, std::size_t size, passwd** found) {
            return ::getpwnam_r(name.c_str(), entry, buffer, size, found);
        },
        userAccount, "user " + name);
}

std::optional<UserAccount> userWithID(uid_t userID) {
    return lookUp<passwd>(
        _SC_GETPW_R_SIZE_MAX,
        [&](passwd* entry, char* buffer, std::size_t size, passwd** found) {
            return ::getpwuid_r(userID, entry, buffer, size, found);
        },
        userAccount, "user " + std::to_string(userID));
}

std::optional<GroupAccount> groupNamed(const std::string& name) {
    return lookUp<group>(
        _SC_GETGR_R_SIZE_MAX,
        [&](group* entry, char* buffer, std::size_t size, group** found) {
            return ::getgrnam_r(name.c_str(), entry, buffer, size, found);
        },
        groupAccount, "group " + name);
}

} // namespace orvella::posix
