#pragma once

// clsMain on the D-Bus session bus: bus name and interface "VORASTOR.CLSMAIN", object path "/clsMain".
// The console's numbered collections travel as arrays of variants, item 1 first. A failure of Register
// or R_USER becomes an error reply named ClsMainErrorName whose message is the failure's text.

#include "addin/ClsMain.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QVariantList>
#include <memory>

namespace vk::addin {

inline const QString ClsMainService = QStringLiteral("VORASTOR.CLSMAIN");
inline const QString ClsMainPath = QStringLiteral("/clsMain");
inline const QString ClsMainInterface = QStringLiteral("VORASTOR.CLSMAIN");
inline const QString ClsMainErrorName = QStringLiteral("VORASTOR.CLSMAIN.Error.Failed");

// The longest arguments an operation can use; a longer one is refused with the bus's InvalidArgs error
// before the operation sees it (a huge text would hold the window thread, and with it every later call).
// An equipment ID or an alert's entry is a field of an entry (fifty characters, kept as typed in older
// files); a path is at most PATH_MAX bytes; a collection of the console has at most 17 items.
inline constexpr qsizetype MaxItemLength = 255;
inline constexpr qsizetype MaxPathLength = 4096;
inline constexpr qsizetype MaxCollectionItems = 32;
// Variants inside variants (a caller may wrap twice) are opened down to the value; everything else
// stays as received.
QVariantList unwrapItems(const QVariantList& items);

// The object registered at /clsMain. The bus hands a call's context (its message, the reply) to the
// object that carries an adaptor, not to the adaptor itself, so the carrier is where it is read.
class ClsMainCarrier : public QObject, public QDBusContext {
    Q_OBJECT
};

class ClsMainAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "VORASTOR.CLSMAIN")

public:
    ClsMainAdaptor(ClsMainCarrier* parent, addin::ClsMain& main);

public Q_SLOTS:
    QString Identify();
    QVariantList Author();
    QString coLogPic();
    void Drop();
    QVariantList Register();
    void M_Execute();
    void M_ExecAlert(const QString& strOX);
    void R_PATH(const QVariantList& gPaths);
    void R_USER(const QVariantList& strUinfo);
    void R_FLAG(const QVariantList& strFlag);
    QString CLOC();
    QString DLOC();
    QString ELOC();
    qint16 RRP();
    QString Ping();
    uchar eqView(const QString& strEqID);
    void SetOverride(const QString& strSitePath, const QString& strKey);

private:
    void fail(const QString& text);
    // False, after an InvalidArgs reply naming what, when text is longer than limit.
    bool fits(const QString& text, qsizetype limit, const char* what);
    // False, after an InvalidArgs reply, when a collection has too many items or an item is too long.
    bool fits(const QVariantList& items, const char* what);

    ClsMainCarrier* m_carrier;
    addin::ClsMain& m_main;
};

// The object that carries the adaptor, registered at /clsMain on one connection for as long as it lives.
class ClsMainObject {
public:
    explicit ClsMainObject(addin::ClsMain& main);
    ~ClsMainObject();
    ClsMainObject(const ClsMainObject&) = delete;
    ClsMainObject& operator=(const ClsMainObject&) = delete;

    // Registers the object and, when claimName is set (a bus rather than a peer connection), the bus
    // name. Returns false with a reason when either is refused, for instance when the name is taken.
    bool publish(QDBusConnection connection, bool claimName, QString* error = nullptr);

private:
    std::unique_ptr<ClsMainCarrier> m_object;
    std::unique_ptr<QDBusConnection> m_connection;
    bool m_ownsName = false;
};

} // namespace vk::addin
