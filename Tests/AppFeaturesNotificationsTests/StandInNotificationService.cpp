/*
 * Answers the desktop notification service's two D-Bus methods for tests: the capabilities are
 * fixed, and each Notify call is recorded before an ID is returned.
 */
#include "StandInNotificationService.hpp"

namespace orvella::test {

QStringList StandInNotificationService::GetCapabilities() {
    return {"body", "sound"};
}

uint StandInNotificationService::Notify(const QString& appName, uint replacesID, const QString& appIcon,
                                        const QString& summary, const QString& body,
                                        const QStringList& actions, const QVariantMap& hints,
                                        int expireTimeout) {
    calls.push_back(Call{appName, replacesID, appIcon, summary, body, actions, hints, expireTimeout});
    // A nonzero replacesID is echoed back. Otherwise IDs count up from 41, so the first new
    // notification gets 41 and the next gets 42.
    return replacesID != 0 ? replacesID : nextID_++;
}

} // namespace orvella::test
