// The confidence badge's text and what it reads aloud.
#include <AppFeatures/Presentation/PresentationFormatters.hpp>
#include <AppWidgets/Kit/TextStyle.hpp>
#include <AppWidgets/Overview/ConfidenceBadge.hpp>

namespace orvella {

ConfidenceBadge::ConfidenceBadge(QWidget* parent) : CapsuleLabel(8, 4, parent) {
    TextStyle::setSize(this, TextStyle::Size::caption, QFont::Medium);
    setAccessibleName(tr("Confidence"));
}

void ConfidenceBadge::setValue(double value) {
    const QString text = PresentationFormatters::percentage(value);
    setText(text);
    setAccessibleDescription(text);
}

} // namespace orvella
