// The symbol names the screens use, each mapped to a desktop theme icon with a drawn fallback of our own.
#pragma once

#include <QtCore/QString>
#include <QtGui/QIcon>

class QAbstractButton;
class QLabel;

namespace orvella::IconRegistry {

// The property that keeps a widget's symbol name, for tests and for re-theming.
inline constexpr const char* symbolProperty = "symbolName";

// The theme's icon when the desktop has one under the mapped name, else the drawn fallback (never null).
QIcon icon(const QString& symbol);
// The freedesktop theme name a symbol maps to; empty for a symbol the registry does not know.
QString themeName(const QString& symbol);
// Sets the icon and records the symbol name on the widget.
void apply(QAbstractButton* button, const QString& symbol);
void apply(QLabel* label, const QString& symbol, int size);

} // namespace orvella::IconRegistry
