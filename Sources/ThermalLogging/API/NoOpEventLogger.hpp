// A logger that discards every event.
#pragma once

#include <ThermalLogging/API/EventLogging.hpp>

namespace orvella {

class NoOpEventLogger final : public EventLogging {
public:
    using EventLogging::record;
    void record(ThermalLogLevel, std::string_view, const EventMetadata&) noexcept override {}
};

} // namespace orvella
