// A stand-in for the desktop's notification service that keeps the arguments of every call.
#pragma once

#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtCore/QVariantMap>
#include <vector>

namespace orvella::test {

// The D-Bus interface class info exports these slots under the freedesktop notifications interface
// name, so a client calling that interface reaches them.
class StandInNotificationService final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    // The arguments of one Notify call, stored as received.
    struct Call {
        QString appName;
        uint replacesID = 0;
        QString appIcon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int expireTimeout = 0;
    };

    // Notify appends to this in call order and the class never clears it. Tests read it directly.
    std::vector<Call> calls;

public slots:
    QStringList GetCapabilities();
    uint Notify(const QString& appName, uint replacesID, const QString& appIcon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int expireTimeout);

private:
    // The ID for the next notification that replaces none. It goes up by one after each such use.
    uint nextID_ = 41;
};

} // namespace orvella::test
