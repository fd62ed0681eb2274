// A logger for tests that keeps every event it is given, from any thread, in order, and lets a test watch
// each event as it comes.
#pragma once

#include <ThermalLogging/API/EventLogging.hpp>
#include <algorithm>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace orvella::test {

class CapturingLogger final : public EventLogging {
public:
    struct Entry {
        ThermalLogLevel level;
        std::string event;
        EventMetadata metadata;
        friend bool operator==(const Entry&, const Entry&) = default;
    };

    // Runs on each event, on the thread that records it, before the event is kept.
    std::function<void(const std::string&)> observer;

    using EventLogging::record;
    void record(ThermalLogLevel level, std::string_view event,
                const EventMetadata& metadata) noexcept override {
        if (observer) {
            observer(std::string(event));
        }
        const std::lock_guard lock(mutex_);
        entries_.push_back(Entry{level, std::string(event), metadata});
    }

    std::vector<Entry> entries() const {
        const std::lock_guard lock(mutex_);
        return entries_;
    }
    // The events' names, in order.
    std::vector<std::string> events() const {
        std::vector<std::string> names;
        for (const auto& entry : entries()) {
            names.push_back(entry.event);
        }
        return names;
    }
    std::size_t count(const std::string& event) const {
        const auto names = events();
        return static_cast<std::size_t>(std::count(names.begin(), names.end(), event));
    }

private:
    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
};

} // namespace orvella::test
