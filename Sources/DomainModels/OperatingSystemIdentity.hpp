// The running operating system release.
#pragma once

#include <string>

namespace orvella {

struct OperatingSystemIdentity {
    std::string version;
    std::string build;
    bool isPreview = false;

    bool operator==(const OperatingSystemIdentity& other) const;
};

} // namespace orvella
