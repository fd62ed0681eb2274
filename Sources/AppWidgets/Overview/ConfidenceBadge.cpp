// The confidence badge's text and what it reads aloud.
#include <AppFeatures/Presentation/PresentationFormatters.hpp>
#include <AppWidgets/Overview/ConfidenceBadge.hpp>
#include <AppWidgets/Overview/DashboardStyle.hpp>

namespace orvella {

ConfidenceBadge::ConfidenceBadge(QWidget* parent) : CapsuleLabel(8, 4, parent) {
    setFont(DashboardStyle::withWeight(DashboardStyle::caption(font()), QFont::Medium));
    setAccessibleName(tr("Confidence"));
}

void ConfidenceBadge::setValue(double value) {
    const QString text = PresentationFormatters::percentage(value);
    setText(text);
    setAccessibleDescription(text);
}

} // namespace orvella
