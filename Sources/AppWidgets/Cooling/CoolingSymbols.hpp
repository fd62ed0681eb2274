// The cooling screen's symbols, drawn in a colour of the caller's choosing: the profiles' marks, the status
// badge's shields and the small signs beside its texts.
#pragma once

#include <QtCore/QString>
#include <QtGui/QColor>
#include <QtGui/QIcon>

class QAbstractButton;
class QLabel;

namespace orvella::CoolingSymbols {

// Whether the symbol has a drawing of its own here (others fall back to the shared icon registry).
bool draws(const QString& symbol);
// The symbol in this colour; an invalid colour draws it in the palette's button text colour.
QIcon icon(const QString& symbol, const QColor& colour = {});
// Like the icon registry's apply: sets the image and records the symbol name on the widget.
void apply(QLabel* label, const QString& symbol, int size, const QColor& colour = {});
void apply(QAbstractButton* button, const QString& symbol, const QColor& colour = {});

} // namespace orvella::CoolingSymbols
