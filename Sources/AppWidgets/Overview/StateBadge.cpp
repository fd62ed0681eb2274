// The state badge's look per state.
#include <AppFeatures/Overview/StateBadgeStyle.hpp>
#include <AppWidgets/Kit/TextStyle.hpp>
#include <AppWidgets/Overview/StateBadge.hpp>

namespace orvella {

StateBadge::StateBadge(QWidget* parent) : CapsuleLabel(10, 6, parent) {
    TextStyle::setSize(this, TextStyle::Size::caption, QFont::Medium);
}

void StateBadge::setState(ProductThermalState state) {
    // state_ starts empty, so the first call applies a style for any state. Repeating the current
    // state returns before any widget is touched.
    if (state_ == state) {
        return;
    }
    state_ = state;
    // The tint, symbol, title and accessible name all come from one StateBadgeStyle, so they
    // change together.
    const StateBadgeStyle style = StateBadgeStyle::of(state);
    setTint(style.tint);
    setSymbol(style.symbol);
    setText(style.title);
    setAccessibleName(style.title);
}

} // namespace orvella
