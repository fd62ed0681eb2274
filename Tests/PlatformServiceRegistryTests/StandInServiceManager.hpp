// A stand-in for the service manager's D-Bus interface: unit files with paths and states, the calls it
// received, and answers that can be held or refused as an administrator would.
#pragma once

#include <QtCore/QMap>
#include <QtCore/QMutex>
#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusContext>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusObjectPath>
#include <optional>

namespace orvella::test {

struct UnitFileEntry {
    QString path;
    QString state;
};
struct UnitFileChange {
    QString type;
    QString file;
    QString destination;
};

QDBusArgument& operator<<(QDBusArgument& argument, const UnitFileEntry& entry);
const QDBusArgument& operator>>(const QDBusArgument& argument, UnitFileEntry& entry);
QDBusArgument& operator<<(QDBusArgument& argument, const UnitFileChange& change);
const QDBusArgument& operator>>(const QDBusArgument& argument, UnitFileChange& change);

} // namespace orvella::test

Q_DECLARE_METATYPE(orvella::test::UnitFileEntry)
Q_DECLARE_METATYPE(orvella::test::UnitFileChange)

namespace orvella::test {

class StandInServiceManager final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.systemd1.Manager")

public:
    struct Call {
        QString method;
        QStringList arguments;
        bool interactive = false;
    };

    StandInServiceManager();

    // Guarded: the calls arrive on the stand-in's own thread.
    void setUnit(const QString& name, const QString& path, const QString& state);
    QString state(const QString& name) const;
    QList<Call> calls() const;
    void clearCalls();
    // While set, enabling is answered only by answerHeldEnable().
    void setHoldsEnable(bool holds);
    // The next enabling is refused as an administrator who declined would.
    void setRefusesEnable(bool refuses);
    bool hasHeldEnable() const;
    // Thread-safe: hands the reply to the stand-in's thread.
    void answerHeldEnable();

public slots:
    QList<orvella::test::UnitFileEntry> ListUnitFilesByPatterns(const QStringList& states,
                                                                const QStringList& patterns);
    bool EnableUnitFiles(const QStringList& files, bool runtime, bool force,
                         QList<orvella::test::UnitFileChange>& changes);
    QList<orvella::test::UnitFileChange> DisableUnitFiles(const QStringList& files, bool runtime);
    void Reload();
    QDBusObjectPath StartUnit(const QString& name, const QString& mode);
    QDBusObjectPath StopUnit(const QString& name, const QString& mode);

private:
    void log(const QString& method, QStringList arguments);
    void enable(const QStringList& files);

    mutable QMutex mutex_;
    QMap<QString, UnitFileEntry> units_;
    QList<Call> calls_;
    bool holdsEnable_ = false;
    bool refusesEnable_ = false;
    std::optional<QDBusMessage> heldEnable_;
    std::optional<QDBusConnection> heldConnection_;
    QStringList heldFiles_;
};

} // namespace orvella::test
