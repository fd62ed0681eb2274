// Windows of refusals per user and cause.
#include <Platform/IPC/RefusalReportLimiter.hpp>

namespace orvella {

RefusalReportLimiter::Verdict RefusalReportLimiter::refused(uid_t user, std::string_view cause,
                                                            Clock::time_point now) {
    Verdict verdict{.report = false, .closed = closeWindows(now)};
    Key key{user, std::string{cause}};
    Window* window = nullptr;
    if (const auto found = windows_.find(key); found != windows_.end()) {
        window = &found->second;
    } else if (windows_.size() < limits_.trackedKeys) {
        window = &windows_.emplace(std::move(key), Window{.opened = now}).first->second;
    } else {
        if (!shared_) {
            shared_ = Window{.opened = now};
        }
        window = &*shared_;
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
    for (auto window = windows_.begin(); window != windows_.end();) {
        if (!closes(window->second, now)) {
            ++window;
            continue;
        }
        if (window->second.unreported > 0) {
            closed.push_back({window->first.first, window->first.second, window->second.unreported});
        }
        window = windows_.erase(window);
    }
    if (shared_ && closes(*shared_, now)) {
        if (shared_->unreported > 0) {
            closed.push_back({std::nullopt, {}, shared_->unreported});
        }
        shared_.reset();
    }
    return closed;
}

std::optional<RefusalReportLimiter::Clock::time_point> RefusalReportLimiter::nextClosing() const {
    std::optional<Clock::time_point> first;
    const auto consider = [&](const Window& window) {
        if (window.unreported > 0 && (!first || window.opened + limits_.window < *first)) {
            first = window.opened + limits_.window;
        }
    };
    for (const auto& [key, window] : windows_) {
        consider(window);
    }
    if (shared_) {
        consider(*shared_);
    }
    return first;
}

std::vector<RefusalReportLimiter::Unreported> RefusalReportLimiter::takeUnreported() {
    std::vector<Unreported> taken;
    for (auto& [key, window] : windows_) {
        if (window.unreported > 0) {
            taken.push_back({key.first, key.second, window.unreported});
            window.unreported = 0;
        }
    }
    if (shared_ && shared_->unreported > 0) {
        taken.push_back({std::nullopt, {}, shared_->unreported});
        shared_->unreported = 0;
    }
    return taken;
}

} // namespace orvella
