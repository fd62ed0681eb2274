// Bounds how many refused peers a listener reports one by one, so that no local user can flood a log with
// connections it knows will be refused.
#pragma once

#include <Platform/IPC/IpcFault.hpp>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <tuple>
#include <vector>

namespace orvella {

struct RefusalReportLimits {
    // How long the refusals of one user and cause are counted together.
    std::chrono::steady_clock::duration window = std::chrono::minutes{1};
    // Refusals of a window reported one by one; the rest are counted.
    std::size_t reportedPerWindow = 5;
    // Users and causes counted apart at once.
    std::size_t trackedKeys = 16;
    // Users and causes of favoured refusals counted apart at once, beside the tracked ones.
    std::size_t favouredKeys = 16;
};

// Counts refused peers per kind of fault, user and cause in windows that open at the first refusal of
// those: the first few of a window are reported one by one, the rest only counted, and the count is handed
// out once when the window closes. Only keys with a window open are kept, and no more than a bounded number
// of them; refusals past them share one window per kind. Favoured refusals (those of the console user,
// say) have keys of their own, which other users' refusals cannot fill, so that no flood of others leaves
// them only counted; past those keys they count as any other. So however many users (or ids in user
// namespaces) a flood comes from, a window sees at most (trackedKeys + favouredKeys + k) *
// (reportedPerWindow + 1) reports, for the k kinds of fault that refuse a peer. Pure: the caller passes
// the time.
class RefusalReportLimiter {
public:
    using Clock = std::chrono::steady_clock;

    using Limits = RefusalReportLimits;

    // One refused peer.
    struct Refusal {
        // peerRefused for a peer a check or the service refused; otherwise the limit or failure that did.
        IpcFaultKind kind = IpcFaultKind::peerRefused;
        // None when the kernel did not tell who the peer is: all such of a kind count as one.
        std::optional<uid_t> user = std::nullopt;
        // A peerRefused's cause as its check named it; empty for the other kinds.
        std::string_view cause = {};
        // The caller favours the peer's user: counted among the favoured keys while they have room.
        bool favoured = false;
    };

    // Refusals that were counted and not reported one by one.
    struct Unreported {
        IpcFaultKind kind = IpcFaultKind::peerRefused;
        // None with shared unset: peers the kernel did not tell the user of.
        std::optional<uid_t> user = std::nullopt;
        std::string cause = {};
        // The window of the kind's users and causes past the tracked ones (no user, no cause).
        bool shared = false;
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

    Verdict refused(const Refusal& refusal, Clock::time_point now);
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
    using Key = std::tuple<IpcFaultKind, std::optional<uid_t>, std::string>;

    // The window of key among windows, opened when it has none and windows holds fewer than capacity.
    static Window* windowIn(std::map<Key, Window>& windows, std::size_t capacity, const Key& key,
                            Clock::time_point now);
    bool closes(const Window& window, Clock::time_point now) const {
        return now - window.opened >= limits_.window;
    }
    static Unreported unreportedOf(const Key& key, const Window& window) {
        return {std::get<0>(key), std::get<1>(key), std::get<2>(key), false, window.unreported};
    }
    static Unreported unreportedOf(IpcFaultKind kind, const Window& window) {
        return {kind, std::nullopt, {}, true, window.unreported};
    }

    Limits limits_;
    std::map<Key, Window> favoured_;
    std::map<Key, Window> windows_;
    std::map<IpcFaultKind, Window> shared_;
};

} // namespace orvella
