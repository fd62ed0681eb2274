// systemd units as registered services, over sd-bus. Calls that may wait for an administrator or for
// units to stop run on a thread of their own, with a bus connection of their own.
#include <Platform/ServiceRegistry/SystemdServiceRegistry.hpp>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <systemd/sd-bus.h>
#include <thread>

namespace orvella {

// State shared by the registry and each detached thread it starts, held through shared_ptr so that
// a thread finishing after the registry was destroyed still finds it; the destructor only clears
// alive and the handler.
struct SystemdServiceRegistry::Shared {
    std::mutex stateLock;
    // True from the moment requestApproval begins until its thread ends; a second request while it
    // is true returns at once.
    bool approvalPending = false; // guarded by stateLock
    // Set when the approval thread ended with any exception; cleared by a new request or by a
    // successful unregistration, so the status falls back from 2 to 0.
    bool approvalRefused = false; // guarded by stateLock
    // Held while a callback runs, so that none runs once the registry is gone.
    std::mutex callbackLock;
    // Threads test this under callbackLock before running the handler or a completion; the
    // destructor sets it under the same lock, so it waits for a callback that is running and none
    // runs afterwards.
    bool alive = true;                         // guarded by callbackLock
    std::function<void()> statusChangeHandler; // guarded by callbackLock
};

namespace {

// The manager's bus name, object path and interface, which every method call built by newCall
// addresses.
constexpr const char* managerService = "org.freedesktop.systemd1";
constexpr const char* managerPath = "/org/freedesktop/systemd1";
constexpr const char* managerInterface = "org.freedesktop.systemd1.Manager";
// The default for calls that need nobody's answer; an administrator gets five minutes to answer.
constexpr std::uint64_t ordinaryTimeoutMicroseconds = 25'000'000;
constexpr std::uint64_t interactiveTimeoutMicroseconds = 300'000'000;

// sd_bus_flush_close_unref sends what is still queued, closes the connection and drops the
// reference.
struct BusCloser {
    void operator()(sd_bus* bus) const { sd_bus_flush_close_unref(bus); }
};
using Bus = std::unique_ptr<sd_bus, BusCloser>;
struct MessageReleaser {
    void operator()(sd_bus_message* message) const { sd_bus_message_unref(message); }
};
using Message = std::unique_ptr<sd_bus_message, MessageReleaser>;

// Owns an sd_bus_error and frees it on destruction; copying is deleted because two copies would
// free the same name and message.
struct BusError {
    sd_bus_error value = SD_BUS_ERROR_NULL;
    BusError() = default;
    BusError(const BusError&) = delete;
    BusError& operator=(const BusError&) = delete;
    ~BusError() { sd_bus_error_free(&value); }
    bool has(const char* name) const { return sd_bus_error_has_name(&value, name) != 0; }
};

// Builds "step: reason", preferring the bus error's message and otherwise the errno text of the
// negated result (sd-bus returns negative errno values); for example -EACCES with no message gives
// "StartUnit: Permission denied".
[[noreturn]] void fail(const std::string& step, int result, const BusError* error = nullptr) {
    std::string description = step + ": ";
    if (error != nullptr && error->value.message != nullptr) {
        description += error->value.message;
    } else {
        description += std::strerror(-result);
    }
    throw SystemdServiceError(description);
}

// The manager's connection, or none when there is no bus to reach it on.
std::optional<Bus> openBus(SystemdServiceRegistry::Scope scope, bool interactive) {
    // A bus that cannot be opened gives nullopt rather than an exception; callers treat it as no
    // manager.
    sd_bus* raw = nullptr;
    const int result =
        scope == SystemdServiceRegistry::Scope::userAgent ? sd_bus_open_user(&raw) : sd_bus_open_system(&raw);
    if (result < 0) {
        return std::nullopt;
    }
    Bus bus{raw};
    // Lets polkit ask an administrator instead of refusing the call at once; only system-scope
    // calls that may change units ask for it.
    if (interactive) {
        sd_bus_set_allow_interactive_authorization(bus.get(), 1);
    }
    return bus;
}

// Every call is addressed to the manager; a failure to build one throws with the method's name as
// the step.
Message newCall(sd_bus* bus, const char* method) {
    sd_bus_message* raw = nullptr;
    const int result =
        sd_bus_message_new_method_call(bus, &raw, managerService, managerPath, managerInterface, method);
    if (result < 0) {
        fail(method, result);
    }
    return Message{raw};
}

// A null-terminated char** over the strings' own buffers: the vector passed in must outlive this
// object and stay unchanged, and the const_cast only fits the char** parameter of sd-bus.
struct StringList {
    std::vector<char*> pointers;
    explicit StringList(const std::vector<std::string>& strings) {
        for (const auto& string : strings) {
            pointers.push_back(const_cast<char*>(string.c_str()));
        }
        pointers.push_back(nullptr);
    }
    char** get() { return pointers.data(); }
};

void appendOrFail(const char* method, int result) {
    if (result < 0) {
        fail(method, result);
    }
}

// Sends the call; a failed call leaves its error in `error` and returns no reply.
Message send(sd_bus* bus, Message& call, BusError& error, std::uint64_t timeout, int& result) {
    // On failure the reply stays null, and a unique_ptr holding null never calls its releaser.
    sd_bus_message* reply = nullptr;
    result = sd_bus_call(bus, call.get(), timeout, &error.value, &reply);
    return Message{reply};
}

// Error names and errno values meaning nobody is there to answer, as opposed to a manager that
// answered with a refusal; listUnitFiles reports them as managerAnswered false instead of
// throwing.
bool managerAbsent(const BusError& error, int result) {
    return error.has(SD_BUS_ERROR_SERVICE_UNKNOWN) || error.has(SD_BUS_ERROR_NAME_HAS_NO_OWNER) ||
           error.has(SD_BUS_ERROR_NO_SERVER) || result == -ECONNREFUSED || result == -ENOENT ||
           result == -ECONNRESET || result == -ENOTCONN;
}

// Where the manager finds each unit file and its state; managerAnswered false without a manager.
SystemdServiceObservation listUnitFiles(sd_bus* bus, const std::vector<std::string>& units) {
    SystemdServiceObservation observation;
    auto call = newCall(bus, "ListUnitFilesByPatterns");
    // The first argument is the list of states to match; an empty list filters by no state.
    appendOrFail("ListUnitFilesByPatterns", sd_bus_message_append_strv(call.get(), nullptr));
    StringList patterns(units);
    appendOrFail("ListUnitFilesByPatterns", sd_bus_message_append_strv(call.get(), patterns.get()));
    BusError error;
    int result = 0;
    const auto reply = send(bus, call, error, ordinaryTimeoutMicroseconds, result);
    if (result < 0) {
        if (managerAbsent(error, result)) {
            return observation;
        }
        fail("ListUnitFilesByPatterns", result, &error);
    }
    observation.managerAnswered = true;
    // One absent entry per requested unit, in the same order, so that a unit the manager does not
    // list stays absent.
    observation.units.resize(units.size());
    // The reply is an array of (path, state) structs; a reply of any other shape fails as EBADMSG.
    if (sd_bus_message_enter_container(reply.get(), 'a', "(ss)") < 0) {
        fail("ListUnitFilesByPatterns", -EBADMSG);
    }
    const char* path = nullptr;
    const char* state = nullptr;
    // sd_bus_message_read returns a positive value per element, 0 at the end of the array and a
    // negative value on a malformed element.
    while ((result = sd_bus_message_read(reply.get(), "(ss)", &path, &state)) > 0) {
        // Compares only the file name: "/usr/lib/systemd/user/agent.socket" matches
        // "agent.socket"; when a name is listed twice, the later entry replaces the earlier.
        const std::string name = std::filesystem::path(path).filename();
        // Patterns are globs: keep exact names only.
        const auto at = std::find(units.begin(), units.end(), name);
        if (at != units.end()) {
            observation.units[static_cast<std::size_t>(at - units.begin())] = SystemdUnitFile{path, state};
        }
    }
    if (result < 0) {
        fail("ListUnitFilesByPatterns", result);
    }
    return observation;
}

// The reply, which lists the links changed, is discarded; only a failure matters.
void callUnitFiles(sd_bus* bus, const char* method, const std::vector<std::string>& units, bool enable,
                   std::uint64_t timeout) {
    auto call = newCall(bus, method);
    StringList names(units);
    appendOrFail(method, sd_bus_message_append_strv(call.get(), names.get()));
    // runtime false (persistent); EnableUnitFiles also takes force false (never replace others' links).
    appendOrFail(method, enable ? sd_bus_message_append(call.get(), "bb", 0, 0)
                                : sd_bus_message_append(call.get(), "b", 0));
    BusError error;
    int result = 0;
    send(bus, call, error, timeout, result);
    if (result < 0) {
        fail(method, result, &error);
    }
}

// Calls a manager method without arguments; here Reload, so the manager rereads unit files after
// links were added or removed.
void callPlain(sd_bus* bus, const char* method, std::uint64_t timeout) {
    auto call = newCall(bus, method);
    BusError error;
    int result = 0;
    send(bus, call, error, timeout, result);
    if (result < 0) {
        fail(method, result, &error);
    }
}

// Starts or stops one unit; stopping a unit the manager has not loaded is no failure.
void callUnit(sd_bus* bus, const char* method, const std::string& unit, std::uint64_t timeout) {
    auto call = newCall(bus, method);
    // The "replace" mode lets the new job replace conflicting jobs already queued for the unit.
    appendOrFail(method, sd_bus_message_append(call.get(), "ss", unit.c_str(), "replace"));
    BusError error;
    int result = 0;
    send(bus, call, error, timeout, result);
    // Tolerating NoSuchUnit for StopUnit lets unregistering go on to disable units that were never
    // loaded.
    if (result < 0 &&
        !(std::strcmp(method, "StopUnit") == 0 && error.has("org.freedesktop.systemd1.NoSuchUnit"))) {
        fail(method + std::string(" ") + unit, result, &error);
    }
}

using TrustedLocation = std::function<bool(const std::filesystem::path&)>;

// Throws before anything changes unless a manager answered, every unit is listed and each unit's
// path passes the check; the message names the first unit that fails.
void requireInstalled(const SystemdServiceObservation& observation, const TrustedLocation& trusted) {
    if (!observation.managerAnswered) {
        throw SystemdServiceError("No service manager is running.");
    }
    for (const auto& unit : observation.units) {
        if (!unit) {
            throw SystemdServiceError("The service's units are not installed.");
        }
        if (!trusted(unit->path)) {
            throw SystemdServiceError("The service's unit " + unit->path +
                                      " is not installed in a folder only an administrator can change.");
        }
    }
}

// Checks, enables, reloads so the manager sees the new links, then starts the units in order,
// socket first; a failing step throws and the steps already done are not undone.
void enableAndStart(sd_bus* bus, const std::vector<std::string>& units, const TrustedLocation& trusted,
                    std::uint64_t timeout) {
    requireInstalled(listUnitFiles(bus, units), trusted);
    callUnitFiles(bus, "EnableUnitFiles", units, true, timeout);
    callPlain(bus, "Reload", timeout);
    for (const auto& unit : units) {
        callUnit(bus, "StartUnit", unit, timeout);
    }
}

// The service first, then its socket, so the socket cannot start it again; then the enablement.
void stopAndDisable(sd_bus* bus, const std::vector<std::string>& units, std::uint64_t timeout) {
    for (auto unit = units.rbegin(); unit != units.rend(); ++unit) {
        callUnit(bus, "StopUnit", *unit, timeout);
    }
    // A stop that throws ends the sequence here, so the units then stay enabled.
    callUnitFiles(bus, "DisableUnitFiles", units, false, timeout);
    callPlain(bus, "Reload", timeout);
}

// Rejects empty names, names over 200 characters and a leading dot or dash, and allows only
// letters, digits and ".-_:"; "my-agent" passes, "../x" fails on its slashes.
bool validUnitPrefix(std::string_view name) {
    if (name.empty() || name.size() > 200 || name.front() == '.' || name.front() == '-') {
        return false;
    }
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
               c == '-' || c == '_' || c == ':';
    });
}

} // namespace

