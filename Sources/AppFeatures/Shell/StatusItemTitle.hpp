// The status item's title: the hottest sensor's temperature as a whole number of degrees, so that the
// tray shows at a glance how hot the Mac runs.
#pragma once

#include <DomainModels/DashboardSnapshot.hpp>
#include <QtCore/QString>

namespace orvella {

// Empty without a snapshot, without a present and finite reading, and when the rounded number would
// leave the signed 64-bit range; otherwise the largest reading rounded with halves away from zero, as a
// plain decimal integer followed directly by "°" (72.5 gives "73°", -0.4 gives "0°").
QString statusItemTitle(const DashboardSnapshot* snapshot);

} // namespace orvella
