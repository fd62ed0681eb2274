// Turns the thermal events the agent lists in its snapshots into user notifications, each exactly once:
// events already delivered are skipped, the user is asked for permission when that is undecided, and the
// identifiers of posted events are kept in the app's defaults suite (the newest 256), so that an event is
// posted once even across restarts. Used on the GUI thread.
#pragma once

#include <AppFeatures/Notifications/NotificationCenter.hpp>
#include <DomainModels/ThermalNotificationEvent.hpp>
#include <Platform/Defaults/UserDefaults.hpp>
#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

namespace orvella {

class NotificationController {
public:
    static constexpr std::string_view deliveredKey = "notification.delivered-event-ids.v1";
    static constexpr std::size_t maximumDeliveredIdentifiers = 256;

    NotificationController(std::shared_ptr<NotificationCenter> center,
                           std::shared_ptr<UserDefaults> defaults);

    // Returns at once. Events not yet delivered are posted, in order, by a task of their own that ends
    // by itself (several may run at once; a repeated post replaces the notification and is remembered
    // once). Nothing is logged or shown when permission is missing or a post fails: the events are
    // offered again with the next snapshot.
    void consume(const std::vector<ThermalNotificationEvent>& events);

    // The identifiers remembered, oldest first; a value that is not a list of texts reads as none.
    static std::vector<std::string> deliveredIdentifiers(const UserDefaults& defaults);

private:
    class PostingTask;

    // The notification of one event.
    static NotificationRequest request(const ThermalNotificationEvent& event);
    // Adds one identifier to the remembered ones, keeping the newest 256.
    static void rememberDelivered(UserDefaults& defaults, const std::string& id);

    std::shared_ptr<NotificationCenter> center_;
    std::shared_ptr<UserDefaults> defaults_;
};

} // namespace orvella
