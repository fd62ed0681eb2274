// The notification centre of the Linux desktop: the org.freedesktop.Notifications service on the session
// bus, reached through Qt DBus. There is no permission to ask for: the app counts as authorised while the
// service answers and as not authorised when there is none. A request whose identifier was shown before
// replaces that notification; the default sound is asked for by name and silence by the suppress-sound
// hint; the thread identifier travels as the hint "x-orvella-thread-identifier".
#pragma once

#include <AppFeatures/Notifications/NotificationCenter.hpp>
#include <QtCore/QObject>
#include <QtDBus/QDBusConnection>
#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>

namespace orvella {

class NotificationServiceError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class FreedesktopNotificationCenter final : public NotificationCenter {
public:
    static constexpr const char* serviceName = "org.freedesktop.Notifications";
    static constexpr const char* objectPath = "/org/freedesktop/Notifications";
    static constexpr const char* interfaceName = "org.freedesktop.Notifications";
    static constexpr const char* applicationName = "Orvella";
    static constexpr const char* defaultSoundName = "message-new-instant";
    static constexpr const char* threadHint = "x-orvella-thread-identifier";

    // On the session bus unless another connection is given. Completions run on the calling thread's
    // event loop, never after the centre was destroyed.
    explicit FreedesktopNotificationCenter(QDBusConnection connection = QDBusConnection::sessionBus());
    ~FreedesktopNotificationCenter() override;

    void authorizationStatus(std::function<void(NotificationAuthorizationStatus)> completion) override;
    void
    requestAuthorization(std::function<void(bool granted, std::exception_ptr error)> completion) override;
    void add(NotificationRequest request, std::function<void(std::exception_ptr error)> completion) override;

private:
    // Asks the service for its capabilities: true when it answered.
    void probe(std::function<void(bool answered)> completion);

    QDBusConnection connection_;
    // Parent of the calls in flight: destroying it drops their completions.
    std::unique_ptr<QObject> calls_;
    // The service's number for each identifier shown in this run.
    std::map<std::string, std::uint32_t> shown_;
};

} // namespace orvella
