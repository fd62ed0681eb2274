// Every file-system location the system uses, computed in one place. Each root can be moved by an
// ORVELLA_* environment variable (tests run in a temporary folder); production needs none of them.
//
//   ORVELLA_STATE_HOME    replaces $XDG_STATE_HOME  (default ~/.local/state)
//   ORVELLA_DATA_HOME     replaces $XDG_DATA_HOME   (default ~/.local/share)
//   ORVELLA_CONFIG_HOME   replaces $XDG_CONFIG_HOME (default ~/.config)
//   ORVELLA_RUNTIME_DIR   replaces $XDG_RUNTIME_DIR (user sockets and the temporary directory)
//   ORVELLA_TMPDIR        replaces /tmp, where the temporary directory lives without a runtime directory
//   ORVELLA_SYSTEM_LOG_DIR, ORVELLA_SYSTEM_STATE_DIR, ORVELLA_SYSTEM_RUNTIME_DIR
//                         replace /var/log/Orvella, /var/lib/orvella and /run/orvella
//   ORVELLA_VIRTUAL_MAC_DIR replaces <system runtime>/virtual-mac, the virtual device's sockets
//   ORVELLA_BUNDLE_DIR    replaces the bundle folder found from the running program
//   ORVELLA_PROC_ROOT, ORVELLA_SYS_ROOT
//                         replace /proc and /sys, where the machine's statistics are read
//
// A process that runs with raised privileges (set-user-ID, set-group-ID or file capabilities) ignores
// every one of these, and HOME and the XDG_* variables too: it uses the fixed places. The one exception is
// the installed agent, set-group-ID to the agent's group only (environmentMovesFolders says why).
#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/types.h>

namespace orvella::paths {

// The ids and rights a process runs with, as far as the environment's say over its folders goes.
struct ProcessPrivileges {
    // The kernel started it in secure mode (set-user-ID, set-group-ID, file capabilities, or a security
    // module's transition), in which the loader ignores its environment's loader variables.
    bool secureExecution = false;
    uid_t realUser = 0;
    uid_t effectiveUser = 0;
    uid_t savedUser = 0;
    gid_t realGroup = 0;
    gid_t effectiveGroup = 0;
    gid_t savedGroup = 0;
    // Capabilities beyond those of its real user.
    bool raisedCapabilities = false;

    bool operator==(const ProcessPrivileges&) const = default;
};

// Whether a process with these privileges takes its folders (HOME, XDG_*, ORVELLA_*) from its environment.
// agentGroup is the agent's group, none where it does not exist.
bool environmentMovesFolders(const ProcessPrivileges& privileges, std::optional<gid_t> agentGroup);

// The user's log folder: <state>/Orvella/Logs.
std::filesystem::path userLogsDirectory();
// The helper's log folder: /var/log/Orvella.
std::filesystem::path systemLogsDirectory();
// The agent's data folder: <data>/Orvella.
std::filesystem::path applicationSupportDirectory();
// The folder of the user-defaults suites: <config>/Orvella.
std::filesystem::path defaultsDirectory();
// The helper's recovery journal: /var/lib/orvella/helper-recovery.
std::filesystem::path helperRecoveryJournal();
// Sockets of per-user services: <runtime>/orvella.
std::filesystem::path userServiceSocketDirectory();
// Sockets of privileged services: /run/orvella.
std::filesystem::path systemServiceSocketDirectory();
// Sockets of the virtual Mac16,5 device: <system runtime>/virtual-mac.
std::filesystem::path virtualMacDirectory();
// The kernel's process and statistics files: /proc.
std::filesystem::path procDirectory();
// The kernel's device and firmware files: /sys.
std::filesystem::path sysDirectory();
// The installed bundle: <prefix>/lib/orvella/Orvella, holding MacOS/ and Resources/.
std::filesystem::path bundleDirectory();
std::filesystem::path bundleResourcesDirectory();

class TemporaryDirectoryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The user's private temporary directory: the runtime directory when there is one, otherwise
// /tmp/orvella-<uid>, made 0700 when missing and refused (TemporaryDirectoryError) unless it is a real
// directory owned by this user that nobody else can enter.
std::filesystem::path userTemporaryDirectory();

} // namespace orvella::paths
