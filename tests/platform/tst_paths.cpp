/*
 * Checks the folder-path helpers through data rows: how a folder text is stored without its last
 * slash, joined with a file name and handed to the system, and whether a path lies in a folder,
 * either by comparing names or by resolving links on disk. initTestCase builds a small tree under
 * a temporary folder, with one link pointing into a/b and one pointing out of it. The liesIn rows
 * name paths in that tree with "@", which liesIn() replaces by the canonical root before calling
 * the helper. The folderRules rows need no disk at all.
 */
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using vk::platform::PathCheck;

// Registers PathCheck with Qt's meta-type system so QTest::addColumn<PathCheck> and QFETCH can
// carry it in a data row.
Q_DECLARE_METATYPE(vk::platform::PathCheck)

// The folder and path rules: the trailing "/" of a folder, joining, the root as the empty text, and
// whether a path lies in a folder, by name and through links.
class TestPaths : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void folderRules_data();
    void folderRules();
    void liesIn_data();
    void liesIn();

private:
    // QTemporaryDir removes itself with its contents when the test object is destroyed, so the
    // tree and both links go with it.
    QTemporaryDir m_dir;
    // Set by initTestCase to the canonical form of m_dir's path; every "@" in a liesIn row becomes
    // this text.
    QString m_root;
};

