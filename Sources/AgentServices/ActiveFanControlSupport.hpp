// The one hardware cell on which the agent may drive the fans: a Mac model with a known number of fans.
#pragma once

#include <DomainModels/HardwareIdentity.hpp>
#include <optional>
#include <string>

namespace orvella {

class ActiveFanControlSupport {
public:
    // None for an empty model or cell identifier or fewer than one fan; other texts are kept as given.
    static std::optional<ActiveFanControlSupport> make(std::string modelIdentifier, int fanCount,
                                                       std::string cellID);

    const std::string& modelIdentifier() const { return modelIdentifier_; }
    int fanCount() const { return fanCount_; }
    // Carried into the controllable capability.
    const std::string& cellID() const { return cellID_; }

    // The exact model identifier and exactly the cell's number of fans.
    bool matches(const HardwareIdentity& hardware, int observedFanCount) const;

    friend bool operator==(const ActiveFanControlSupport&, const ActiveFanControlSupport&) = default;

private:
    ActiveFanControlSupport(std::string modelIdentifier, int fanCount, std::string cellID);

    std::string modelIdentifier_;
    int fanCount_;
    std::string cellID_;
};

} // namespace orvella
