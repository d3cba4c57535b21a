// The equipment component: where it finds its database, and showing an item.

#include "ConsoleFiles.h"
#include "automation/ComponentRegistry.h"
#include "platform/Failure.h"
#include "store/Engine.h"
#include "store/Schema.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>

using vk::automation::EquipmentComponent;

// Qt Test runs each private slot as a test: initTestCase once, then init and cleanup around every
// test function and, for data-driven ones, around each row of its _data slot.
class TestGearwright : public QObject {
    Q_OBJECT

private:
    // Holds every site folder the tests make; QTemporaryDir removes it, with its contents, when
    // the fixture is destroyed.
    QTemporaryDir m_dir;
    vk::automation::ComponentRegistry m_registry;
    // Used only to write the sites' equipment databases before any component reads them.
    vk::store::Engine m_engine;
    QString m_site;    // the override site, with mixed letter case in its name
    QString m_console; // the console's site folder setting
    QString m_bare;    // a folder without the database

    // Builds a site folder under the temporary directory and writes its equipment database from
    // (id, description) pairs; mkpath also succeeds when the folder already exists.
    QString makeSite(const QString& name, const QList<QPair<QString, QString>>& items) {
        const QString folder = m_dir.filePath(name);
        QDir().mkpath(folder);
        vk::store::createEquipmentDb(m_engine, folder, items);
        return folder;
    }

    // A null site leaves the component without an override, so it falls back to the console
    // setting; an empty but non-null string would still reach SetOverride.
    std::unique_ptr<EquipmentComponent> equipment(const QString& site = {}, const QString& code = {}) {
        auto component = m_registry.createEquipment();
        if (!site.isNull())
            component->SetOverride(site, code);
        return component;
    }

