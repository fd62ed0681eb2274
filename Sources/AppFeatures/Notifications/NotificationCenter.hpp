// The platform's notification centre as the episode notifications use it: whether the user lets the app
// notify, asking for that, and posting one notification. Every completion runs on the caller's thread,
// during the call or later.
#pragma once

#include <QtCore/QString>
#include <exception>
#include <functional>
#include <string>

namespace orvella {

enum class NotificationAuthorizationStatus { notDetermined, denied, authorized, provisional, ephemeral };

struct NotificationRequest {
    // A request with the identifier of a notification already shown replaces it.
    std::string identifier;
    QString title;
    QString body;
    // The platform's default sound, or none.
    bool playsDefaultSound = false;
    // Notifications with the same thread identifier belong together.
    std::string threadIdentifier;

    friend bool operator==(const NotificationRequest&, const NotificationRequest&) = default;
};

class NotificationCenter {
public:
    virtual ~NotificationCenter() = default;

    virtual void authorizationStatus(std::function<void(NotificationAuthorizationStatus)> completion) = 0;
    // Asks for alerts with sound; the completion hears whether they were granted, or the error.
    virtual void
    requestAuthorization(std::function<void(bool granted, std::exception_ptr error)> completion) = 0;
    // Shows the notification at once; the completion hears no error or the failure.
    virtual void add(NotificationRequest request,
                     std::function<void(std::exception_ptr error)> completion) = 0;
};

} // namespace orvella