// "agent.plist" and "agent" both give {"agent.socket", "agent.service"}; "a/b.plist" gives no
// units, so registering then throws and the status reads 3.
std::vector<std::string> SystemdServiceRegistry::unitNamesForPlistName(std::string_view plistName) {
    constexpr std::string_view suffix = ".plist";
    if (plistName.ends_with(suffix)) {
        plistName.remove_suffix(suffix.size());
    }
    if (!validUnitPrefix(plistName)) {
        return {};
    }
    // The socket first: it is what clients reach, and it starts the service on demand.
    return {std::string(plistName) + ".socket", std::string(plistName) + ".service"};
}

// An invalid name yields a registry with no units rather than none at all.
std::unique_ptr<SystemdServiceRegistry> SystemdServiceRegistry::agentService(std::string_view plistName) {
    return std::make_unique<SystemdServiceRegistry>(Scope::userAgent, unitNamesForPlistName(plistName));
}

std::unique_ptr<SystemdServiceRegistry> SystemdServiceRegistry::daemonService(std::string_view plistName) {
    return std::make_unique<SystemdServiceRegistry>(Scope::systemDaemon, unitNamesForPlistName(plistName));
}

SystemdServiceRegistry::SystemdServiceRegistry(
    Scope scope, std::vector<std::string> unitNames,
    std::function<bool(const std::filesystem::path&)> trustedLocation)
    : scope_(scope), unitNames_(std::move(unitNames)), trustedLocation_(std::move(trustedLocation)),
      shared_(std::make_shared<Shared>()) {}

