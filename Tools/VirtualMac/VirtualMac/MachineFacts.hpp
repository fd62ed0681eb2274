// The facts the certified machine tells about itself: model, processor, architecture, system release.
#pragma once

#include <string>

namespace orvella::virtualmac {

struct MachineFacts {
    std::string modelIdentifier = "Mac16,5";
    std::string processorName = "Apple M4 Max";
    std::string architecture = "arm64";
    // A release of macOS 15: three numbers as the process information gives them, and its build.
    std::string operatingSystemVersion = "15.5.0";
    std::string productVersion = "15.5";
    std::string operatingSystemBuild = "24F74";
    bool virtualMachine = false;

    // The system version file of that release (no "ProductVersionExtra": not a preview).
    std::string systemVersionPropertyList() const;
    // One "name=value" line per fact, named as the system's own queries name them.
    std::string text() const;
};

} // namespace orvella::virtualmac
