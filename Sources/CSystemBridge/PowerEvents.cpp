// The system-power observer: the device's power channel, or the login manager's sleep signal.
#include <CSystemBridge/CSystemBridge.h>
#include <CSystemBridge/DeviceLink.hpp>
#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <new>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

// An observer runs on one source: device when the power channel was subscribed, otherwise the bus
// fields. Only one of the two is ever set up by creation.
struct OVPowerEventObserver {
    OVPowerEventCallback callback = nullptr;
    void* context = nullptr;
    // The device's power channel, while the device runs.
    std::optional<orvella::bridge::DeviceLink> device;
    std::string pending; // a line not yet complete
    // Otherwise the system bus: the signal's match and the delay lock that holds sleep back until the
    // callback has run (the acknowledgement is letting it go).
    sd_bus* bus = nullptr;
    // Holds the PrepareForSleep subscription for as long as the slot is referenced; cleanup drops
    // it.
    sd_bus_slot* match = nullptr;
    // The outstanding asynchronous Inhibit call, if any; dropping the slot cancels its reply.
    sd_bus_slot* inhibitRequest = nullptr;
    // A duplicate of the delay lock's descriptor, or -1 when no lock is held. Closing it releases
    // the lock.
    int inhibitor = -1;
};

namespace orvella::bridge {
namespace {

constexpr const char* loginService = "org.freedesktop.login1";
constexpr const char* loginPath = "/org/freedesktop/login1";
constexpr const char* loginManager = "org.freedesktop.login1.Manager";
// No event line of the device comes near this; a longer one means the channel is not what it seems.
constexpr std::size_t maximumEventLine = 256;

// Safe to call repeatedly, since it resets the descriptor to -1 after closing it.
void releaseInhibitor(OVPowerEventObserver& observer) {
    if (observer.inhibitor >= 0) {
        ::close(observer.inhibitor);
        observer.inhibitor = -1;
    }
}

// Reply handler for requestInhibitor. The slot is dropped first because the call is finished. The
// descriptor read from the message belongs to the message, so it is duplicated (at 3 or above,
// close-on-exec) before any older lock is released and replaced.
int inhibitorGranted(sd_bus_message* reply, void* data, sd_bus_error*) {
    auto& observer = *static_cast<OVPowerEventObserver*>(data);
    observer.inhibitRequest = sd_bus_slot_unref(observer.inhibitRequest);
    int fd = -1;
    if (sd_bus_message_is_method_error(reply, nullptr) || sd_bus_message_read(reply, "h", &fd) < 0) {
        return 0; // sleep then goes on without waiting for us, as it would for any slow client
    }
    releaseInhibitor(observer);
    observer.inhibitor = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    return 0;
}

// Drops any pending request first, so at most one Inhibit call is in flight; its reply arrives in
// inhibitorGranted. Callers ignore the returned code.
int requestInhibitor(OVPowerEventObserver& observer) {
    observer.inhibitRequest = sd_bus_slot_unref(observer.inhibitRequest);
    return sd_bus_call_method_async(observer.bus, &observer.inhibitRequest, loginService, loginPath,
                                    loginManager, "Inhibit", inhibitorGranted, &observer, "ssss", "sleep",
                                    "Orvella", "Fans are handed back to the system before sleep", "delay");
}

// PrepareForSleep(true): the callback runs before the lock is released, so sleep cannot begin
// until the fans have been handed back. PrepareForSleep(false): after resume, the callback runs
// and a new lock is requested for the next sleep. An unreadable message is ignored.
int prepareForSleep(sd_bus_message* message, void* data, sd_bus_error*) {
    auto& observer = *static_cast<OVPowerEventObserver*>(data);
    int sleeping = 0;
    if (sd_bus_message_read(message, "b", &sleeping) < 0) {
        return 0;
    }
    if (sleeping) {
        observer.callback(observer.context, OV_POWER_EVENT_WILL_SLEEP);
        releaseInhibitor(observer);
    } else {
        observer.callback(observer.context, OV_POWER_EVENT_HAS_POWERED_ON);
        requestInhibitor(observer);
    }
    return 0;
}

// The facts socket becomes the power channel once "subscribe power" is answered "ok"; the link is
// kept only on success. A failed connection or refusal sends the caller on to the login manager.
bool subscribeToDevice(OVPowerEventObserver& observer) {
    auto link = DeviceLink::connect(deviceSocket("facts.sock"));
    if (!link || !link->request("subscribe power")) {
        return false;
    }
    observer.device.emplace(std::move(*link));
    return true;
}

bool registerWithLoginManager(OVPowerEventObserver& observer) {
    if (sd_bus_open_system(&observer.bus) < 0) {
        // Reset so that cleanup and the descriptor query never use a bus that failed to open.
        observer.bus = nullptr;
        return false;
    }
    if (sd_bus_match_signal(observer.bus, &observer.match, loginService, loginPath, loginManager,
                            "PrepareForSleep", prepareForSleep, &observer) < 0) {
        return false;
    }
    // The first lock is taken before the observer is handed out, so the first sleep already waits.
    sd_bus_error error{}; // the empty error (the library's initialiser macro is C-only)
    sd_bus_message* reply = nullptr;
    const int result = sd_bus_call_method(observer.bus, loginService, loginPath, loginManager, "Inhibit",
                                          &error, &reply, "ssss", "sleep", "Orvella",
                                          "Fans are handed back to the system before sleep", "delay");
    int fd = -1;
    // A lock counts only if the reply is read and the duplicate below succeeds; the reply and
    // error are freed either way, which also closes the message's own copy of the descriptor.
    const bool granted = result >= 0 && sd_bus_message_read(reply, "h", &fd) >= 0;
    if (granted) {
        observer.inhibitor = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    }
    sd_bus_message_unref(reply);
    sd_bus_error_free(&error);
    return granted && observer.inhibitor >= 0;
}

// Accepts null and partly built observers; the slots are dropped before the bus they belong to is
// flushed and closed.
void cleanup(OVPowerEventObserver* observer) {
    if (observer == nullptr) {
        return;
    }
    sd_bus_slot_unref(observer->inhibitRequest);
    sd_bus_slot_unref(observer->match);
    releaseInhibitor(*observer);
    sd_bus_flush_close_unref(observer->bus);
    delete observer;
}

// One line of the device's channel: "will-sleep <n>" or "has-powered-on <n>"; others are ignored.
void deviceEvent(OVPowerEventObserver& observer, std::string_view line) {
    if (line.starts_with("will-sleep ")) {
        observer.callback(observer.context, OV_POWER_EVENT_WILL_SLEEP);
        // The acknowledgement echoes the event's token after the callback has run: "will-sleep 7"
        // is answered "allow-power-change 7\n". The 11 is the length of "will-sleep ", and a
        // failed send is not reported.
        observer.device->send("allow-power-change " + std::string{line.substr(11)} + "\n");
    } else if (line.starts_with("has-powered-on ")) {
        observer.callback(observer.context, OV_POWER_EVENT_HAS_POWERED_ON);
    }
}

// Drains the socket without blocking and returns 0 once it would block. A closed peer or other
// error gives -2. Complete lines are handled in order, and a trailing partial line stays in
// pending for the next call.
int32_t processDevice(OVPowerEventObserver& observer) {
    char buffer[512];
    while (true) {
        const auto got = ::recv(observer.device->descriptor(), buffer, sizeof buffer, MSG_DONTWAIT);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return 0;
        }
        if (got <= 0) {
            return -2;
        }
        observer.pending.append(buffer, static_cast<std::size_t>(got));
        std::size_t end = 0;
        while ((end = observer.pending.find('\n')) != std::string::npos) {
            // Copied before the erase, which would otherwise shift the text under it.
            const std::string line = observer.pending.substr(0, end);
            observer.pending.erase(0, end + 1);
            deviceEvent(observer, line);
        }
        // Checked only after all complete lines are consumed, so only an unfinished line longer
        // than 256 bytes fails the channel.
        if (observer.pending.size() > maximumEventLine) {
            return -2;
        }
    }
}

} // namespace
} // namespace orvella::bridge