// Taking callbackLock waits for a handler or completion that is running; clearing the handler
// releases what it captured, while detached threads keep only the Shared state alive.
SystemdServiceRegistry::~SystemdServiceRegistry() {
    const std::lock_guard lock(shared_->callbackLock);
    shared_->alive = false;
    shared_->statusChangeHandler = nullptr;
}

// With no units, no bus, or a SystemdServiceError while listing, the observation says no manager
// answered, so the status reads 3 instead of throwing; other exceptions pass through.
SystemdServiceObservation SystemdServiceRegistry::observe() const {
    SystemdServiceObservation observation;
    if (unitNames_.empty()) {
        return observation;
    }
    if (auto bus = openBus(scope_, false)) {
        try {
            observation = listUnitFiles(bus->get(), unitNames_);
        } catch (const SystemdServiceError&) {
            observation = SystemdServiceObservation{};
        }
    }
    const std::lock_guard lock(shared_->stateLock);
    // Read last, under stateLock; it matters only when some unit is not enabled.
    observation.approvalOutstanding = shared_->approvalPending || shared_->approvalRefused;
    return observation;
}

// Two units both "disabled" while an approval is pending give 2; the same units with none
// outstanding give 0.
std::int64_t SystemdServiceRegistry::status() {
    return systemdServiceStatusCode(observe(), trustedLocation_);
}

