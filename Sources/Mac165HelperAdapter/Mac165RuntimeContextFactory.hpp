// The three contexts the adapter works with, all from one snapshot of the machine's facts.
#pragma once

#include <SMCWriteCandidate/Mac165CandidateRuntimeContext.hpp>
#include <SMCWriteCandidate/Mac165RuntimeEnvironmentProviding.hpp>
#include <memory>

namespace orvella {

struct Mac165RuntimeContexts {
    // The readiness probe at creation: ownership unknown.
    Mac165CandidateRuntimeContext probe;
    // Taking control: the probe found the system in control.
    Mac165CandidateRuntimeContext acquire;
    // Restoring automatic control: an override may be active.
    Mac165CandidateRuntimeContext recovery;
    friend bool operator==(const Mac165RuntimeContexts&, const Mac165RuntimeContexts&) = default;
};

class Mac165RuntimeContextFactory {
public:
    explicit Mac165RuntimeContextFactory(std::shared_ptr<Mac165RuntimeEnvironmentProviding> environment)
        : environment_(std::move(environment)) {}

    // Fan count and protocol shape are the profile's, not hardware readings. Passes on the snapshot's
    // Mac165RuntimeEnvironmentError.
    Mac165RuntimeContexts makeContexts() const;

private:
    std::shared_ptr<Mac165RuntimeEnvironmentProviding> environment_;
};

} // namespace orvella
