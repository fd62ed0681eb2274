// The symbols of the custom profile screens that the shared icon registry does not draw, with theme icons
// first where the desktop has a fitting one.
#pragma once

#include <QtCore/QString>
#include <QtGui/QColor>
#include <QtGui/QIcon>

class QAbstractButton;
class QLabel;

namespace orvella::CustomProfileSymbols {

// Never null; a symbol this file does not know comes from the shared registry.
QIcon icon(const QString& symbol, const QColor& tint = QColor());
// Sets the icon and records the symbol name on the widget, as the shared registry does.
void apply(QAbstractButton* button, const QString& symbol);
void apply(QLabel* label, const QString& symbol, int size, const QColor& tint = QColor());

} // namespace orvella::CustomProfileSymbols
