// The bounded upward test's read-only preflight, and the mode read both write paths use.
#pragma once

#include <FanControlContracts/NormalizedDemand.hpp>
#include <SMCWriteCandidate/Mac165DemandTargetMapper.hpp>
#include <SMCWriteCandidate/Mac165FanBaseline.hpp>
#include <SMCWriteCandidate/Mac165TypedSMCPort.hpp>
#include <array>
#include <cstdint>

namespace orvella {

class Mac165PhysicalPreflightReader {
public:
    explicit Mac165PhysicalPreflightReader(Mac165TypedSMCPort& port, Mac165DemandTargetMapper mapper = {})
        : port_(port), mapper_(mapper) {}

    // Two fans, force-test off, both modes automatic, the certified bounds, and each fan at or below
    // its current target, which is below the demand's: the baselines of fan 0 and fan 1. Throws
    // Mac165PhysicalCandidateFailure or Mac165SMCIOError; writes nothing.
    std::array<Mac165FanBaseline, 2> read(NormalizedDemand demand);

    // The fan's mode byte; Mac165SMCIOError for a reading that is not one checked byte.
    static std::uint8_t readMode(Mac165TypedSMCPort& port, Mac165FanChannel channel);

private:
    Mac165TypedSMCPort& port_;
    Mac165DemandTargetMapper mapper_;
};

} // namespace orvella
