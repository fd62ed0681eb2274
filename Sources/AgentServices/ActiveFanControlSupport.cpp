// The supported cell and its matching rule.
#include <AgentServices/ActiveFanControlSupport.hpp>
#include <utility>

namespace orvella {

// Private and unchecked; make() applies the rules before calling it.
ActiveFanControlSupport::ActiveFanControlSupport(std::string modelIdentifier, int fanCount,
                                                 std::string cellID)
    : modelIdentifier_(std::move(modelIdentifier)), fanCount_(fanCount), cellID_(std::move(cellID)) {}

std::optional<ActiveFanControlSupport> ActiveFanControlSupport::make(std::string modelIdentifier,
                                                                     int fanCount, std::string cellID) {
    // For example, make("Mac16,5", 0, "cell") gives none, and so does an empty model or cell text.
    if (modelIdentifier.empty() || fanCount < 1 || cellID.empty()) {
        return std::nullopt;
    }
    return ActiveFanControlSupport(std::move(modelIdentifier), fanCount, std::move(cellID));
}

bool ActiveFanControlSupport::matches(const HardwareIdentity& hardware, int observedFanCount) const {
    // Both parts must hold: a Mac16,5 reporting three fans does not match a two-fan Mac16,5 cell.
    return hardware.modelIdentifier == modelIdentifier_ && observedFanCount == fanCount_;
}

} // namespace orvella
