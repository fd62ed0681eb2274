// A console user source for tests: reports what it was last told.
#pragma once

#include <Platform/ConsoleUser/ConsoleUserSource.hpp>
#include <mutex>

namespace orvella {

class FakeConsoleUserSource final : public ConsoleUserSource {
public:
    explicit FakeConsoleUserSource(std::optional<ConsoleUser> user = std::nullopt) : user_(std::move(user)) {}

    void set(std::optional<ConsoleUser> user) {
        const std::lock_guard lock(mutex_);
        user_ = std::move(user);
    }

    // Every query is counted, even one that answers with no value. The count and the user share
    // one mutex, so a test may call set() and queries() from another thread while this source is
    // in use.
    std::optional<ConsoleUser> currentConsoleUser() const override {
        const std::lock_guard lock(mutex_);
        ++queries_;
        return user_;
    }

    int queries() const {
        const std::lock_guard lock(mutex_);
        return queries_;
    }

private:
    mutable std::mutex mutex_;
    std::optional<ConsoleUser> user_;
    // Mutable so that the const currentConsoleUser can still count its calls.
    mutable int queries_ = 0;
};

} // namespace orvella
