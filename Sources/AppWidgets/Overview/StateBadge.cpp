// The state badge's look per state.
#include <AppFeatures/Overview/StateBadgeStyle.hpp>
#include <AppWidgets/Overview/DashboardStyle.hpp>
#include <AppWidgets/Overview/StateBadge.hpp>

namespace orvella {

StateBadge::StateBadge(QWidget* parent) : CapsuleLabel(10, 6, parent) {
    setFont(DashboardStyle::withWeight(DashboardStyle::caption(font()), QFont::Medium));
}

void StateBadge::setState(ProductThermalState state) {
    if (state_ == state) {
        return;
    }
    state_ = state;
    const StateBadgeStyle style = StateBadgeStyle::of(state);
    setColour(DashboardStyle::colour(style.tint, palette()));
    setSymbol(style.symbol);
    setText(style.title);
    setAccessibleName(style.title);
}

} // namespace orvella
