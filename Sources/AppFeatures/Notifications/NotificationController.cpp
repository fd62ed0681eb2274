// Posting of episode notifications, once per event.
#include <AppFeatures/Notifications/NotificationController.hpp>
#include <QtCore/QCoreApplication>
#include <algorithm>
#include <unordered_set>

namespace orvella {

// One posting task: it holds what it needs until its last event was handed over.
class NotificationController::PostingTask : public std::enable_shared_from_this<PostingTask> {
public:
    // The task owns copies of the centre, the defaults and its kept events, and only the callbacks
    // that capture it keep it alive.
    PostingTask(std::shared_ptr<NotificationCenter> center, std::shared_ptr<UserDefaults> defaults,
                std::vector<ThermalNotificationEvent> events)
        : center_(std::move(center)), defaults_(std::move(defaults)), events_(std::move(events)) {}

    void start() {
        // Each callback captures a shared pointer to the task, so it lives until its last callback
        // has run even though consume drops its own pointer at once.
        center_->authorizationStatus([self = shared_from_this()](NotificationAuthorizationStatus status) {
            switch (status) {
            case NotificationAuthorizationStatus::authorized:
            case NotificationAuthorizationStatus::provisional:
                self->post(0);
                return;
            // Undecided permission is asked for once. Only a grant without an error starts
            // posting; a refusal or an error ends the task with nothing remembered, so the events
            // come back with the next snapshot.
            case NotificationAuthorizationStatus::notDetermined:
                self->center_->requestAuthorization([self](bool granted, std::exception_ptr error) {
                    if (granted && !error) {
                        self->post(0);
                    }
                });
                return;
            // Ephemeral is treated like denied: the task ends without posting anything.
            case NotificationAuthorizationStatus::denied:
            case NotificationAuthorizationStatus::ephemeral:
                return;
            }
        });
    }

private:
    // Events are posted one at a time, each after the previous completion, so they reach the
    // centre in order; an index past the end ends the chain.
    void post(std::size_t index) {
        if (index >= events_.size()) {
            return;
        }
        const auto& event = events_[index];
        center_->add(NotificationController::request(event), [self = shared_from_this(),
                                                              index](std::exception_ptr error) {
            // Only a successful post is remembered. A failed one still moves on to the next event,
            // so one failure does not hold back the rest.
            if (!error) {
                NotificationController::rememberDelivered(*self->defaults_, self->events_[index].id());
            }
            self->post(index + 1);
        });
    }

    std::shared_ptr<NotificationCenter> center_;
    std::shared_ptr<UserDefaults> defaults_;
    std::vector<ThermalNotificationEvent> events_;
};

namespace {

QString translated(const char* english) {
    return QCoreApplication::translate("NotificationController", english);
}

} // namespace

NotificationController::NotificationController(std::shared_ptr<NotificationCenter> center,
                                               std::shared_ptr<UserDefaults> defaults)
    : center_(std::move(center)), defaults_(std::move(defaults)) {}

// Filtering uses the identifiers stored at this moment, and an empty result starts no task.
// Example: with a and b stored, events a, c, b, d leave c then d, in their original order.
void NotificationController::consume(const std::vector<ThermalNotificationEvent>& events) {
    const auto delivered = deliveredIdentifiers(*defaults_);
    const std::unordered_set<std::string> seen(delivered.begin(), delivered.end());
    std::vector<ThermalNotificationEvent> kept;
    for (const auto& event : events) {
        if (!seen.contains(event.id())) {
            kept.push_back(event);
        }
    }
    if (kept.empty()) {
        return;
    }
    std::make_shared<PostingTask>(center_, defaults_, std::move(kept))->start();
}

// The event's id doubles as the notification identifier, so a repeat replaces rather than adds.
// Every notification of one episode shares a thread identifier built from the episode's UUID, so
// they are grouped.
NotificationRequest NotificationController::request(const ThermalNotificationEvent& event) {
    NotificationRequest request{
        .identifier = event.id(),
        .title = {},
        .body = {},
        .playsDefaultSound = false,
        .threadIdentifier = "thermal-episode-" + event.episodeID().uuidString(),
    };
    switch (event.kind()) {
    case ThermalNotificationKind::warning:
        request.title = translated("Your Mac is getting hot");
        request.body = translated("Orvella detected sustained thermal pressure.");
        request.playsDefaultSound = true;
        break;
    case ThermalNotificationKind::critical:
        request.title = translated("Critical thermal pressure");
        request.body = translated("macOS reports critical thermal pressure. Save your work and reduce load.");
        request.playsDefaultSound = true;
        break;
    // Resolved keeps playsDefaultSound false from the initialiser, so only warning and critical
    // make a sound.
    case ThermalNotificationKind::resolved:
        request.title = translated("Thermal pressure resolved");
        request.body = translated("Your Mac has returned to a stable thermal state.");
        break;
    }
    return request;
}

// It is all or nothing: a missing key, a value that is not an array, or any one element that is
// not a string yields an empty list.
std::vector<std::string> NotificationController::deliveredIdentifiers(const UserDefaults& defaults) {
    const auto value = defaults.value(deliveredKey);
    if (!value || value->kind() != PropertyListValue::Kind::array) {
        return {};
    }
    std::vector<std::string> identifiers;
    for (const auto& element : value->array()) {
        if (element.kind() != PropertyListValue::Kind::string) {
            return {};
        }
        identifiers.push_back(element.string());
    }
    return identifiers;
}

// The whole list is read, extended, trimmed and written back. An id already present leaves the
// stored value untouched and keeps its old position.
void NotificationController::rememberDelivered(UserDefaults& defaults, const std::string& id) {
    auto identifiers = deliveredIdentifiers(defaults);
    if (std::find(identifiers.begin(), identifiers.end(), id) != identifiers.end()) {
        return;
    }
    identifiers.push_back(id);
    // Oldest entries are dropped from the front. With 256 stored and a new id the list holds 257,
    // excess is 1, and the first entry is not written back.
    const std::size_t excess = identifiers.size() > maximumDeliveredIdentifiers
                                   ? identifiers.size() - maximumDeliveredIdentifiers
                                   : 0;
    PropertyListValue::Array array;
    for (auto identifier = identifiers.begin() + static_cast<std::ptrdiff_t>(excess);
         identifier != identifiers.end(); ++identifier) {
        array.emplace_back(std::move(*identifier));
    }
    defaults.setValue(deliveredKey, PropertyListValue(std::move(array)));
}

} // namespace orvella
