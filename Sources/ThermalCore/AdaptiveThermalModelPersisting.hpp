// Where the adaptive model is kept between agent runs.
#pragma once

#include <ThermalCore/AdaptiveThermalModelSnapshot.hpp>
#include <optional>

namespace orvella {

class AdaptiveThermalModelPersisting {
public:
    virtual ~AdaptiveThermalModelPersisting() = default;
    // The stored model, or none when nothing usable is stored; never fails.
    virtual std::optional<AdaptiveThermalModelSnapshot> load() const = 0;
    // Keeps the model; a failure is not reported (the next save tries again).
    virtual void save(const AdaptiveThermalModelSnapshot& snapshot) = 0;
};

} // namespace orvella