    // Counts only visible windows carrying the item window's object name, so windows that cleanup
    // closed after an earlier test are not counted again.
    static QList<QWidget*> itemWindows() {
        QList<QWidget*> found;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("gearwrightItem") && w->isVisible())
                found.append(w);
        return found;
    }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        // The ids cover the lookup rules that itemShown exercises: one is stored with blanks
        // around it and one holds an apostrophe.
        m_site = makeSite(QStringLiteral("Plant-North"),
                          {{QStringLiteral("BLR-3"), QStringLiteral("Boiler #3 controller")},
                           {QStringLiteral(" pump-101 "), QStringLiteral("Feed water pump")},
                           {QStringLiteral("O'NEIL-1"), QStringLiteral("Crane: east yard")}});
        m_console = makeSite(QStringLiteral("console-site"),
                             {{QStringLiteral("GEN-7"), QStringLiteral("Standby generator")}});
        // A folder with no equipment database, for rows where a chosen folder must be rejected.
        m_bare = m_dir.filePath(QStringLiteral("bare"));
        QDir().mkpath(m_bare);
    }

    // databaseFolder and unreadableDatabaseFails change the setting, so each test starts again
    // from the console site.
    void init() { zuvo::setSiteFolderSetting(m_console); }

    // Flushing deferred deletions after closing lets any window deleted on close go before the
    // next test counts top-level widgets.
    void cleanup() {
        for (QWidget* w : QApplication::topLevelWidgets())
            w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The expected folder is the override only when its code carries the dollar sign and its
    // folder holds the database, otherwise the setting's folder if it holds one, otherwise the
    // text ERROR. Blanks around site and code are trimmed but letter case is kept, so the
    // upper-cased path names another folder, and with the database-less m_bare as setting the
    // result is ERROR.
    void databaseFolder_data() {
        QTest::addColumn<QString>("site");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("expected");
        // A null string, passed as the setting in rows that have no site setting at all.
        const QString none;
        QTest::newRow("override") << m_site << QStringLiteral("$583917") << m_console << m_site;
        QTest::newRow("override, code and path with blanks, case kept")
            << QStringLiteral("  ") + m_site + QStringLiteral(" ") << QStringLiteral(" $583917  ")
            << m_console << m_site;
        QTest::newRow("code without its dollar sign")
            << m_site << QStringLiteral("583917") << m_console << m_console;
        QTest::newRow("no override") << QString() << QString() << m_console << m_console;
        QTest::newRow("override without database")
            << m_bare << QStringLiteral("$583917") << m_console << m_console;
        QTest::newRow("override without database, no setting")
            << m_bare << QStringLiteral("$583917") << none << QStringLiteral("ERROR");
        QTest::newRow("path upper-cased is another folder")
            << m_site.toUpper() << QStringLiteral("$583917") << m_bare << QStringLiteral("ERROR");
        QTest::newRow("nothing at all") << QString() << QString() << none << QStringLiteral("ERROR");
    }

    void databaseFolder() {
        QFETCH(QString, site);
        QFETCH(QString, code);
        QFETCH(QString, setting);
        QFETCH(QString, expected);
        zuvo::setSiteFolderSetting(setting);
        // The setting is applied before the component is created; DLOC reports the folder the
        // component chose.
        QCOMPARE(equipment(site, code)->DLOC(), expected);
    }

    // Lookup trims and ignores letter case on both sides and reads a grave accent as an
    // apostrophe, while the window shows the id as stored minus its surrounding blanks: PUMP-101
    // finds the entry stored as " pump-101 " and shows pump-101.
    void itemShown_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("shownId");
        QTest::addColumn<QString>("shownDescription");
        QTest::newRow("exact") << QStringLiteral("BLR-3") << QStringLiteral("BLR-3")
                               << QStringLiteral("Boiler #3 controller");
        QTest::newRow("case and blanks") << QStringLiteral("  blr-3 ") << QStringLiteral("BLR-3")
                                         << QStringLiteral("Boiler #3 controller");
        QTest::newRow("stored with blanks")
            << QStringLiteral("PUMP-101") << QStringLiteral("pump-101") << QStringLiteral("Feed water pump");
        QTest::newRow("grave accent for apostrophe")
            << QStringLiteral("O`NEIL-1") << QStringLiteral("O'NEIL-1") << QStringLiteral("Crane: east yard");
    }

    void itemShown() {
        QFETCH(QString, id);
        QFETCH(QString, shownId);
        QFETCH(QString, shownDescription);
        // With the dollar-sign code the override applies, so lookups run against Plant-North and
        // not the console site.
        auto component = equipment(m_site, QStringLiteral("$583917"));
        // 1 means the item was found and its window opened.
        QCOMPARE(component->iView(id), quint8(1));
        // Destroying the component first proves the window does not depend on it staying alive.
        component.reset();
        const auto windows = itemWindows();
        QCOMPARE(windows.size(), 1);
        QVERIFY(!windows.first()->isModal());
        QCOMPARE(windows.first()->findChild<QLabel*>(QStringLiteral("equipmentId"))->text(), shownId);
        QCOMPARE(windows.first()->findChild<QLabel*>(QStringLiteral("equipmentDescription"))->text(),
                 shownDescription);
        // The site label shows the override folder exactly as given, not the console setting.
        QCOMPARE(windows.first()->findChild<QLabel*>(QStringLiteral("equipmentSite"))->text(), m_site);
        // The site's whole list, the item shown chosen in it.
        const auto* list = windows.first()->findChild<QListWidget*>(QStringLiteral("siteEquipment"));
        // All three Plant-North entries are listed, not only the match.
        QCOMPARE(list->count(), 3);
        // Entries read "id - description", using the same displayed id as the label.
        QCOMPARE(list->currentItem()->text(), shownId + QStringLiteral(" - ") + shownDescription);
    }

    void missingItemShowsNothing_data() {
        QTest::addColumn<QString>("id");
        QTest::newRow("unknown") << QStringLiteral("BLR-4");
        QTest::newRow("blank") << QStringLiteral("   ");
        // GEN-7 exists only in the console site, so a missing id in the override site is not
        // looked up in the setting's database.
        QTest::newRow("item of the other site") << QStringLiteral("GEN-7");
    }

    void missingItemShowsNothing() {
        QFETCH(QString, id);
        // Missing and blank ids both give 0 and open no window, rather than throwing.
        QCOMPARE(equipment(m_site, QStringLiteral("$583917"))->iView(id), quint8(0));
        QVERIFY(itemWindows().isEmpty());
    }

    void consoleSiteServesWithoutOverride() {
        // No override, so the console site that init sets is used; the lower-case id still matches
        // GEN-7.
        QCOMPARE(equipment()->iView(QStringLiteral("gen-7")), quint8(1));
        QCOMPARE(itemWindows().size(), 1);
    }

    void unreadableDatabaseFails() {
        // With neither override nor setting there is no folder at all, and iView throws instead of
        // returning 0.
        zuvo::setSiteFolderSetting(QString());
        QVERIFY_THROWS_EXCEPTION(vk::Failure, equipment()->iView(QStringLiteral("BLR-3")));

        // The override folder holds a file under the database's name whose 4096 filler bytes
        // cannot be read as a database; iView throws rather than treating the id as missing, and
        // no window opens.
        const QString broken = m_dir.filePath(QStringLiteral("broken"));
        QDir().mkpath(broken);
        QFile f(vk::store::joinPath(broken, vk::store::EquipmentDbFile));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
        f.close();
        QVERIFY_THROWS_EXCEPTION(
            vk::Failure, equipment(broken, QStringLiteral("$583917"))->iView(QStringLiteral("BLR-3")));
        QVERIFY(itemWindows().isEmpty());
    }
};

QTEST_MAIN(TestGearwright)
#include "tst_gearwright.moc"
