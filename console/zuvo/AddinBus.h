#pragma once

// The add-in's clsMain as the launcher reaches it on the session bus.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>
#include <QVariantList>

namespace zuvo {

inline const QString AddinService = QStringLiteral("VORASTOR.CLSMAIN");
inline const QString AddinPath = QStringLiteral("/clsMain");
inline const QString AddinInterface = QStringLiteral("VORASTOR.CLSMAIN");

// Set in the environment of a launcher that runs on a bus of its own (see sessionBus()).
inline constexpr char PrivateBusVariable[] = "ZUVO_PRIVATE_BUS";

// The session bus. Without one (no DBUS_SESSION_BUS_ADDRESS and none reachable) the launcher runs
// itself again under `dbus-run-session` with the same arguments, and does not return; the bus then
// lives as long as that launcher. Throws CommandError when no bus can be had.
QDBusConnection sessionBus(const QStringList& arguments);
bool onPrivateBus();

class AddinBus {
public:
    explicit AddinBus(QDBusConnection bus) : m_bus(std::move(bus)) {}

    // Makes sure the add-in serves its bus name: it runs already, the bus starts it, or (where the bus
    // cannot) `vorakeep --automation` beside this program is started and awaited for up to 10 s.
    void ensureRunning();
    bool isRunning() const;
    // One call to clsMain; a D-Bus error becomes a CommandError.
    QList<QVariant> call(const QString& method, const QVariantList& arguments = {});
    // Returns once the add-in's name has left the bus (the add-in ended).
    void waitUntilEnded();

private:
    QDBusConnection m_bus;
};

} // namespace zuvo
