// Resolution of the system's folders from the environment, the XDG defaults and the fixed system places.
#include <Platform/Paths/Paths.hpp>
#include <Platform/Posix/Accounts.hpp>
#include <Platform/Posix/PrivateFolder.hpp>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <linux/capability.h>
#include <sys/auxv.h>
#include <sys/syscall.h>
#include <system_error>
#include <unistd.h>

namespace orvella::paths {

namespace fs = std::filesystem;

namespace {

ProcessPrivileges currentPrivileges() {
    ProcessPrivileges privileges;
    privileges.secureExecution = ::getauxval(AT_SECURE) != 0;
    ::getresuid(&privileges.realUser, &privileges.effectiveUser, &privileges.savedUser);
    ::getresgid(&privileges.realGroup, &privileges.effectiveGroup, &privileges.savedGroup);
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    std::array<__user_cap_data_struct, _LINUX_CAPABILITY_U32S_3> capabilities{};
    // Unknown capabilities count as raised.
    const bool read = ::syscall(SYS_capget, &header, capabilities.data()) == 0;
    const bool any = !read || std::any_of(capabilities.begin(), capabilities.end(),
                                          [](const auto& set) { return set.permitted != 0; });
    privileges.raisedCapabilities = any && privileges.realUser != 0;
    return privileges;
}

std::optional<gid_t> agentGroup() {
    try {
        if (const auto group = posix::groupNamed(ORVELLA_AGENT_GROUP)) {
            return group->groupID;
        }
    } catch (const std::system_error&) {
        // an unreadable group database: no agent group
    }
    return std::nullopt;
}

// Decided once: a process's privileges do not change on their own, and the group database is read only
// for a process in secure mode.
bool environmentTrusted() {
    static const bool trusted = [] {
        const auto privileges = currentPrivileges();
        return environmentMovesFolders(privileges, privileges.secureExecution ? agentGroup() : std::nullopt);
    }();
    return trusted;
}

std::string environment(const char* name) {
    const char* value = environmentTrusted() ? std::getenv(name) : nullptr;
    return value ? std::string{value} : std::string{};
}

// Relative values are ignored, as the XDG rules ask.
fs::path absoluteFromEnvironment(const char* name) {
    fs::path value{environment(name)};
    return value.is_absolute() ? value : fs::path{};
}

// $HOME, or the home folder of the user's account entry when the environment has none (a process
// started without a login environment); "/" only when the account has no usable entry.
fs::path homeDirectory() {
    if (auto home = absoluteFromEnvironment("HOME"); !home.empty()) {
        return home;
    }
    try {
        if (const auto account = posix::userWithID(::getuid())) {
            if (fs::path home{account->homeDirectory}; home.is_absolute()) {
                return home;
            }
        }
    } catch (const std::system_error&) {
        // an unreadable user database: as if the account had no entry
    }
    return fs::path{"/"};
}

fs::path userRoot(const char* override, const char* xdg, const char* fallbackBelowHome) {
    if (auto moved = absoluteFromEnvironment(override); !moved.empty()) {
        return moved;
    }
    if (auto xdgRoot = absoluteFromEnvironment(xdg); !xdgRoot.empty()) {
        return xdgRoot;
    }
    return homeDirectory() / fallbackBelowHome;
}

fs::path systemRoot(const char* override, const char* fallback) {
    if (auto moved = absoluteFromEnvironment(override); !moved.empty()) {
        return moved;
    }
    return fs::path{fallback};
}

fs::path runtimeDirectory() {
    if (auto moved = absoluteFromEnvironment("ORVELLA_RUNTIME_DIR"); !moved.empty()) {
        return moved;
    }
    return absoluteFromEnvironment("XDG_RUNTIME_DIR");
}

} // namespace

// A process started with raised rights (the helper's kind: set-user-ID, file capabilities, a group that
// opens files or devices) must not let whoever started it choose where it reads and writes, so it ignores
// the environment, as secure_getenv does. The installed agent is set-group-ID too, to a group of its own
// that grants nothing but the helper's recognition: no file, device or other program trusts that group,
// since the agent keeps what it writes in folders closed to its group; and it keeps its user's ids and
// capabilities. Whatever HOME, XDG_* and ORVELLA_* choose for it is then that user's own business, as
// set-group-ID helpers such as crontab and utempter leave their user's variables to their user where their
// group guards nothing: it reads them. The loader's variables (LD_PRELOAD and its kind) stay ignored, by the
// loader itself, whatever is decided here.
bool environmentMovesFolders(const ProcessPrivileges& privileges, std::optional<gid_t> agentGroup) {
    if (!privileges.secureExecution) {
        return true;
    }
    const bool ownUser = privileges.effectiveUser == privileges.realUser &&
                         privileges.savedUser == privileges.realUser && !privileges.raisedCapabilities;
    const bool agentsGroupOnly =
        agentGroup && privileges.effectiveGroup != privileges.realGroup &&
        privileges.effectiveGroup == *agentGroup &&
        (privileges.savedGroup == *agentGroup || privileges.savedGroup == privileges.realGroup);
    return ownUser && agentsGroupOnly;
}

fs::path userLogsDirectory() {
    return userRoot("ORVELLA_STATE_HOME", "XDG_STATE_HOME", ".local/state") / "Orvella" / "Logs";
}

fs::path systemLogsDirectory() {
    return systemRoot("ORVELLA_SYSTEM_LOG_DIR", "/var/log/Orvella");
}

fs::path applicationSupportDirectory() {
    return userRoot("ORVELLA_DATA_HOME", "XDG_DATA_HOME", ".local/share") / "Orvella";
}

fs::path defaultsDirectory() {
    return userRoot("ORVELLA_CONFIG_HOME", "XDG_CONFIG_HOME", ".config") / "Orvella";
}

fs::path helperRecoveryJournal() {
    return systemRoot("ORVELLA_SYSTEM_STATE_DIR", "/var/lib/orvella") / "helper-recovery";
}

fs::path userServiceSocketDirectory() {
    auto runtime = runtimeDirectory();
    if (runtime.empty()) {
        runtime = fs::path{"/run/user"} / std::to_string(::getuid());
    }
    return runtime / "orvella";
}

fs::path systemServiceSocketDirectory() {
    return systemRoot("ORVELLA_SYSTEM_RUNTIME_DIR", "/run/orvella");
}

fs::path virtualMacDirectory() {
    if (auto moved = absoluteFromEnvironment("ORVELLA_VIRTUAL_MAC_DIR"); !moved.empty()) {
        return moved;
    }
    return systemServiceSocketDirectory() / "virtual-mac";
}

fs::path procDirectory() {
    return systemRoot("ORVELLA_PROC_ROOT", "/proc");
}

fs::path sysDirectory() {
    return systemRoot("ORVELLA_SYS_ROOT", "/sys");
}

fs::path bundleDirectory() {
    if (auto moved = absoluteFromEnvironment("ORVELLA_BUNDLE_DIR"); !moved.empty()) {
        return moved;
    }
    // Programs sit in <bundle>/MacOS/; the build tree mirrors the installed layout.
    std::error_code error;
    const auto executable = fs::read_symlink("/proc/self/exe", error);
    if (error) {
        return fs::path{};
    }
    return executable.parent_path().parent_path();
}

fs::path bundleResourcesDirectory() {
    return bundleDirectory() / "Resources";
}

fs::path userTemporaryDirectory() {
    if (auto runtime = runtimeDirectory(); !runtime.empty()) {
        return runtime;
    }
    fs::path base = systemRoot("ORVELLA_TMPDIR", "/tmp");
    const fs::path directory = base / ("orvella-" + std::to_string(::getuid()));
    try {
        posix::makePrivateFolder(directory, 0700, ::getuid());
    } catch (const std::system_error& error) {
        throw TemporaryDirectoryError(error.what());
    }
    return directory;
}

} // namespace orvella::paths
