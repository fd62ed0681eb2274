// The fallback logger: one line per event on standard error, without metadata.
#pragma once

#include <ThermalLogging/API/EventLogging.hpp>
#include <mutex>

namespace orvella {

class StandardErrorEventLogger final : public EventLogging {
public:
    explicit StandardErrorEventLogger(ThermalLogComponent component);

    using EventLogging::record;
    // Writes "Orvella[<component>] <level> <sanitised event>" and a line feed in one write(2).
    void record(ThermalLogLevel level, std::string_view event,
                const EventMetadata& metadata) noexcept override;

private:
    ThermalLogComponent component_;
    std::mutex lock_;
};

} // namespace orvella
