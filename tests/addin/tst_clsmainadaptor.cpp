// clsMain's D-Bus contract, over a private peer-to-peer connection (no bus daemon needed).
#include "TestPorts.h"
#include "addin/ClsMainAdaptor.h"
#include "automation/ComponentRegistry.h"
#include "store/Engine.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusServer>
#include <QDBusVariant>
#include <QXmlStreamReader>
#include <QtTest>

using namespace vk;
using namespace vk::addin;

namespace {

// A ClsMain whose hooks record their calls in `calls`, wrapped in the ClsMainObject that init
// publishes; each member is built from the ones declared before it.
struct Served {
    test::TestPorts ports;
    store::Engine engine;
    automation::ComponentRegistry registry{QStringLiteral("/nonexistent-plugins")};
    addin::AddinState state{ports.ports(), registry, engine};
    QStringList calls; // hooks reached
    // The hooks are positional: arming the startup timer, copying the logo, then opening the
    // associated passwords for an ID.
    addin::ClsMain cls{state, addin::ClsMainHooks{
                                  [this] { calls.append(QStringLiteral("arm")); },
                                  [this] { calls.append(QStringLiteral("logo")); },
                                  [this](const QString& id) { calls.append(QStringLiteral("eqView:") + id); },
                              }};
    ClsMainObject object{cls};
};

// Wraps a value in QDBusVariant, so inside an av it travels as a nested variant that the adaptor
// must unwrap.
QVariant wrapped(const QVariant& v) {
    return QVariant::fromValue(QDBusVariant(v));
}

} // namespace

class ClsMainAdaptorTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QDBusServer> m_server;
    // Created anew by init and destroyed by cleanup, so no state carries from one test to the
    // next.
    std::unique_ptr<Served> m_served;
    // The name the client connection is registered under; call() and cleanup look the connection
    // up by it.
    QString m_client = QStringLiteral("clsmain-test-client");

    QDBusMessage call(const QString& method, const QVariantList& args = {}) {
        // The service name is empty because a peer-to-peer connection has no bus names.
        QDBusMessage m = QDBusMessage::createMethodCall(QString(), ClsMainPath, ClsMainInterface, method);
        m.setArguments(args);
        // Server and client share this thread: the call must let the event loop deliver it.
        return QDBusConnection(m_client).call(m, QDBus::BlockWithGui);
    }
    static QVariantList listOf(const QDBusMessage& reply) {
        // An av reply arrives as a QDBusArgument, which qdbus_cast turns into a QVariantList.
        return qdbus_cast<QVariantList>(reply.arguments().value(0));
    }