void TestPaths::initTestCase() {
    QVERIFY(m_dir.isValid());
    // The temporary folder may itself lie behind a link: the expectations are about what is below it.
    m_root = QDir(m_dir.path()).canonicalPath();
    // a/b is the folder under test; a/bc, created next, starts with the same text, so a plain
    // prefix comparison would wrongly count it as inside.
    QVERIFY(QDir().mkpath(m_root + QStringLiteral("/a/b")));
    QVERIFY(QDir().mkpath(m_root + QStringLiteral("/a/bc")));
    // The target of the link that leads out of a/b.
    QVERIFY(QDir().mkpath(m_root + QStringLiteral("/elsewhere")));
    // An empty file that gives the rows naming a/b/file, directly or through the link, an entry
    // that exists.
    QFile file(m_root + QStringLiteral("/a/b/file"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // link resolves to a/b, so @/link/file lies in a/b only when links are followed.
    QVERIFY(QFile::link(m_root + QStringLiteral("/a/b"), m_root + QStringLiteral("/link")));
    // out sits inside a/b by name but leads to elsewhere: a/b/out/secret is inside by name and
    // outside through links, and secret itself never exists.
    QVERIFY(QFile::link(m_root + QStringLiteral("/elsewhere"), m_root + QStringLiteral("/a/b/out")));
}

void TestPaths::folderRules_data() {
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("stored");   // withoutTrailingSlash
    QTest::addColumn<QString>("joined");   // joinPath(folder, "f.mdb")
    QTest::addColumn<QString>("toSystem"); // systemFolder
    QTest::newRow("plain folder") << "/srv/site"
                                  << "/srv/site"
                                  << "/srv/site/f.mdb"
                                  << "/srv/site";
    // One trailing slash is dropped for storing, and joinPath adds none of its own, while
    // systemFolder keeps the text as given.
    QTest::newRow("trailing slash dropped") << "/srv/site/"
                                            << "/srv/site"
                                            << "/srv/site/f.mdb"
                                            << "/srv/site/";
    // Only the last of two slashes is dropped, and the joined text keeps both slashes without
    // adding a third.
    QTest::newRow("only one slash dropped") << "/srv/site//"
                                            << "/srv/site/"
                                            << "/srv/site//f.mdb"
                                            << "/srv/site//";
    // The root "/" is stored as the empty text, and both it and the empty text map back to "/"
    // when joined or handed to the system.
    QTest::newRow("the root is the empty text") << "/"
                                                << ""
                                                << "/f.mdb"
                                                << "/";
    QTest::newRow("the empty text is the root") << ""
                                                << ""
                                                << "/f.mdb"
                                                << "/";
    // No trimming or case folding: the leading and trailing blanks survive all three helpers.
    QTest::newRow("letter case and blanks kept") << " /Srv/My Site "
                                                 << " /Srv/My Site "
                                                 << " /Srv/My Site /f.mdb"
                                                 << " /Srv/My Site ";
}

void TestPaths::folderRules() {
    QFETCH(QString, folder);
    QFETCH(QString, stored);
    QFETCH(QString, joined);
    QFETCH(QString, toSystem);
    // All three helpers get the same raw folder text, so each row checks them independently rather
    // than feeding stored into joinPath.
    QCOMPARE(vk::platform::withoutTrailingSlash(folder), stored);
    QCOMPARE(vk::platform::joinPath(folder, QStringLiteral("f.mdb")), joined);
    QCOMPARE(vk::platform::systemFolder(folder), toSystem);
}

void TestPaths::liesIn_data() {
    QTest::addColumn<QString>("path"); // "@" stands for the test's temporary folder
    QTest::addColumn<QString>("folder");
    QTest::addColumn<PathCheck>("how");
    QTest::addColumn<bool>("inside");
    // ThroughLinks resolves the names on disk before comparing; ByName compares the texts only.
    const PathCheck links = PathCheck::ThroughLinks;
    const PathCheck byName = PathCheck::ByName;
    QTest::newRow("the folder itself") << "@/a/b"
                                       << "@/a/b" << links << true;
    QTest::newRow("a file in it") << "@/a/b/file"
                                  << "@/a/b" << links << true;
    QTest::newRow("the folder with its trailing slash") << "@/a/b/file"
                                                        << "@/a/b/" << links << true;
    // a/bc begins with the text a/b but is a sibling, so the comparison has to work on whole name
    // parts.
    QTest::newRow("a name that only starts alike") << "@/a/bc"
                                                   << "@/a/b" << links << false;
    QTest::newRow("the parent") << "@/a"
                                << "@/a/b" << links << false;
    // The ".." is collapsed before comparing: a/b/../bc is a/bc, which is outside.
    QTest::newRow(".. climbs out") << "@/a/b/../bc"
                                   << "@/a/b" << links << false;
    // This row uses no temporary folder, so by name the ".." has to be collapsed in the text
    // alone.
    QTest::newRow(".. climbs out, by name") << "/mnt/vault/../etc/passwd"
                                            << "/mnt/vault" << byName << false;
    // x does not exist, yet x/.. must still collapse back to a/b.
    QTest::newRow(".. that stays inside") << "@/a/b/x/../file"
                                          << "@/a/b" << links << true;
    QTest::newRow("a link into it") << "@/link/file"
                                    << "@/a/b" << links << true;
    QTest::newRow("a link into it, by name") << "@/link/file"
                                             << "@/a/b" << byName << false;
    QTest::newRow("a link out of it") << "@/a/b/out/secret"
                                      << "@/a/b" << links << false;
    // By name, the path reads as inside a/b even though the link leads to elsewhere; the opposite
    // of the through-links row above.
    QTest::newRow("a link out of it, by name") << "@/a/b/out/secret"
                                               << "@/a/b" << byName << true;
    // The folder argument may itself be given through a link and is resolved as well.
    QTest::newRow("the folder named through a link") << "@/a/b/file"
                                                     << "@/link" << links << true;
    // Neither new nor deeper.txt exists; through links, a missing tail must not make the answer
    // false.
    QTest::newRow("names that do not exist yet") << "@/a/b/new/deeper.txt"
                                                 << "@/a/b" << links << true;
    QTest::newRow("by name, nothing asked of the disk") << "/mnt/vault/Reports/Q1.pdf"
                                                        << "/mnt/vault" << byName << true;
    QTest::newRow("the root holds every path") << "/mnt/x"
                                               << "/" << links << true;
    // Unlike withoutTrailingSlash, where the empty text is the root, an empty folder here holds
    // nothing.
    QTest::newRow("an empty folder holds nothing") << "@/a"
                                                   << "" << links << false;
    QTest::newRow("an empty path lies nowhere") << ""
                                                << "@/a" << links << false;
}

void TestPaths::liesIn() {
    QFETCH(QString, path);
    QFETCH(QString, folder);
    QFETCH(PathCheck, how);
    QFETCH(bool, inside);
    // Every "@" is replaced, in path and in folder, so both point into the same tree; rows without
    // "@" pass through unchanged.
    path.replace(QLatin1Char('@'), m_root);
    folder.replace(QLatin1Char('@'), m_root);
    QCOMPARE(vk::platform::liesIn(path, folder, how), inside);
}

// Runs the slots with only a QCoreApplication, since nothing here needs a GUI.
QTEST_GUILESS_MAIN(TestPaths)
#include "tst_paths.moc"
