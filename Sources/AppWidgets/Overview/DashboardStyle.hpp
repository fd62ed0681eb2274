// The type sizes, colours and tinted symbols shared by the overview and impact screens.
#pragma once

#include <AppFeatures/Cooling/PresentationTint.hpp>
#include <QtCore/QString>
#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtGui/QPalette>
#include <QtGui/QPixmap>

class QLabel;
class QLayout;
class QWidget;

namespace orvella::DashboardStyle {

// Sizes relative to the application's body font.
QFont caption(QFont font);
QFont headline(QFont font);
QFont title2(QFont font);
QFont title3(QFont font);
QFont largeTitle(QFont font);
QFont withWeight(QFont font, QFont::Weight weight);

// The colour of secondary text in this palette.
QColor secondary(const QPalette& palette);
// The palette's colour for a tint the screens' rules choose.
QColor colour(PresentationTint tint, const QPalette& palette);
// Text in this colour.
void setForeground(QWidget* widget, const QColor& colour);
void setSecondary(QWidget* widget);

// A card's padding on its layout rather than on the card, whose own margins a frame may reset when
// it is re-polished.
void padInside(QWidget* card, QLayout* layout, int padding = 16);

// The symbol drawn in one colour at size × size pixels; symbols of the icon registry are recoloured.
QPixmap symbol(const QString& name, const QColor& ink, int size);
// Shows the symbol on the label and records its name there.
void applySymbol(QLabel* label, const QString& name, const QColor& ink, int size);

} // namespace orvella::DashboardStyle
