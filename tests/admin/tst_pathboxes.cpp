/*
 * Checks what pathBoxesFor derives from the locations that LoadDatabaseLocations reads: the
 * tooltips, the box text, and whether the boxes and folder buttons can be used. A backup path
 * written to sysPaths reaches both the loaded folders and ELOC. A site path in console item 8
 * locks the boxes.
 */
#include "SiteFixture.h"
#include "admin/gui/PathBoxes.h"
#include "store/Engine.h"
#include "store/Locations.h"
#include "store/Schema.h"

#include <QtTest>

// What the administration screen's path boxes show for the locations the store loads.

using namespace vk;

class PathBoxesTest : public QObject {
    Q_OBJECT

private slots:
    void tooltipsNameTheProgramFolderForTheToken() {
        test::SiteFixture site;
        {
            store::Database db(site.engine, site.file(store::PathsDbFile));
            // The braces end this Database before the locations are loaded from the same file.
            db.execute(QStringLiteral("Update sysPaths set BackupPT = '/mnt/backup'"));
        }
        const admin::PathBoxes boxes =
            admin::pathBoxesFor(store::LoadDatabaseLocations(site.state->store), site.folder());
        QCOMPARE(boxes.tooltip1, QStringLiteral("The path of the active database. $APP = ") + site.folder());
        QCOMPARE(boxes.tooltip2, QStringLiteral("The path where the backup database will be saved. "));
        QVERIFY(!boxes.locked);
        QVERIFY(boxes.folderButtonsEnabled);
        QCOMPARE(site.state->store.folders.backupPath, QStringLiteral("/mnt/backup"));
        QCOMPARE(store::ELOC(site.state->store), QStringLiteral("/mnt/backup"));
    }

    void sitePathLocksTheBoxes() {
        test::SiteFixture site;
        // The site path keeps its trailing blank in text2; setting it locks the boxes and disables
        // the folder buttons.
        site.state->console.paths.item[8] = QStringLiteral("/srv/Sites/North ");
        const admin::PathBoxes boxes =
            admin::pathBoxesFor(store::LoadDatabaseLocations(site.state->store), site.folder());
        QVERIFY(boxes.locked);
        QVERIFY(!boxes.folderButtonsEnabled);
        QCOMPARE(boxes.text2, QStringLiteral("/srv/Sites/North "));
    }
};

QTEST_GUILESS_MAIN(PathBoxesTest)
#include "tst_pathboxes.moc"
