// The tray item's picture: the thermometer, and the title written beside it as large as the square
// allows, in the given ink.
#pragma once

#include <QtGui/QColor>
#include <QtGui/QIcon>
#include <QtGui/QImage>

namespace orvella {

// One square image `side` pixels wide.
QImage statusItemImage(const QString& title, const QColor& ink, int side);
// The images for the sizes trays ask for.
QIcon statusItemIcon(const QString& title, const QColor& ink);

} // namespace orvella