// Any failure throws to the caller, except the system daemon's approval, whose outcome shows later
// in the status and the handler.
void SystemdServiceRegistry::registerService() {
    if (unitNames_.empty()) {
        throw SystemdServiceError("The service has no valid name.");
    }
    auto bus = openBus(scope_, false);
    if (!bus) {
        throw SystemdServiceError("No service manager is running.");
    }
    if (scope_ == Scope::userAgent) {
        enableAndStart(bus->get(), unitNames_, trustedLocation_, ordinaryTimeoutMicroseconds);
        return;
    }
    // For the system manager the installation is checked synchronously, so missing or untrusted
    // units throw here; already enabled units need no approval.
    const auto observation = listUnitFiles(bus->get(), unitNames_);
    requireInstalled(observation, trustedLocation_);
    if (systemdServiceStatusCode(observation, trustedLocation_) != enabledCode) {
        requestApproval();
    }
}

// The flags are set before the thread starts, so the status reads 2 as soon as this returns.
void SystemdServiceRegistry::requestApproval() {
    {
        const std::lock_guard lock(shared_->stateLock);
        if (shared_->approvalPending) {
            return;
        }
        shared_->approvalPending = true;
        shared_->approvalRefused = false;
    }
    // The thread captures copies of the units and check and the Shared pointer, never this, so it
    // may outlive the registry.
    std::thread([shared = shared_, units = unitNames_, trusted = trustedLocation_] {
        bool refused = false;
        try {
            auto bus = openBus(Scope::systemDaemon, true);
            if (!bus) {
                throw SystemdServiceError("No service manager is running.");
            }
            enableAndStart(bus->get(), units, trusted, interactiveTimeoutMicroseconds);
        } catch (...) {
            // Whatever stopped the request, the user may ask again through the approval step.
            refused = true;
        }
        {
            // stateLock is released before callbackLock is taken, so the handler may call
            // status(), which takes stateLock; the handler must not set a handler or destroy the
            // registry, since both take callbackLock, held while it runs.
            const std::lock_guard lock(shared->stateLock);
            shared->approvalPending = false;
            shared->approvalRefused = refused;
        }
        const std::lock_guard lock(shared->callbackLock);
        if (shared->alive && shared->statusChangeHandler) {
            shared->statusChangeHandler();
        }
    }).detach();
}

