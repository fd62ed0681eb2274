// Notifications over the desktop's notification service.
#include <AppFeatures/Notifications/FreedesktopNotificationCenter.hpp>
#include <QtCore/QStringList>
#include <QtCore/QVariantMap>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusPendingCallWatcher>
#include <QtDBus/QDBusPendingReply>

namespace orvella {
namespace {

// The service's default: it decides how long a notification stays.
constexpr int serverDefaultTimeout = -1;

} // namespace

// The connection is kept for every later call. calls_ is a plain QObject that only serves as
// parent and context of the pending-call watchers, so deleting it with the centre deletes the
// watchers and cuts their connections before a completion could reach a destroyed centre.
FreedesktopNotificationCenter::FreedesktopNotificationCenter(QDBusConnection connection)
    : connection_(std::move(connection)), calls_(std::make_unique<QObject>()) {}

FreedesktopNotificationCenter::~FreedesktopNotificationCenter() = default;

// A disconnected bus answers false at once, during the call. Otherwise GetCapabilities is sent
// asynchronously, and any reply without an error counts as an answer, whatever capabilities it
// lists.
void FreedesktopNotificationCenter::probe(std::function<void(bool answered)> completion) {
    if (!connection_.isConnected()) {
        completion(false);
        return;
    }
    const auto call =
        QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName, "GetCapabilities");
    auto* watcher = new QDBusPendingCallWatcher(connection_.asyncCall(call), calls_.get());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, calls_.get(),
                     [watcher, completion = std::move(completion)] {
                         // deleteLater only schedules the deletion on the event loop, so reading
                         // watcher on the next line is still valid.
                         watcher->deleteLater();
                         completion(!watcher->isError());
                     });
}

void FreedesktopNotificationCenter::authorizationStatus(
    std::function<void(NotificationAuthorizationStatus)> completion) {
    // Both statuses come from the probe alone and notDetermined is never reported, so the
    // controller's permission-request path is never taken with this centre.
    probe([completion = std::move(completion)](bool answered) {
        completion(answered ? NotificationAuthorizationStatus::authorized
                            : NotificationAuthorizationStatus::denied);
    });
}

void FreedesktopNotificationCenter::requestAuthorization(
    std::function<void(bool granted, std::exception_ptr error)> completion) {
    // Nothing is asked of the user: granted mirrors whether the service answered, and the error is
    // always null.
    probe([completion = std::move(completion)](bool answered) { completion(answered, nullptr); });
}

void FreedesktopNotificationCenter::add(NotificationRequest request,
                                        std::function<void(std::exception_ptr error)> completion) {
    if (!connection_.isConnected()) {
        completion(std::make_exception_ptr(NotificationServiceError("The session bus is not connected.")));
        return;
    }
    QVariantMap hints;
    if (request.playsDefaultSound) {
        hints.insert("sound-name", QString::fromLatin1(defaultSoundName));
    } else {
        hints.insert("suppress-sound", true);
    }
    hints.insert(threadHint, QString::fromStdString(request.threadIdentifier));
    // An id remembered from this run makes the service replace that notification; 0 asks for a new
    // one.
    const auto previous = shown_.find(request.identifier);
    const std::uint32_t replaces = previous != shown_.end() ? previous->second : 0;

    auto call = QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName, "Notify");
    // Notify takes, in this order, the app name, the replaced id, an icon (empty here), summary,
    // body, actions (none), hints and timeout; the order must match the service's signature.
    call << QString::fromLatin1(applicationName) << static_cast<uint>(replaces) << QString() << request.title
         << request.body << QStringList() << hints << serverDefaultTimeout;
    auto* watcher = new QDBusPendingCallWatcher(connection_.asyncCall(call), calls_.get());
    QObject::connect(
        watcher, &QDBusPendingCallWatcher::finished, calls_.get(),
        [this, watcher, identifier = std::move(request.identifier), completion = std::move(completion)] {
            watcher->deleteLater();
            const QDBusPendingReply<uint> reply = *watcher;
            if (reply.isError()) {
                completion(
                    std::make_exception_ptr(NotificationServiceError(reply.error().message().toStdString())));
                return;
            }
            // The returned id is stored only on success, so the next request with this identifier
            // replaces this notification. A failure leaves any earlier id in place.
            shown_[identifier] = reply.value();
            completion(nullptr);
        });
}

} // namespace orvella
