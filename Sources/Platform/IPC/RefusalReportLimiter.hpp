// Bounds how many refused peers a listener reports one by one, so that no local user can flood a log with
// connections it knows will be refused.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace orvella {

struct RefusalReportLimits {
    // How long the refusals of one user and cause are counted together.
    std::chrono::steady_clock::duration window = std::chrono::minutes{1};
    // Refusals of a window reported one by one; the rest are counted.
    std::size_t reportedPerWindow = 5;
    // Users and causes counted apart at once.
    std::size_t trackedKeys = 16;
};

// Counts refusals per user and cause in windows that open at the first refusal of that user and cause: the
// first few of a window are reported one by one, the rest only counted, and the count is handed out once
// when the window closes. Only users and causes with a window open are kept, and no more than a bounded
// number of them; refusals past them share one window of their own. So however many users (or ids in user
// namespaces) a flood comes from, a window sees at most (trackedKeys + 1) * (reportedPerWindow + 1)
// reports. Pure: the caller passes the time.
class RefusalReportLimiter {
public:
    using Clock = std::chrono::steady_clock;

    using Limits = RefusalReportLimits;

    // Refusals that were counted and not reported one by one.
    struct Unreported {
        // None: the shared window of users and causes past the tracked ones.
        std::optional<uid_t> user;
        // Empty for the shared window.
        std::string cause;
        std::uint64_t count = 0;

        bool operator==(const Unreported&) const = default;
    };

    struct Verdict {
        // Whether this refusal is reported one by one.
        bool report = false;
        // What windows that closed by now counted: reported before this refusal.
        std::vector<Unreported> closed;
    };

    explicit RefusalReportLimiter(Limits limits = {}) : limits_(limits) {}

    Verdict refused(uid_t user, std::string_view cause, Clock::time_point now);
    // What the windows that closed by now counted; for when no further refusal comes to close them.
    std::vector<Unreported> closeWindows(Clock::time_point now);
    // When the first window with refusals counted closes; none while nothing is counted.
    std::optional<Clock::time_point> nextClosing() const;
    // Everything counted so far, in windows still open too (when the listener stops); the windows stay
    // open, with their one-by-one reports used up as before.
    std::vector<Unreported> takeUnreported();

private:
    struct Window {
        Clock::time_point opened;
        std::size_t reported = 0;
        std::uint64_t unreported = 0;
    };
    using Key = std::pair<uid_t, std::string>;

    bool closes(const Window& window, Clock::time_point now) const {
        return now - window.opened >= limits_.window;
    }

    Limits limits_;
    std::map<Key, Window> windows_;
    std::optional<Window> shared_;
};

} // namespace orvella