// All work runs on a detached thread; the system manager's calls may prompt an administrator and
// get the five-minute timeout.
void SystemdServiceRegistry::unregisterService(UnregisterCompletion completion) {
    std::thread([shared = shared_, scope = scope_, units = unitNames_, completion = std::move(completion)] {
        std::exception_ptr failure;
        try {
            if (units.empty()) {
                throw SystemdServiceError("The service has no valid name.");
            }
            const bool interactive = scope == Scope::systemDaemon;
            auto bus = openBus(scope, interactive);
            if (!bus) {
                throw SystemdServiceError("No service manager is running.");
            }
            stopAndDisable(bus->get(), units,
                           interactive ? interactiveTimeoutMicroseconds : ordinaryTimeoutMicroseconds);
            // The units are disabled by now, so a refusal no longer counts and the status reads 0,
            // not 2.
            const std::lock_guard lock(shared->stateLock);
            shared->approvalRefused = false;
        } catch (...) {
            failure = std::current_exception();
        }
        const std::lock_guard lock(shared->callbackLock);
        // A completion whose registry was destroyed is dropped without running; otherwise it gets
        // null on success or the exception.
        if (shared->alive) {
            completion(failure);
        }
    }).detach();
}

// Only the system daemon has an approval step; status() reads 2 while a request is pending or
// after a refusal, and a pending one makes requestApproval return at once, so this asks again only
// after a refusal.
void SystemdServiceRegistry::openApprovalSettings() {
    if (scope_ != Scope::systemDaemon || unitNames_.empty()) {
        return;
    }
    if (status() == requiresApprovalCode) {
        requestApproval();
    }
}

void SystemdServiceRegistry::setStatusChangeHandler(std::function<void()> handler) {
    // Replaced under callbackLock, so a thread never sees the handler change while it is calling
    // it.
    const std::lock_guard lock(shared_->callbackLock);
    shared_->statusChangeHandler = std::move(handler);
}

} // namespace orvella
