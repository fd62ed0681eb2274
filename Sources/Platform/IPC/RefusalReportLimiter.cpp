// Windows of refusals per kind, user and cause.
#include <Platform/IPC/RefusalReportLimiter.hpp>

namespace orvella {

RefusalReportLimiter::Verdict RefusalReportLimiter::refused(const Refusal& refusal, Clock::time_point now) {
    Verdict verdict{.report = false, .closed = closeWindows(now)};
    Key key{refusal.kind, refusal.user, std::string{refusal.cause}};
    Window* window = nullptr;
    if (const auto found = windows_.find(key); found != windows_.end()) {
        window = &found->second;
    } else if (windows_.size() < limits_.trackedKeys) {
        window = &windows_.emplace(std::move(key), Window{.opened = now}).first->second;
    } else {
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
    takeFrom(windows_);
    takeFrom(shared_);
    return taken;
}

} // namespace orvella