private slots:
    // The server listens on a temporary Unix socket and the client connects to it. The server side
    // arrives later through newConnection, which publishes the object there. QTRY_VERIFY runs the
    // event loop until that has happened.
    void init() {
        m_served = std::make_unique<Served>();
        m_server = std::make_unique<QDBusServer>(QStringLiteral("unix:tmpdir=/tmp"));
        QVERIFY2(m_server->isConnected(), qPrintable(m_server->lastError().message()));
        bool published = false;
        connect(m_server.get(), &QDBusServer::newConnection, this,
                [&](const QDBusConnection& conn) { published = m_served->object.publish(conn, false); });
        QDBusConnection client = QDBusConnection::connectToPeer(m_server->address(), m_client);
        QVERIFY2(client.isConnected(), qPrintable(client.lastError().message()));
        QTRY_VERIFY(published);
    }
    void cleanup() {
        // The client is disconnected first, then the object it was calling and the server are
        // destroyed.
        QDBusConnection::disconnectFromPeer(m_client);
        m_served.reset();
        m_server.reset();
    }

    // The exact interface the console (and the zuvo launcher) is written against.
    void interfaceIsTheContract() {
        // Reads the introspection XML and writes each method of ClsMainInterface as name(in
        // types)out types, so eqView, with a string in and a byte out, becomes "eqView(s)y".
        const QDBusMessage reply = QDBusConnection(m_client).call(
            QDBusMessage::createMethodCall(QString(), ClsMainPath,
                                           QStringLiteral("org.freedesktop.DBus.Introspectable"),
                                           QStringLiteral("Introspect")),
            QDBus::BlockWithGui);
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
        QStringList methods;
        QXmlStreamReader xml(reply.arguments().value(0).toString());
        // True only between the start and end of the ClsMainInterface element, so methods of the
        // standard interfaces are skipped.
        bool inside = false;
        QString name, in, out;
        while (!xml.atEnd()) {
            xml.readNext();
            const auto tag = xml.name();
            if (xml.isStartElement() && tag == QLatin1String("interface"))
                inside = xml.attributes().value(QLatin1String("name")) == ClsMainInterface;
            else if (xml.isEndElement() && tag == QLatin1String("interface"))
                inside = false;
            else if (inside && xml.isStartElement() && tag == QLatin1String("method")) {
                name = xml.attributes().value(QLatin1String("name")).toString();
                // Cleared for each method, so argument types never carry over from the previous
                // one.
                in.clear();
                out.clear();
            } else if (inside && xml.isStartElement() && tag == QLatin1String("arg")) {
                const bool isOut = xml.attributes().value(QLatin1String("direction")) == QLatin1String("out");
                (isOut ? out : in) += xml.attributes().value(QLatin1String("type")).toString();
            } else if (inside && xml.isEndElement() && tag == QLatin1String("method")) {
                methods.append(name + QLatin1Char('(') + in + QLatin1Char(')') + out);
            }
        }
        QVERIFY(!xml.hasError());
        // Both lists are sorted, so the comparison ignores declaration order.
        methods.sort();
        QStringList expected{"Identify()s", "Author()av",     "coLogPic()s", "Drop()",     "Register()av",
                             "M_Execute()", "M_ExecAlert(s)", "R_PATH(av)",  "R_USER(av)", "R_FLAG(av)",
                             "CLOC()s",     "DLOC()s",        "ELOC()s",     "RRP()n",     "Ping()s",
                             "eqView(s)y",  "SetOverride(ss)"};
        expected.sort();
        QCOMPARE(methods, expected);
    }

    // The hooks are recorded in the order of these calls: coLogPic, then eqView with a nonblank
    // ID, then M_ExecAlert. The blank eqView reaches no hook.
    void answers() {
        QCOMPARE(call(QStringLiteral("Identify")).arguments().value(0).toString(),
                 QStringLiteral("&4Z1Vorakeep"));
        QCOMPARE(listOf(call(QStringLiteral("Author"))).size(), 3);
        const QVariantList reg = listOf(call(QStringLiteral("Register")));
        QCOMPARE(reg.size(), 6);
        QCOMPARE(reg.value(0).toString(), QStringLiteral("Zuvo\u2122 Vorakeep"));
        QCOMPARE(call(QStringLiteral("coLogPic")).arguments().value(0).toString(), QStringLiteral("%"));
        QVERIFY(call(QStringLiteral("Ping"))
                    .arguments()
                    .value(0)
                    .toString()
                    .startsWith(QStringLiteral("Vorakeep v.2.8.1\r\n")));

        const QDBusMessage blank = call(QStringLiteral("eqView"), {QStringLiteral("   ")});
        // The signature confirms that eqView's answer travels as a D-Bus byte.
        QCOMPARE(blank.signature(), QStringLiteral("y"));
        QCOMPARE(blank.arguments().value(0).value<uchar>(), uchar(0));
        QCOMPARE(
            call(QStringLiteral("eqView"), {QStringLiteral("PMP-1")}).arguments().value(0).value<uchar>(),
            uchar(1));

        call(QStringLiteral("M_ExecAlert"), {QStringLiteral(" bank login ")});
        QCOMPARE(m_served->state.pendingItem, QStringLiteral(" bank login "));
        QCOMPARE(m_served->calls, (QStringList{"logo", "eqView:PMP-1", "arm"}));
    }

    void siteAndLocations() {
        // Both arguments have outer blanks; the code is still accepted and the path is stored
        // trimmed.
        call(QStringLiteral("SetOverride"),
             {QStringLiteral(" /srv/Sites/East "), QStringLiteral(" $583917 ")});
        QCOMPARE(m_served->state.console.paths.sitePath(), QStringLiteral("/srv/Sites/East"));
        QCOMPARE(call(QStringLiteral("DLOC")).arguments().value(0).toString(),
                 QStringLiteral("/srv/Sites/East"));
        const QDBusMessage rrp = call(QStringLiteral("RRP"));
        // RRP answers a D-Bus int16.
        QCOMPARE(rrp.signature(), QStringLiteral("n"));
        QCOMPARE(rrp.arguments().value(0).value<qint16>(), qint16(0)); // no databases there
    }

    // Over the bus, R_PATH unwraps the nested variant to "p2", skips the unreadable structure
    // (item 3 keeps old3), turns the number 4 into "4" and keeps the site path's blanks.
    void collectionsArriveAsVariants() {
        // A (int, string) structure, which R_PATH can't read as an item.
        QDBusArgument structure;
        structure.beginStructure();
        structure << 1 << QStringLiteral("x");
        structure.endStructure();
        m_served->state.console.paths.item[3] = QStringLiteral("old3");
        QVariantList paths{
            "p1",     wrapped(QStringLiteral("p2")), QVariant::fromValue(structure), 4, "p5", "p6", "p7",
            " /Site "};
        QCOMPARE(call(QStringLiteral("R_PATH"), {QVariant::fromValue(paths)}).type(),
                 QDBusMessage::ReplyMessage);
        QCOMPARE(m_served->state.console.paths.item[2], QStringLiteral("p2"));
        QCOMPARE(m_served->state.console.paths.item[3], QStringLiteral("old3"));
        QCOMPARE(m_served->state.console.paths.item[4], QStringLiteral("4"));
        QCOMPARE(m_served->state.console.paths.sitePath(), QStringLiteral(" /Site "));

        // 300 is out of byte range, so byte 5 keeps the 9 set here; the uchar 1 is stored, and the
        // wrapped text "2" becomes the number 2.
        m_served->state.console.flags.byte[5] = 9;
        QVariantList flags{
            "f1", "f2", "f3",         "f4",  300, QVariant::fromValue(uchar(1)), wrapped(QStringLiteral("2")),
            "8",  "f9", "MM/dd/yyyy", "Site"};
        call(QStringLiteral("R_FLAG"), {QVariant::fromValue(flags)});
        QCOMPARE(m_served->state.console.flags.byte[5], quint8(9));
        QCOMPARE(m_served->state.console.flags.byte[6], quint8(1));
        QCOMPARE(m_served->state.console.flags.byte[7], quint8(2));
        QCOMPARE(m_served->state.console.flags.dateFormat(), QStringLiteral("MM/dd/yyyy"));

        QVariantList user;
        for (int n = 1; n <= 17; ++n)
            user.append(QStringLiteral("u%1").arg(n));
        // Item 15 arrives as month-first text and still becomes date15.
        user[14] = QStringLiteral("01/31/2015");
        QCOMPARE(call(QStringLiteral("R_USER"), {QVariant::fromValue(user)}).type(),
                 QDBusMessage::ReplyMessage);
        QCOMPARE(m_served->state.console.user.date15, QDate(2015, 1, 31).startOfDay());
        QCOMPARE(m_served->state.console.user.singleInstanceFlag(), QStringLiteral("u17"));
    }

    // A Failure becomes an error reply named ClsMainErrorName that carries the Failure's text.
    // Items before 15 are written, while 16 and later are untouched and stay empty in the fresh
    // state.
    void rUserFailureIsAnErrorReply() {
        QVariantList user;
        for (int n = 1; n <= 17; ++n)
            user.append(QStringLiteral("new%1").arg(n));
        user[14] = QStringLiteral("not a date");
        const QDBusMessage reply = call(QStringLiteral("R_USER"), {QVariant::fromValue(user)});
        QCOMPARE(reply.type(), QDBusMessage::ErrorMessage);
        QCOMPARE(reply.errorName(), ClsMainErrorName);
        QVERIFY2(reply.errorMessage().contains(QStringLiteral("item 15")), qPrintable(reply.errorMessage()));
        QCOMPARE(m_served->state.console.user.item[14], QStringLiteral("new14"));
        QCOMPARE(m_served->state.console.user.item[16], QString());
    }

    // An argument longer than the operation can use is refused with InvalidArgs before clsMain sees it;
    // one at the limit is served, and the add-in goes on answering.
    void overlongArgumentsAreRefused_data() {
        // The rows cover a 1 MiB text, text exactly at MaxItemLength, one character over it, a
        // path one over MaxPathLength, 100000 items, and a 1 MiB text wrapped as a variant.
        QTest::addColumn<QString>("method");
        QTest::addColumn<QVariantList>("args");
        QTest::addColumn<bool>("refused");
        const QString megabyte(1 << 20, QLatin1Char('X'));
        const QString atLimit(MaxItemLength, QLatin1Char('X'));
        QVariantList longPaths(8, QStringLiteral("/srv"));
        longPaths[7] = QString(MaxPathLength + 1, QLatin1Char('p'));
        QVariantList manyItems(100000, QStringLiteral("u"));
        QVariantList longWrapped(17, QStringLiteral("u"));
        longWrapped[4] = wrapped(megabyte);
        QTest::newRow("equipment ID") << "eqView" << QVariantList{megabyte} << true;
        QTest::newRow("equipment ID at the limit") << "eqView" << QVariantList{atLimit} << false;
        QTest::newRow("alert's item") << "M_ExecAlert" << QVariantList{megabyte} << true;
        QTest::newRow("alert's item one too long")
            << "M_ExecAlert" << QVariantList{atLimit + QLatin1Char('X')} << true;
        QTest::newRow("site path") << "SetOverride" << QVariantList{megabyte, QStringLiteral("$583917")}
                                   << true;
        QTest::newRow("access code") << "SetOverride" << QVariantList{QStringLiteral("/srv"), megabyte}
                                     << true;
        QTest::newRow("a path of the collection")
            << "R_PATH" << QVariantList{QVariant::fromValue(longPaths)} << true;
        QTest::newRow("a collection of too many items")
            << "R_USER" << QVariantList{QVariant::fromValue(manyItems)} << true;
        QTest::newRow("a wrapped value")
            << "R_FLAG" << QVariantList{QVariant::fromValue(longWrapped)} << true;
    }
    void overlongArgumentsAreRefused() {
        QFETCH(QString, method);
        QFETCH(QVariantList, args);
        QFETCH(bool, refused);
        // Snapshot of the console context, used to prove that a refused call changed none of its
        // items.
        const automation::HostContext before = m_served->state.console;
        const QDBusMessage reply = call(method, args);
        if (refused) {
            QCOMPARE(reply.type(), QDBusMessage::ErrorMessage);
            QCOMPARE(reply.errorName(), QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"));
            QVERIFY(m_served->calls.isEmpty());
            QVERIFY(m_served->state.pendingItem.isEmpty());
            QVERIFY(m_served->state.console.paths.item == before.paths.item);
            QVERIFY(m_served->state.console.user.item == before.user.item);
            QVERIFY(m_served->state.console.flags.text == before.flags.text);
        } else {
            QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
            // The only row that is served is eqView at the limit, which reaches its hook once.
            QCOMPARE(m_served->calls.size(), 1);
        }
        // A follow-up call shows the connection still answers after every row.
        QCOMPARE(call(QStringLiteral("Identify")).arguments().value(0).toString(),
                 QStringLiteral("&4Z1Vorakeep"));
    }

    void dropAnswersAndEnds() {
        // Drop still sends its reply, and the process port records the end.
        const QDBusMessage reply = call(QStringLiteral("Drop"));
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
        QVERIFY(m_served->ports.process.ended());
    }
};

QTEST_MAIN(ClsMainAdaptorTest)
#include "tst_clsmainadaptor.moc"
