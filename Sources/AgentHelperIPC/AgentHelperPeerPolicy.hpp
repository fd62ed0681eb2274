// What the helper demands of a peer beside the console rule: the agent's code requirement, and the agent as
// it is installed.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>

namespace orvella {

struct AgentHelperInstalledAgent {
    // The agent's program as installed: a peer must run this very file (its device and inode).
    std::filesystem::path executable;
    // The group the installed program is set-group-ID to. The kernel records it as the effective group of
    // a connection only when that program itself connected: started set-group-ID, it runs in the loader's
    // secure mode (no LD_PRELOAD, LD_LIBRARY_PATH or LD_AUDIT) and no process of its user can trace it, and
    // a process that connected before it ran the program connected with its user's own group. No value
    // when the group does not exist: then no process is the agent.
    std::optional<gid_t> group;

    bool operator==(const AgentHelperInstalledAgent&) const = default;
};

struct AgentHelperPeerPolicy {
    // The code requirement text the peer's program must meet.
    std::string codeRequirement;
    // The installed agent the peer must be; none admits any program that meets the requirement, with any
    // group (a composition for tests, whose agents are the test program itself).
    std::optional<AgentHelperInstalledAgent> installedAgent;

    bool operator==(const AgentHelperPeerPolicy&) const = default;

    // The agent as the installation places it: the agent's requirement from the build manifest, the
    // program Vaskel beside the helper in the bundle, and the group the build names (looked up now).
    static AgentHelperPeerPolicy installed();
};

} // namespace orvella
