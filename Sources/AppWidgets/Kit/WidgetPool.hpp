// Lists of widgets that follow a list of values by reusing their widgets.
#pragma once

#include <cstddef>
#include <vector>

namespace orvella {

// Shows one widget of `pool` per value: the pool grows through `make` when there are more values than
// widgets and never shrinks; the first `count` widgets are handed to `fill` with their index and shown, the
// rest hidden. Updating in place keeps each update cheap and never deletes a widget the user may be using
// (a text selection, an open context menu).
template <typename Widget, typename Make, typename Fill>
void showPooled(std::vector<Widget*>& pool, std::size_t count, Make&& make, Fill&& fill) {
    while (pool.size() < count) {
        pool.push_back(make());
    }
    for (std::size_t i = 0; i < pool.size(); ++i) {
        const bool shown = i < count;
        if (shown) {
            fill(*pool[i], i);
        }
        pool[i]->setVisible(shown);
    }
}

} // namespace orvella
