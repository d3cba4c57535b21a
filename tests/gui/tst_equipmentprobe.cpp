/*
 * Tests ProbeEquipmentAddin against a scripted equipment component. Each data row sets whether a
 * component is registered, what site folder the console holds, what DLOC answers and which call
 * throws. The test then checks the exact calls made and the folder the probe leaves in state. The
 * script is shared by reference between the test and the component, so calls recorded inside the
 * probe can be read afterwards. The folder is preset to a leftover value, so every row proves the
 * probe overwrites it, with an empty string when it fails or finds no component.
 */
#include "AddinFixture.h"
#include "addin/EquipmentProbe.h"

#include <QtTest>

using namespace vk;
using namespace vk::addin;

namespace {

// The equipment component, scripted: what DLOC answers and which call fails; every call is recorded.
struct EquipmentScript {
    // The answer DLOC returns, passed through unchanged.
    QString folder;
    // Prefix of the recorded call text that should throw; empty means no call fails.
    QString failOn;
    // Every call in order, as text, including any arguments SetOverride received.
    QStringList calls;
};

class ScriptedEquipment final : public automation::EquipmentComponent {
public:
    // Keeps a reference, so the script must outlive the component; the factory in probe() captures
    // the local script by reference.
    explicit ScriptedEquipment(EquipmentScript& script) : m_s(script) {}
    void SetOverride(const QString& siteFolder, const QString& accessCode) override {
        call(QStringLiteral("SetOverride(%1,%2)").arg(siteFolder, accessCode));
    }
    QString DLOC() override {
        call(QStringLiteral("DLOC"));
        return m_s.folder;
    }
    quint8 iView(const QString&) override { return 0; }

private:
    // Records before throwing, so a failing call still shows in calls, as the "DLOC fails" row
    // expects {"DLOC"}.
    void call(const QString& what) {
        m_s.calls.append(what);
        // The isEmpty check keeps an empty failOn from making any call fail.
        if (what.startsWith(m_s.failOn) && !m_s.failOn.isEmpty())
            throw Failure(QStringLiteral("gearwright"), 91, QStringLiteral("Object variable not set"));
    }
    EquipmentScript& m_s;
};

} // namespace

class EquipmentProbeTest : public QObject {
    Q_OBJECT

private slots:
    void probe_data() {
        QTest::addColumn<bool>("installed");
        QTest::addColumn<QString>("sitePath");
        QTest::addColumn<QString>("dloc");
        QTest::addColumn<QString>("failOn");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QString>("folder");

        QTest::newRow("linked") << true << ""
                                << "/srv/gear"
                                << "" << QStringList{"DLOC"} << "/srv/gear";
        // A non-blank site path goes to SetOverride before DLOC runs, and DLOC's answer becomes
        // the folder.
        QTest::newRow("site folder passed on")
            << true << "/SRV/SITE"
            << "/SRV/SITE"
            << "" << QStringList{"SetOverride(/SRV/SITE,$583917)", "DLOC"} << "/SRV/SITE";
        // A path of spaces counts as no site folder, so SetOverride is never called.
        QTest::newRow("blank site folder") << true << "   "
                                           << "/srv/gear"
                                           << "" << QStringList{"DLOC"} << "/srv/gear";
        // An answer of exactly "ERROR" leaves the folder empty; the next row shows the check is
        // case-sensitive.
        QTest::newRow("component cannot tell") << true << ""
                                               << "ERROR"
                                               << "" << QStringList{"DLOC"} << "";
        QTest::newRow("error in lower case is a folder") << true << ""
                                                         << "error"
                                                         << "" << QStringList{"DLOC"} << "error";
        QTest::newRow("DLOC fails") << true << ""
                                    << "/srv/gear"
                                    << "DLOC" << QStringList{"DLOC"} << "";
        // A throwing SetOverride stops the probe before DLOC and clears the folder.
        QTest::newRow("SetOverride fails")
            << true << "/SRV/SITE"
            << "/srv/gear"
            << "SetOverride" << QStringList{"SetOverride(/SRV/SITE,$583917)"} << "";
        // With no component registered, nothing is called and the folder is still cleared.
        QTest::newRow("not installed") << false << ""
                                       << "/srv/gear"
                                       << "" << QStringList{} << "";
    }
    void probe() {
        QFETCH(bool, installed);
        QFETCH(QString, sitePath);
        QFETCH(QString, dloc);
        QFETCH(QString, failOn);
        QFETCH(QStringList, calls);
        QFETCH(QString, folder);

        test::AddinFixture site;
        EquipmentScript script{dloc, failOn, {}};
        if (installed)
            site.registry.overrideEquipment([&] { return std::make_unique<ScriptedEquipment>(script); });
        site.state->console.paths.item[8] = sitePath;
        // A stale value, so an empty expected folder proves the probe cleared it.
        site.state->equipmentFolder = QStringLiteral("/left/over");

        ProbeEquipmentAddin(*site.state);
        QCOMPARE(script.calls, calls);
        QCOMPARE(site.state->equipmentFolder, folder);
    }
};

QTEST_MAIN(EquipmentProbeTest)
#include "tst_equipmentprobe.moc"
