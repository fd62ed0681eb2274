// A read-write handle on a value another object owns: reading gives its current value, writing replaces it.
#pragma once

#include <functional>
#include <utility>

namespace orvella {

template <typename Value> class HistoryBinding {
public:
    HistoryBinding(std::function<Value()> get, std::function<void(const Value&)> set)
        : get_(std::move(get)), set_(std::move(set)) {}

    Value get() const { return get_(); }
    void set(const Value& value) const { set_(value); }

private:
    std::function<Value()> get_;
    std::function<void(const Value&)> set_;
};

} // namespace orvella
