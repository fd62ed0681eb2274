/*
 * Serves a systemd-style unit-file manager over D-Bus for tests. Its slots record each call with
 * its arguments and whether the caller allowed interactive authorization, and they read and change
 * an in-memory map from unit name to path and state. Test code on another thread seeds units,
 * reads states and the call log, and arms enabling to be refused once or held; one mutex guards
 * every field they share. A held enable keeps the incoming message and connection, so
 * answerHeldEnable can later apply the change and send the reply from the object's own thread. The
 * streaming operators marshal the two record types as D-Bus structures and must be registered, as
 * the constructor does, before values of those types cross the bus.
 */
#include "StandInServiceManager.hpp"

#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMetaType>

namespace orvella::test {

// A two-string structure, path then state; the reading operator below must take the fields in the
// same order.
QDBusArgument& operator<<(QDBusArgument& argument, const UnitFileEntry& entry) {
    argument.beginStructure();
    argument << entry.path << entry.state;
    argument.endStructure();
    return argument;
}
const QDBusArgument& operator>>(const QDBusArgument& argument, UnitFileEntry& entry) {
    argument.beginStructure();
    argument >> entry.path >> entry.state;
    argument.endStructure();
    return argument;
}
// Three strings in the order type, file, destination, mirrored by the reading operator.
QDBusArgument& operator<<(QDBusArgument& argument, const UnitFileChange& change) {
    argument.beginStructure();
    argument << change.type << change.file << change.destination;
    argument.endStructure();
    return argument;
}
const QDBusArgument& operator>>(const QDBusArgument& argument, UnitFileChange& change) {
    argument.beginStructure();
    argument >> change.type >> change.file >> change.destination;
    argument.endStructure();
    return argument;
}

StandInServiceManager::StandInServiceManager() {
    // Both each record type and its list are registered, since the slots return and fill lists of
    // them.
    qDBusRegisterMetaType<UnitFileEntry>();
    qDBusRegisterMetaType<QList<UnitFileEntry>>();
    qDBusRegisterMetaType<UnitFileChange>();
    qDBusRegisterMetaType<QList<UnitFileChange>>();
}

void StandInServiceManager::setUnit(const QString& name, const QString& path, const QString& state) {
    const QMutexLocker lock(&mutex_);
    units_[name] = UnitFileEntry{path, state};
}

QString StandInServiceManager::state(const QString& name) const {
    const QMutexLocker lock(&mutex_);
    // An unknown name yields a default entry, so its state is an empty string.
    return units_.value(name).state;
}

QList<StandInServiceManager::Call> StandInServiceManager::calls() const {
    const QMutexLocker lock(&mutex_);
    // Returns a copy, so the caller can examine it while calls keep arriving on the object's
    // thread.
    return calls_;
}

void StandInServiceManager::clearCalls() {
    const QMutexLocker lock(&mutex_);
    calls_.clear();
}

void StandInServiceManager::setHoldsEnable(bool holds) {
    const QMutexLocker lock(&mutex_);
    holdsEnable_ = holds;
}

void StandInServiceManager::setRefusesEnable(bool refuses) {
    const QMutexLocker lock(&mutex_);
    refusesEnable_ = refuses;
}

bool StandInServiceManager::hasHeldEnable() const {
    const QMutexLocker lock(&mutex_);
    return heldEnable_.has_value();
}

void StandInServiceManager::answerHeldEnable() {
    // Called from the test thread, so the lambda is queued to the object's thread. The held
    // message and connection are swapped out under the lock, so a second call finds nothing and
    // returns. enable and send run after the lock is released, because enable takes the same
    // non-recursive mutex.
    QMetaObject::invokeMethod(this, [this] {
        std::optional<QDBusMessage> held;
        std::optional<QDBusConnection> connection;
        QStringList files;
        {
            const QMutexLocker lock(&mutex_);
            held.swap(heldEnable_);
            connection.swap(heldConnection_);
            files = heldFiles_;
        }
        if (!held || !connection) {
            return;
        }
        enable(files);
        // The reply carries true and an empty change list, the same shape as the slot's bool
        // return plus its out-argument.
        connection->send(held->createReply(QVariantList{true, QVariant::fromValue(QList<UnitFileChange>{})}));
    });
}

// message() comes from QDBusContext and is valid only while a D-Bus call is being handled, so only
// the slots may call this. Callers must not hold the mutex.
void StandInServiceManager::log(const QString& method, QStringList arguments) {
    const QMutexLocker lock(&mutex_);
    calls_.append(Call{method, std::move(arguments), message().isInteractiveAuthorizationAllowed()});
}

void StandInServiceManager::enable(const QStringList& files) {
    const QMutexLocker lock(&mutex_);
    for (const auto& file : files) {
        // A file not yet known gets an entry with an empty path.
        units_[file].state = "enabled";
    }
}

QList<UnitFileEntry> StandInServiceManager::ListUnitFilesByPatterns(const QStringList& states,
                                                                    const QStringList& patterns) {
    // Logged before taking the lock, because log locks it too.
    log("ListUnitFilesByPatterns", patterns);
    const QMutexLocker lock(&mutex_);
    QList<UnitFileEntry> listed;
    for (auto unit = units_.cbegin(); unit != units_.cend(); ++unit) {
        // Patterns are matched as exact unit names, with no globbing; an empty state list admits
        // every state.
        if (patterns.contains(unit.key()) && (states.isEmpty() || states.contains(unit->state))) {
            listed.append(*unit);
        }
    }
    return listed;
}

bool StandInServiceManager::EnableUnitFiles(const QStringList& files, bool runtime, bool force,
                                            QList<UnitFileChange>& changes) {
    log("EnableUnitFiles",
        files + QStringList{runtime ? "runtime" : "persistent", force ? "force" : "no-force"});
    changes.clear();
    bool refuses = false;
    bool holds = false;
    {
        const QMutexLocker lock(&mutex_);
        // The refusal is consumed, so only the next enable is denied, while holding stays armed
        // until it is cleared.
        refuses = std::exchange(refusesEnable_, false);
        holds = holdsEnable_;
    }
    if (refuses) {
        // Once an error reply is sent, QtDBus does not send the return value.
        sendErrorReply(QDBusError::AccessDenied, "Access denied");
        return false;
    }
    if (holds) {
        // A delayed reply stops QtDBus from answering with the return value; answerHeldEnable
        // sends the real reply later.
        setDelayedReply(true);
        const QMutexLocker lock(&mutex_);
        heldEnable_ = message();
        heldConnection_ = connection();
        heldFiles_ = files;
        return false;
    }
    enable(files);
    return true;
}

QList<UnitFileChange> StandInServiceManager::DisableUnitFiles(const QStringList& files, bool runtime) {
    log("DisableUnitFiles", files + QStringList{runtime ? "runtime" : "persistent"});
    const QMutexLocker lock(&mutex_);
    for (const auto& file : files) {
        // Disabling reports no changes, and unknown files are created as disabled entries.
        units_[file].state = "disabled";
    }
    return {};
}

void StandInServiceManager::Reload() {
    log("Reload", {});
}

QDBusObjectPath StandInServiceManager::StartUnit(const QString& name, const QString& mode) {
    log("StartUnit", {name, mode});
    // Starting changes no unit state and always returns the same job path.
    return QDBusObjectPath("/org/freedesktop/systemd1/job/1");
}

QDBusObjectPath StandInServiceManager::StopUnit(const QString& name, const QString& mode) {
    log("StopUnit", {name, mode});
    // A unit that was never started is not loaded.
    if (name.endsWith(".service")) {
        // Only names ending in ".service" get the error; other units get the job path, which after
        // an error reply is not sent.
        sendErrorReply("org.freedesktop.systemd1.NoSuchUnit", "Unit " + name + " not loaded.");
    }
    return QDBusObjectPath("/org/freedesktop/systemd1/job/2");
}

} // namespace orvella::test
