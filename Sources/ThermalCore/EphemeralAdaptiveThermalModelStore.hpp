// An adaptive model that lives only as long as the process: nothing is read or kept.
#pragma once

#include <ThermalCore/AdaptiveThermalModelPersisting.hpp>

namespace orvella {

struct EphemeralAdaptiveThermalModelStore final : AdaptiveThermalModelPersisting {
    std::optional<AdaptiveThermalModelSnapshot> load() const override { return std::nullopt; }
    void save(const AdaptiveThermalModelSnapshot&) override {}
};

} // namespace orvella
