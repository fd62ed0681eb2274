// The text sizes and inks of the cooling screen, relative to the application font so they follow it.
#pragma once

#include <QtGui/QColor>
#include <QtGui/QFont>

class QWidget;

namespace orvella::TextStyle {

enum class Size { title2, title3, headline, body, callout, caption, caption2 };

// headline is semibold by default; the others keep the weight given.
void setSize(QWidget* widget, Size size, QFont::Weight weight = QFont::Normal);
// Secondary is the palette's muted text colour; tertiary is lighter still.
void setSecondary(QWidget* widget);
void setTertiary(QWidget* widget);
void setInk(QWidget* widget, const QColor& colour);

} // namespace orvella::TextStyle
