/*
 * Puts clsMain on D-Bus. ClsMainObject owns a carrier object, attaches a ClsMainAdaptor to it and
 * registers it at ClsMainPath, claiming ClsMainService when asked. Each adaptor method checks
 * argument sizes, unwraps D-Bus values into plain QVariants and forwards the call to ClsMain. A
 * rejected call, or a Failure or std::exception from Register or R_USER, becomes an error reply,
 * and that reply is sent only when the call came over the bus. Drop answers its caller itself
 * before ClsMain ends the process.
 */
#include "addin/ClsMainAdaptor.h"

#include "platform/Failure.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>

namespace vk::addin {

namespace {

// Strips any depth of QDBusVariant wrapping. It then turns a structure of signature ((iii)(iiii)i)
// into a QDateTime and one of (iii) into a QDate; any other structure comes back as the
// QDBusArgument it was.
QVariant unwrap(QVariant v) {
    while (v.metaType() == QMetaType::fromType<QDBusVariant>())
        v = qvariant_cast<QDBusVariant>(v).variant();
    // A date and time travels as a structure ((iii)(iiii)i); everything else arrives as a plain value.
    if (v.metaType() == QMetaType::fromType<QDBusArgument>()) {
        const auto arg = qvariant_cast<QDBusArgument>(v);
        if (arg.currentSignature() == QStringLiteral("((iii)(iiii)i)"))
            return qdbus_cast<QDateTime>(arg);
        if (arg.currentSignature() == QStringLiteral("(iii)"))
            return qdbus_cast<QDate>(arg);
    }
    return v;
}

QVariantList toVariants(const QStringList& texts) {
    QVariantList list;
    list.reserve(texts.size());
    for (const QString& t : texts)
        list.append(t);
    return list;
}

} // namespace

// Works item by item, so the list keeps its length and order and ClsMain's copy functions receive
// plain values.
QVariantList unwrapItems(const QVariantList& items) {
    QVariantList out;
    out.reserve(items.size());
    for (const QVariant& v : items)
        out.append(unwrap(v));
    return out;
}

ClsMainAdaptor::ClsMainAdaptor(ClsMainCarrier* parent, addin::ClsMain& main)
    : QDBusAbstractAdaptor(parent), m_carrier(parent), m_main(main) {}

// A direct C++ caller gets no error here; the adaptor method then just returns its default value.
void ClsMainAdaptor::fail(const QString& text) {
    if (m_carrier->calledFromDBus())
        m_carrier->sendErrorReply(ClsMainErrorName, text);
}

// Returns false after an InvalidArgs reply when the text has more characters than limit; what
// names the argument in the message.
bool ClsMainAdaptor::fits(const QString& text, qsizetype limit, const char* what) {
    if (text.size() <= limit)
        return true;
    if (m_carrier->calledFromDBus())
        m_carrier->sendErrorReply(QDBusError::InvalidArgs,
                                  QStringLiteral("The %1 is %2 characters long; at most %3 are used")
                                      .arg(QLatin1String(what))
                                      .arg(text.size())
                                      .arg(limit));
    return false;
}

bool ClsMainAdaptor::fits(const QVariantList& items, const char* what) {
    // The count is checked before any item, so an oversized list is refused without measuring its
    // items.
    if (items.size() > MaxCollectionItems) {
        if (m_carrier->calledFromDBus())
            m_carrier->sendErrorReply(QDBusError::InvalidArgs,
                                      QStringLiteral("The %1 has %2 items; at most %3 are used")
                                          .arg(QLatin1String(what))
                                          .arg(items.size())
                                          .arg(MaxCollectionItems));
        return false;
    }
    for (const QVariant& item : items) {
        // A wrapped value is measured as the text it carries; a date or a number is short anyway.
        const QVariant v = unwrapItems({item}).value(0);
        // Only texts are measured, each against MaxPathLength whatever the collection is. The
        // first text that is too long ends the check with its own error reply.
        if (v.metaType() == QMetaType::fromType<QString>() && !fits(v.toString(), MaxPathLength, what))
            return false;
    }
    return true;
}

QString ClsMainAdaptor::Identify() {
    return m_main.Identify();
}

QVariantList ClsMainAdaptor::Author() {
    return toVariants(m_main.Author());
}

QString ClsMainAdaptor::coLogPic() {
    return m_main.coLogPic();
}

void ClsMainAdaptor::Drop() {
    if (m_carrier->calledFromDBus()) {
        // Answer before the process ends, so the caller is not left waiting for a reply that never
        // comes. The reply leaves through the connection's own thread; a round trip to the bus after it
        // returns only once the bus has taken the reply.
        m_carrier->setDelayedReply(true);
        QDBusConnection conn = m_carrier->connection();
        conn.send(m_carrier->message().createReply());
        // A peer connection has no bus interface, so it skips this wait and the process may end
        // right after the send.
        if (QDBusConnectionInterface* bus = conn.interface())
            bus->call(QStringLiteral("GetId"));
    }
    m_main.Drop();
}

QVariantList ClsMainAdaptor::Register() {
    // After sendErrorReply Qt sends no normal reply, so the empty list only reaches a caller
    // outside D-Bus.
    try {
        return toVariants(m_main.Register());
    } catch (const Failure& f) {
        fail(f.text());
    } catch (const std::exception& e) {
        fail(QString::fromLocal8Bit(e.what()));
    }
    return {};
}

void ClsMainAdaptor::M_Execute() {
    m_main.M_Execute();
}

void ClsMainAdaptor::M_ExecAlert(const QString& strOX) {
    // A too-long item leaves pendingItem untouched and the start-up timer unarmed.
    if (!fits(strOX, MaxItemLength, "alert's item"))
        return;
    m_main.M_ExecAlert(strOX);
}

void ClsMainAdaptor::R_PATH(const QVariantList& gPaths) {
    if (!fits(gPaths, "collection of paths"))
        return;
    m_main.R_PATH(unwrapItems(gPaths));
}

void ClsMainAdaptor::R_USER(const QVariantList& strUinfo) {
    if (!fits(strUinfo, "collection of user values"))
        return;
    try {
        m_main.R_USER(unwrapItems(strUinfo));
    } catch (const Failure& f) {
        fail(f.text());
    } catch (const std::exception& e) {
        fail(QString::fromLocal8Bit(e.what()));
    }
}

void ClsMainAdaptor::R_FLAG(const QVariantList& strFlag) {
    if (!fits(strFlag, "collection of flags"))
        return;
    m_main.R_FLAG(unwrapItems(strFlag));
}

QString ClsMainAdaptor::CLOC() {
    return m_main.CLOC();
}

QString ClsMainAdaptor::DLOC() {
    return m_main.DLOC();
}

QString ClsMainAdaptor::ELOC() {
    return m_main.ELOC();
}

qint16 ClsMainAdaptor::RRP() {
    return m_main.RRP();
}

QString ClsMainAdaptor::Ping() {
    return m_main.Ping();
}

uchar ClsMainAdaptor::eqView(const QString& strEqID) {
    // 0 is also what ClsMain answers for a blank ID.
    if (!fits(strEqID, MaxItemLength, "equipment ID"))
        return 0;
    return m_main.eqView(strEqID);
}

void ClsMainAdaptor::SetOverride(const QString& strSitePath, const QString& strKey) {
    // The path is checked first. A too-long path sends its error and the code is not looked at, so
    // one call gets at most one error reply.
    if (!fits(strSitePath, MaxPathLength, "site path") || !fits(strKey, MaxItemLength, "access code"))
        return;
    m_main.SetOverride(strSitePath, strKey);
}

ClsMainObject::ClsMainObject(addin::ClsMain& main) : m_object(std::make_unique<ClsMainCarrier>()) {
    m_object->setObjectName(QStringLiteral("clsMain"));
    new ClsMainAdaptor(m_object.get(), main); // owned by the object
}

ClsMainObject::~ClsMainObject() {
    // Nothing was registered if publish never got past registerObject.
    if (!m_connection)
        return;
    // The name is given up only if this object claimed it, so after a failed claim the name is
    // left alone.
    if (m_ownsName)
        m_connection->unregisterService(ClsMainService);
    m_connection->unregisterObject(ClsMainPath);
}

bool ClsMainObject::publish(QDBusConnection connection, bool claimName, QString* error) {
    auto setError = [error](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    if (!connection.isConnected())
        return setError(QStringLiteral("No connection to the D-Bus session bus: %1")
                            .arg(connection.lastError().message()));
    if (!connection.registerObject(ClsMainPath, m_object.get(), QDBusConnection::ExportAdaptors))
        return setError(
            QStringLiteral("The object path %1 is already in use on this connection").arg(ClsMainPath));
    // Kept as soon as the path is registered, so the destructor takes the path off again even when
    // claiming the name fails below.
    m_connection = std::make_unique<QDBusConnection>(connection);
    if (claimName) {
        if (!connection.registerService(ClsMainService)) {
            const QString reason = connection.lastError().message();
            return setError(
                QStringLiteral("The bus name %1 is already taken%2")
                    .arg(ClsMainService, reason.isEmpty() ? QString() : QStringLiteral(": ") + reason));
        }
        m_ownsName = true;
    }
    return true;
}

} // namespace vk::addin
