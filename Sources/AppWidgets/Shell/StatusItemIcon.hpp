// The tray item's picture in the given ink: the thermometer alone without a title; with one, a slim
// thermometer and the title's number beside it, clear of it and as large as the square allows (its degree
// sign left out).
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