using namespace orvella::bridge;

// Returns 1 for a null out pointer or callback, 2 when allocation fails, 3 when neither the device
// nor the login manager can be used, and 4 when no descriptor is available. *observer stays null
// on every failure.
extern "C" int32_t ov_power_event_observer_create(OVPowerEventCallback callback, void* context,
                                                  OVPowerEventObserver** observer) {
    if (observer == nullptr) {
        return 1;
    }
    *observer = nullptr;
    if (callback == nullptr) {
        return 1;
    }
    auto* created = new (std::nothrow) OVPowerEventObserver{};
    if (created == nullptr) {
        return 2;
    }
    created->callback = callback;
    created->context = context;
    // The device is tried first; the login manager is used only when the device cannot be
    // subscribed.
    if (!subscribeToDevice(*created) && !registerWithLoginManager(*created)) {
        cleanup(created);
        return 3;
    }
    if (ov_power_event_observer_descriptor(created) < 0) {
        cleanup(created);
        return 4;
    }
    *observer = created;
    return 0;
}

// The descriptor to poll: the device's socket when subscribed, otherwise the bus's. Call
// ov_power_event_observer_process when it becomes readable.
extern "C" int32_t ov_power_event_observer_descriptor(const OVPowerEventObserver* observer) {
    if (observer == nullptr) {
        return -1;
    }
    if (observer->device) {
        return observer->device->descriptor();
    }
    return observer->bus ? sd_bus_get_fd(observer->bus) : -1;
}

extern "C" int32_t ov_power_event_observer_process(OVPowerEventObserver* observer) {
    if (observer == nullptr) {
        return -1;
    }
    if (observer->device) {
        return processDevice(*observer);
    }
    // Each sd_bus_process call handles at most one message and returns a positive value while more
    // may be waiting, so the loop drains everything queued. The callbacks run from inside this
    // loop.
    while (true) {
        const int result = sd_bus_process(observer->bus, nullptr);
        if (result < 0) {
            return -2;
        }
        if (result == 0) {
            return 0;
        }
    }
}

extern "C" void ov_power_event_observer_destroy(OVPowerEventObserver* observer) {
    cleanup(observer);
}
