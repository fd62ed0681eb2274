// Windows of refusals per kind, user and cause.
#include <Platform/IPC/RefusalReportLimiter.hpp>

namespace orvella {

RefusalReportLimiter::Verdict RefusalReportLimiter::refused(const Refusal& refusal, Clock::time_point now) {
    Verdict verdict{.report = false, .closed = closeWindows(now)};
    const Key key{refusal.kind, refusal.user, std::string{refusal.cause}};
    Window* window = refusal.favoured ? windowIn(favoured_, limits_.favouredKeys, key, now) : nullptr;
    if (!window) {
        window = windowIn(windows_, limits_.trackedKeys, key, now);
    }
    if (!window) {
        window = &shared_.try_emplace(refusal.kind, Window{.opened = now}).first->second;
    }
    if (window->reported < limits_.reportedPerWindow) {
        ++window->reported;
        verdict.report = true;
    } else {
        ++window->unreported;
    }
    return verdict;
}

RefusalReportLimiter::Window* RefusalReportLimiter::windowIn(std::map<Key, Window>& windows,
                                                             std::size_t capacity, const Key& key,
                                                             Clock::time_point now) {
    if (const auto found = windows.find(key); found != windows.end()) {
        return &found->second;
    }
    if (windows.size() < capacity) {
        return &windows.emplace(key, Window{.opened = now}).first->second;
    }
    return nullptr;
}

std::vector<RefusalReportLimiter::Unreported> RefusalReportLimiter::closeWindows(Clock::time_point now) {
    std::vector<Unreported> closed;
    const auto closeIn = [&](auto& windows) {
        for (auto window = windows.begin(); window != windows.end();) {
            if (!closes(window->second, now)) {
                ++window;
                continue;
            }
            if (window->second.unreported > 0) {
                closed.push_back(unreportedOf(window->first, window->second));
            }
            window = windows.erase(window);
        }
    };
    closeIn(favoured_);
    closeIn(windows_);
    closeIn(shared_);
    return closed;
}

std::optional<RefusalReportLimiter::Clock::time_point> RefusalReportLimiter::nextClosing() const {
    std::optional<Clock::time_point> first;
    const auto considerIn = [&](const auto& windows) {
        for (const auto& [key, window] : windows) {
            if (window.unreported > 0 && (!first || window.opened + limits_.window < *first)) {
                first = window.opened + limits_.window;
            }
        }
    };
    considerIn(favoured_);
    considerIn(windows_);
    considerIn(shared_);
    return first;
}

std::vector<RefusalReportLimiter::Unreported> RefusalReportLimiter::takeUnreported() {
    std::vector<Unreported> taken;
    const auto takeFrom = [&](auto& windows) {
        for (auto& [key, window] : windows) {
            if (window.unreported > 0) {
                taken.push_back(unreportedOf(key, window));
                window.unreported = 0;
            }
        }
    };
    takeFrom(favoured_);
    takeFrom(windows_);
    takeFrom(shared_);
    return taken;
}

} // namespace orvella
