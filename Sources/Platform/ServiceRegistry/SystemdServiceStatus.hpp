// How a service's status follows from what its systemd manager says of the service's unit files.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orvella {

// One unit file as the manager lists it: where it found the file and its enablement state ("enabled",
// "disabled", "masked", "static", ...).
struct SystemdUnitFile {
    std::string path;
    std::string state;
};

struct SystemdServiceObservation {
    // False when no manager answered (no bus, or nobody owns the manager's name on it).
    bool managerAnswered = false;
    // One entry per unit of the service, in its order; absent when the manager knows no such file.
    std::vector<std::optional<SystemdUnitFile>> units;
    // An administrator's approval was asked for and has not been given yet, or was refused.
    bool approvalOutstanding = false;
};

// 3 (not found) without a manager, with a unit missing or lying in a place that fails the check, or with a
// unit that cannot be enabled (static, generated, transient, alias, bad, or a state this code does not
// know); 1 when every unit is enabled; 2 while an approval is outstanding; 0 otherwise (disabled, masked,
// linked but not enabled).
std::int64_t
systemdServiceStatusCode(const SystemdServiceObservation& observation,
                         const std::function<bool(const std::filesystem::path&)>& protectedLocation);

// A unit file is trusted only when the file the manager reads and the folder it was found in are owned by
// root and writable by nobody else, all the way up (links resolved).
bool isProtectedUnitFileLocation(const std::filesystem::path& path);

} // namespace orvella
