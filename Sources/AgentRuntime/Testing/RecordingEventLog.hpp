// Keeps every event, for tests that look at what the runtime logged.
#pragma once

#include <ThermalLogging/API/EventLogging.hpp>
#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

namespace orvella::testing {

// Each call to record() appends one Entry under lock_, so entries() and named() always see whole
// entries, in the order they were recorded.
class RecordingEventLog final : public EventLogging {
public:
    struct Entry {
        ThermalLogLevel level;
        std::string event;
        EventMetadata metadata;
    };

    void record(ThermalLogLevel level, std::string_view event,
                const EventMetadata& metadata) noexcept override {
        std::lock_guard guard(lock_);
        // The event name is copied into an owned string, because the string_view passed in does
        // not own its characters.
        entries_.push_back({level, std::string(event), metadata});
    }

    // Returns a copy taken under the lock, so a test can read it while the runtime keeps
    // recording.
    std::vector<Entry> entries() const {
        std::lock_guard guard(lock_);
        return entries_;
    }
    // Filters the copy from entries() after the lock is released; names must match exactly, and an
    // unknown name gives an empty list.
    std::vector<Entry> named(std::string_view event) const {
        std::vector<Entry> found;
        for (auto& entry : entries()) {
            if (entry.event == event) {
                found.push_back(entry);
            }
        }
        return found;
    }
    std::size_t count(std::string_view event) const { return named(event).size(); }

private:
    mutable std::mutex lock_;
    std::vector<Entry> entries_;
};

} // namespace orvella::testing
