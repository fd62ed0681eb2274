// The symbols the screens use: each drawn here on a 16-unit grid in a colour of the caller's choosing, or, when
// no colour is given, the desktop theme's icon where it has a fitting one.
#pragma once

#include <QtCore/QString>
#include <QtGui/QColor>
#include <QtGui/QIcon>

class QAbstractButton;
class QLabel;

namespace orvella::IconRegistry {

// The property that keeps a widget's symbol name, for tests and for re-theming.
inline constexpr const char* symbolProperty = "symbolName";

// The symbol in this colour (never null). An invalid colour means the palette's text colour, and lets a theme
// icon stand in where the desktop has one; an unknown symbol draws a plain circle.
QIcon icon(const QString& symbol, const QColor& colour = {});
// Whether the symbol has a drawing of its own here.
bool draws(const QString& symbol);
// The freedesktop theme name a symbol maps to; empty where the theme has nothing fitting.
QString themeName(const QString& symbol);
// Sets the image and records the symbol name on the widget. The label shows it size × size at its pixel ratio;
// a screen shows its symbols through SymbolLabel, which draws them again when the palette changes.
void apply(QLabel* label, const QString& symbol, int size, const QColor& colour = {});
void apply(QAbstractButton* button, const QString& symbol, const QColor& colour = {});

} // namespace orvella::IconRegistry
