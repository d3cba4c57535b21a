// The zuvo launcher, run as a user runs it: the sites it makes, its refusals, the inbox, and a call to
// the add-in over a bus of its own.

#include "ConsoleFiles.h"
#include "ConsoleKey.h"
#include "SiteKey.h"
#include "automation/ComponentRegistry.h"
#include "platform/Failure.h"
#include "store/Engine.h"
#include "store/Schema.h"

#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <sys/stat.h>

namespace {

// Result of one launcher run; exitCode stays -1 when the process crashed or was killed.
struct Run {
    int exitCode = -1;
    QString out, err;
};

// Runs the launcher binary named at build time by ZUVO_PROGRAM, with an environment that defaults
// to the test's own. A run still going after 60 seconds is killed and reported as -1; both output
// streams are read only after the process ends and decoded as UTF-8.
Run runZuvo(const QStringList& args,
            const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(ZUVO_PROGRAM), args);
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

// A missing or unreadable file yields an empty array, so it compares equal to an empty file.
QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Most tests run the launcher as a child process and then inspect the site it wrote, through the
// store engine and through host components.
class TestZuvoLauncher : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    vk::store::Engine m_engine;
    // setHostSite is called on it before createHost whenever a test needs a component bound to one
    // site.
    vk::automation::ComponentRegistry m_registry;

    // Opens the given database file directly and returns every field of every row as text, in
    // recordset order.
    QList<QStringList> rows(const QString& file, const QString& sql) {
        QList<QStringList> out;
        vk::store::Database db(m_engine, file);
        auto rs = db.openRecordset(sql);
        for (; !rs.eof(); rs.moveNext()) {
            QStringList row;
            for (int i = 0; i < rs.fieldCount(); ++i)
                row.append(rs.field(i).toString());
            out.append(row);
        }
        return out;
    }

    // The descriptions of a site's entries, decoded by host; throws when one does not decode.
    QStringList descriptions(vk::automation::HostComponent& host, const QString& folder) {
        // Sorted, so two sites can be compared regardless of row order.
        QStringList out;
        // Only the PDF1 column is read; each value passes through dcode, which throws when the
        // component's key does not fit.
        for (const auto& row :
             rows(vk::store::joinPath(folder, vk::store::DataDbFile), QStringLiteral("Select PDF1 from PDF")))
            out.append(host.dcode(row.first()));
        out.sort();
        return out;
    }

    // Returns the number of a vk::Failure thrown by call, or 0 when call returns normally; other
    // exceptions pass through.
    static int failureOf(const std::function<void()>& call) {
        try {
            call();
        } catch (const vk::Failure& f) {
            return f.number();
        }
        return 0;
    }

    // Runs site create, with --demo when asked; on a nonzero exit it logs standard error and
    // returns an empty string, which callers check with isEmpty.
    QString makeSite(const QString& name, bool demo) {
        const QString folder = m_dir.filePath(name);
        QStringList args = {QStringLiteral("site"), QStringLiteral("create"), folder};
        if (demo)
            args << QStringLiteral("--demo");
        const Run r = runZuvo(args);
        if (r.exitCode != 0)
            qWarning("%s", qPrintable(r.err));
        return r.exitCode == 0 ? folder : QString();
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // The folder name holds a space; a successful create prints nothing on either stream.
    void siteCreate() {
        const QString folder = m_dir.filePath(QStringLiteral("Plant North"));
        const Run r = runZuvo({QStringLiteral("site"), QStringLiteral("create"), folder});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QString());
        QCOMPARE(r.err, QString());

        const QFileInfo key(vk::store::joinPath(folder, zuvo::KeyFileName));
        // A 32-byte key file carrying no permission beyond owner read and write.
        QCOMPARE(key.size(), 32);
        QCOMPARE(key.permissions() &
                     ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
                 QFile::Permissions());
        QVERIFY(QFileInfo(vk::store::joinPath(folder, zuvo::LogFolderName)).isDir());
        QVERIFY(QFileInfo(vk::store::joinPath(folder, zuvo::CompanyFileName)).isFile());
        // The company file is seeded with a company name.
        QCOMPARE(zuvo::readCompanyValue(folder, zuvo::companyKeys().at(0)),
                 QStringLiteral("Northwind Plant Services Ltd."));
        // The user's site setting now names the new folder.
        QCOMPARE(zuvo::siteFolderSetting(), folder);
        // The add-in's guides travel with its data, since the help button looks beside the data.
        for (const QString& guide : {QStringLiteral("vkhelp.pdf"), QStringLiteral("vkhelpadmin.pdf")}) {
            // Guides are compared only where the installed copy exists.
            const QString installed = QStringLiteral(VK_BIN_DIR "/helpVK/") + guide;
            if (QFileInfo::exists(installed))
                QCOMPARE(contents(vk::store::joinPath(folder, QStringLiteral("helpVK/") + guide)),
                         contents(installed));
        }

        // Every database is encrypted and opens with the password.
        for (const QString& name :
             {vk::store::HostSystemDbFile, vk::store::HostUserDbFile, vk::store::PathsDbFile,
              vk::store::DataDbFile, vk::store::SecurityDbFile, vk::store::EquipmentDbFile}) {
            const QString file = vk::store::joinPath(folder, name);
            QVERIFY2(QFileInfo(file).isFile(), qPrintable(name));
            // An unencrypted SQLite file begins with this header, so its absence shows the file is
            // not stored in plain form; several are then opened below through the engine.
            QVERIFY2(!contents(file).startsWith("SQLite format 3"), qPrintable(name));
        }
        const auto accounts = rows(vk::store::joinPath(folder, vk::store::HostUserDbFile),
                                   QStringLiteral("SELECT empName, empRole from EMPS order by empRole"));
        QCOMPARE(accounts, (QList<QStringList>{{QStringLiteral("viewer"), QStringLiteral("0")},
                                               {QStringLiteral("jsmith"), QStringLiteral("1")},
                                               {QStringLiteral("ADMIN"), QStringLiteral("2")}}));
        // The system database carries exactly one Retry_Count key.
        QCOMPARE(rows(vk::store::joinPath(folder, vk::store::HostSystemDbFile),
                      QStringLiteral("Select [Value] from Keys where Key = 'Retry_Count'"))
                     .size(),
                 1);
        // At least three equipment entries are seeded.
        QVERIFY(rows(vk::store::joinPath(folder, vk::store::EquipmentDbFile),
                     QStringLiteral("Select * from Equip"))
                    .size() >= 3);
        // Without --demo the site holds no entries, yet CatDef has one row per preset category.
        QCOMPARE(rows(vk::store::joinPath(folder, vk::store::DataDbFile), QStringLiteral("Select * from PDF"))
                     .size(),
                 0);
        QCOMPARE(
            rows(vk::store::joinPath(folder, vk::store::DataDbFile), QStringLiteral("Select * from CatDef"))
                .size(),
            vk::store::presetCategories().size());
    }

    // The files of a site are for their owner, or for the owner and the group of a folder shared with
    // its group; the key is written by its owner only, and read by the group where the databases are the
    // group's too.
    void siteFileModes_data() {
        QTest::addColumn<int>("folderMode"); // 0: a folder zuvo makes
        QTest::addColumn<int>("fileMode");
        QTest::addColumn<int>("keyMode");
        // A folder the launcher makes gets owner-only files and key; a folder given mode 02770
        // beforehand gets group read and write on databases, company file and log, while the key
        // grants the group read only.
        QTest::newRow("new folder") << 0 << 0600 << 0600;
        QTest::newRow("group-shared folder") << 02770 << 0660 << 0640;
    }
    void siteFileModes() {
        QFETCH(int, folderMode);
        QFETCH(int, fileMode);
        QFETCH(int, keyMode);
        const QString folder = m_dir.filePath(QStringLiteral("modes-%1").arg(folderMode, 0, 8));
        // Only the group-shared row makes the folder first; otherwise the launcher creates it.
        if (folderMode) {
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(::chmod(QFile::encodeName(folder).constData(), static_cast<mode_t>(folderMode)) == 0);
        }
        QCOMPARE(runZuvo({QStringLiteral("site"), QStringLiteral("create"), folder}).exitCode, 0);
        // A path that cannot be stat'ed gives -1, so a missing file fails the comparison too.
        auto modeOf = [&](const QString& name) {
            struct stat st {};
            const QByteArray path = QFile::encodeName(vk::store::joinPath(folder, name));
            return ::stat(path.constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
        };
        // The log file inside the log folder is checked too, so create has written it by the time
        // it exits.
        for (const QString& name :
             {vk::store::HostSystemDbFile, vk::store::HostUserDbFile, vk::store::PathsDbFile,
              vk::store::DataDbFile, vk::store::SecurityDbFile, vk::store::EquipmentDbFile,
              zuvo::CompanyFileName, zuvo::LogFolderName + QStringLiteral("/") + zuvo::LogFileName})
            QVERIFY2(modeOf(name) == fileMode,
                     qPrintable(QStringLiteral("%1: %2").arg(name).arg(modeOf(name), 0, 8)));
        // The key is checked apart, since in the shared row its mode differs from the other files.
        QCOMPARE(modeOf(zuvo::KeyFileName), keyMode);
    }

    // A second create on a finished site, even with --demo, exits 1 naming the existing site,
    // leaves the key bytes as they were and adds no demo entries.
    void refusesAnExistingSite() {
        const QString folder = makeSite(QStringLiteral("twice"), false);
        QVERIFY(!folder.isEmpty());
        const QString keyFile = vk::store::joinPath(folder, zuvo::KeyFileName);
        const QByteArray key = contents(keyFile);
        const Run r =
            runZuvo({QStringLiteral("site"), QStringLiteral("create"), folder, QStringLiteral("--demo")});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(QStringLiteral("already holds a site")), qPrintable(r.err));
        QCOMPARE(contents(keyFile), key);
        QCOMPARE(rows(vk::store::joinPath(folder, vk::store::DataDbFile), QStringLiteral("Select * from PDF"))
                     .size(),
                 0);
    }

    // A lone empty equipment database is enough for the folder to be refused, and no key is
    // written.
    void refusesAFolderWithAnySiteFile() {
        const QString folder = m_dir.filePath(QStringLiteral("partial"));
        QDir().mkpath(folder);
        vk::store::createEquipmentDb(m_engine, folder, {});
        QCOMPARE(runZuvo({QStringLiteral("site"), QStringLiteral("create"), folder}).exitCode, 1);
        QVERIFY(!QFile::exists(vk::store::joinPath(folder, zuvo::KeyFileName)));
    }

    // Demo entries are stored as the add-in stores entries: every value encoded with the site's key.
    void demoEntries() {
        // Decoded with a component bound to this site; every column of every entry is checked.
        const QString folder = makeSite(QStringLiteral("demo"), true);
        QVERIFY(!folder.isEmpty());
        m_registry.setHostSite(folder);
        auto host = m_registry.createHost();

        // The site's equipment ids, against which equipment entries are checked.
        QSet<QString> equipmentIds;
        for (const auto& row : rows(vk::store::joinPath(folder, vk::store::EquipmentDbFile),
                                    QStringLiteral("Select e_ID from Equip")))
            equipmentIds.insert(row.first());

        const auto stored = rows(
            vk::store::joinPath(folder, vk::store::DataDbFile),
            QStringLiteral("Select PDF1, PDF2, PDF3, PDF4, PDF5, PDF6, sCat, sAvl, dtLU, dtLB from PDF"));
        QVERIFY(!stored.isEmpty());
        QSet<QString> kinds; // category + availability + owner
        bool substituted = false;
        static const QRegularExpression stamp(
            QStringLiteral("^\\d\\d/\\d\\d/\\d{4} (0[1-9]|1[0-2]):[0-5]\\d:[0-5]\\d (am|pm)$"));
        // Decoding every column also shows each was encoded with this site's key, since dcode
        // throws otherwise.
        for (const QStringList& row : stored) {
            QStringList plain;
            for (const QString& code : row)
                plain.append(host->dcode(code));
            // Columns 0 to 5 hold the entry's texts: none decodes to contain an apostrophe, and
            // across all entries at least one holds U+20AC.
            for (int i = 0; i < 6; ++i) {
                QVERIFY2(!plain.at(i).contains(QLatin1Char('\'')), qPrintable(plain.at(i)));
                substituted = substituted || plain.at(i).contains(QChar(0x20AC));
            }
            // Column 6 is the category, 7 the availability, 8 a stamp and 9 the owner.
            const QString category = plain.at(6), availability = plain.at(7), owner = plain.at(9);
            QVERIFY(availability == QLatin1String("0") || availability == QLatin1String("1"));
            // The stamp is month/day/year with a 12-hour time and a lower-case am or pm.
            QVERIFY2(stamp.match(plain.at(8)).hasMatch(), qPrintable(plain.at(8)));
            // Entries with availability 1 belong to one of the two named accounts; for
            // availability 0 the owner is not checked.
            if (availability == QLatin1String("1"))
                QVERIFY(owner == QLatin1String("jsmith") || owner == QLatin1String("ADMIN"));
            if (category == QLatin1String("EQUIPMENT"))
                QVERIFY2(equipmentIds.contains(plain.at(1)), qPrintable(plain.at(1)));
            // The owner is left out of the key when availability is 0, giving keys like
            // CATEGORY|0| and CATEGORY|1|ADMIN.
            kinds.insert(category + QLatin1Char('|') + availability + QLatin1Char('|') +
                         (availability == QLatin1String("1") ? owner : QString()));
        }
        QVERIFY(substituted);
        // Every preset category must appear unavailable, and available once for each of the two
        // accounts.
        for (const auto& preset : vk::store::presetCategories()) {
            QVERIFY2(kinds.contains(preset.name + QStringLiteral("|0|")), qPrintable(preset.name));
            QVERIFY2(kinds.contains(preset.name + QStringLiteral("|1|jsmith")), qPrintable(preset.name));
            QVERIFY2(kinds.contains(preset.name + QStringLiteral("|1|ADMIN")), qPrintable(preset.name));
        }

        // No value of an entry lies anywhere in the site in plain text.
        const QList<QByteArray> secrets = {"Steam!Valve42",   "4111 1111 1111 1111", "Blue-Heron-88",
                                           "Supplier Portal", "Host!ng-Adm1n",       "Kompr3ssor"};
        // Walks every file, hidden ones and subfolders included, and searches its raw bytes for
        // each demo value.
        QDirIterator files(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        int seen = 0;
        while (files.hasNext()) {
            const QByteArray bytes = contents(files.next());
            ++seen;
            for (const QByteArray& secret : secrets)
                QVERIFY2(!bytes.contains(secret),
                         qPrintable(files.filePath() + QStringLiteral(": ") + QString::fromUtf8(secret)));
        }
        // At least eight files seen, so the search covered the site's files and not an empty walk.
        QVERIFY(seen >= 8);
    }

    // A site's component reads that site's entries, whichever site the user's setting names; the other
    // site's entries are not readable with its key.
    void eachSiteIsReadWithItsOwnKey() {
        // Both sites get demo data; b, made last, is what the user's setting names.
        const QString a = makeSite(QStringLiteral("site A"), true);
        const QString b = makeSite(QStringLiteral("site B"), true);
        QVERIFY(!a.isEmpty() && !b.isEmpty());
        QCOMPARE(zuvo::siteFolderSetting(), b);

        m_registry.setHostSite(a);
        auto forA = m_registry.createHost();
        // A component bound to A decodes A's descriptions though the setting names B.
        const QStringList ofA = descriptions(*forA, a);
        QVERIFY2(ofA.contains(QStringLiteral("Supplier Portal")), qPrintable(ofA.join(QLatin1Char('|'))));
        m_registry.setHostSite(b);
        auto forB = m_registry.createHost();
        // Both demo sites hold the same descriptions, each under its own key.
        QCOMPARE(descriptions(*forB, b), ofA);
        // B's component on A's entries fails with zuvo::WrongKey.
        QCOMPARE(failureOf([&] { descriptions(*forB, a); }), int(zuvo::WrongKey));
        // Using B's component did not disturb A's, which still decodes.
        QCOMPARE(descriptions(*forA, a), ofA);
    }

    // seal records the check value of an older site's own key, and of no other key.
    void seal_data() {
        // damage says what is done to the new site before seal: "no check" drops the zKeyCheck
        // table, "check emptied" deletes its rows and "foreign key" replaces the key file with the
        // donor site's. The message is sought on standard output on success and on standard error
        // on refusal.
        QTest::addColumn<bool>("demo");
        QTest::addColumn<QString>("damage");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        // With a foreign key seal exits 1: without a check value because the key does not open the
        // demo entries, with one because it does not belong to the site. A site with no entries
        // and no check value is sealed.
        QTest::newRow("site keeping its check value") << true << QString() << 0 << QStringLiteral("already");
        QTest::newRow("older site with its own key")
            << true << QStringLiteral("no check") << 0 << QStringLiteral("opens the site's entries");
        QTest::newRow("older site without entries")
            << false << QStringLiteral("no check") << 0 << QStringLiteral("holds no entries");
        QTest::newRow("check value lost, own key")
            << true << QStringLiteral("check emptied") << 0 << QStringLiteral("opens the site's entries");
        QTest::newRow("older site with another site's key")
            << true << QStringLiteral("no check, foreign key") << 1
            << QStringLiteral("does not open the entries");
        QTest::newRow("another site's key")
            << true << QStringLiteral("foreign key") << 1 << QStringLiteral("does not belong to the site");
    }

    void seal() {
        QFETCH(bool, demo);
        QFETCH(QString, damage);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        // Static, so the donor site is made once and shared by every row; it has no entries.
        static QString donor;
        if (donor.isEmpty())
            donor = makeSite(QStringLiteral("seal donor"), false);
        // Named after the data tag, so each row works on a fresh folder.
        const QString folder =
            makeSite(QStringLiteral("seal ") + QString::fromLatin1(QTest::currentDataTag()), demo);
        QVERIFY(!folder.isEmpty() && !donor.isEmpty());
        const QString keyFile = vk::store::joinPath(folder, zuvo::KeyFileName);
        const QString dbFile = vk::store::joinPath(folder, vk::store::HostSystemDbFile);
        // Matches both rows whose damage mentions a foreign key.
        if (damage.contains(QLatin1String("foreign key"))) {
            QVERIFY(QFile::remove(keyFile));
            QVERIFY(QFile::copy(vk::store::joinPath(donor, zuvo::KeyFileName), keyFile));
        }
        // "no check" also matches the row that pairs it with a foreign key.
        if (damage.contains(QLatin1String("no check")) || damage == QLatin1String("check emptied")) {
            vk::store::Database db(m_engine, dbFile);
            db.execute(damage == QLatin1String("check emptied") ? QStringLiteral("Delete * from zKeyCheck")
                                                                : QStringLiteral("Drop table zKeyCheck"));
            // Closed before the launcher opens the same file in its own process.
            db.close();
        }
        // Check state before seal, to show a refused seal changed nothing.
        const auto before = zuvo::readKeyCheck(m_engine, folder);

        const Run r = runZuvo({QStringLiteral("site"), QStringLiteral("seal"), folder});
        QCOMPARE(r.exitCode, exitCode);
        QVERIFY2((exitCode == 0 ? r.out : r.err).contains(message), qPrintable(r.out + r.err));

        // A host bound to the site after seal, using whatever key the key file now holds.
        m_registry.setHostSite(folder);
        auto host = m_registry.createHost();
        const auto after = zuvo::readKeyCheck(m_engine, folder);
        if (exitCode == 0) {
            // On success a check value is present and equals keyCheckOf for the key in the key
            // file, and encoding then decoding a short text returns it.
            QCOMPARE(int(after.state), int(zuvo::StoredKeyCheck::Present));
            QCOMPARE(after.value, zuvo::keyCheckOf(*zuvo::readKeyFile(keyFile).key));
            QCOMPARE(host->dcode(host->ecode(QStringLiteral("x"))), QStringLiteral("x"));
            // Demo sites still decode their entries with the sealed key.
            if (demo)
                QVERIFY(descriptions(*host, folder).contains(QStringLiteral("Supplier Portal")));
        } else {
            // Nothing was changed, and the key is still refused.
            QCOMPARE(int(after.state), int(before.state));
            QCOMPARE(after.value, before.value);
            // With the foreign key left in place, ecode still throws.
            QVERIFY(failureOf([&] { host->ecode(QStringLiteral("x")); }) != 0);
        }
    }

    // Top-level help prints the site usages and then start; each subcommand's help ends with an
    // empty line. --help is honoured after a folder or after an option's value, and -h works as
    // well.
    void help_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("usage");
        const QString sites =
            QStringLiteral("usage: zuvo site create DIR [--server CONNINFO] [--demo]\n"
                           "       zuvo site migrate DIR CONNINFO\n       zuvo site seal DIR\n");
        const QString all = sites + QStringLiteral("       zuvo start");
        const QString site = sites + QStringLiteral("\n");
        const QString create = QStringLiteral("usage: zuvo site create DIR [--server CONNINFO] [--demo]\n\n");
        QTest::newRow("zuvo --help") << QStringList{QStringLiteral("--help")} << all;
        QTest::newRow("zuvo -h") << QStringList{QStringLiteral("-h")} << all;
        QTest::newRow("zuvo help") << QStringList{QStringLiteral("help")} << all;
        QTest::newRow("site") << QStringList{QStringLiteral("site"), QStringLiteral("--help")} << site;
        QTest::newRow("site create") << QStringList{QStringLiteral("site"), QStringLiteral("create"),
                                                    QStringLiteral("--help")}
                                     << create;
        QTest::newRow("site create, after the folder")
            << QStringList{QStringLiteral("site"), QStringLiteral("create"),
                           m_dir.filePath(QStringLiteral("not made")), QStringLiteral("--help")}
            << create;
        QTest::newRow("site migrate")
            << QStringList{QStringLiteral("site"), QStringLiteral("migrate"), QStringLiteral("--help")}
            << QStringLiteral("usage: zuvo site migrate DIR CONNINFO\n\n");
        QTest::newRow("site seal") << QStringList{QStringLiteral("site"), QStringLiteral("seal"),
                                                  QStringLiteral("-h")}
                                   << QStringLiteral("usage: zuvo site seal DIR\n\n");
        QTest::newRow("start") << QStringList{QStringLiteral("start"), QStringLiteral("--help")}
                               << QStringLiteral(
                                      "usage: zuvo start --site DIR --user NAME [--alert TEXT]\n\n");
        QTest::newRow("start, after an option")
            << QStringList{QStringLiteral("start"), QStringLiteral("--site"), m_dir.path(),
                           QStringLiteral("--help")}
            << QStringLiteral("usage: zuvo start --site DIR --user NAME [--alert TEXT]\n\n");
        QTest::newRow("call") << QStringList{QStringLiteral("call"), QStringLiteral("--help")}
                              << QStringLiteral("usage: zuvo call METHOD [ARG...]\n\n");
        QTest::newRow("inbox") << QStringList{QStringLiteral("inbox"), QStringLiteral("--help")}
                               << QStringLiteral("usage: zuvo inbox --site DIR --user NAME\n\n");
    }

    // Usage goes to standard output with exit code 0, and nothing else is done: no site, no bus.
    void help() {
        QFETCH(QStringList, args);
        QFETCH(QString, usage);
        auto env = QProcessEnvironment::systemEnvironment();
        // Points the session bus at a socket path that does not exist, so any bus use would fail
        // the run.
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/bus"));
        const Run r = runZuvo(args, env);
        QCOMPARE(r.exitCode, 0);
        // Only a prefix is compared, since the top-level text goes on past the start line.
        QVERIFY2(r.out.startsWith(usage), qPrintable(r.out));
        QCOMPARE(r.err, QString());
        // One create row names this folder; printing help must not create it.
        QVERIFY(!QFileInfo::exists(m_dir.filePath(QStringLiteral("not made"))));
    }

    void startNeedsAKnownAccount_data() {
        QTest::addColumn<bool>("site");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown account")
            << true << QStringLiteral("nobody") << QStringLiteral("no account 'nobody'");
        QTest::newRow("no site") << false << QStringLiteral("jsmith") << QStringLiteral("holds no site");
    }

    // Both are refused before any bus is touched.
    void startNeedsAKnownAccount() {
        QFETCH(bool, site);
        QFETCH(QString, user);
        QFETCH(QString, message);
        // The no-site row uses a folder that was never made.
        const QString folder =
            site ? makeSite(QStringLiteral("start-") + user, false) : m_dir.filePath(QStringLiteral("none"));
        QVERIFY(!folder.isEmpty());
        auto env = QProcessEnvironment::systemEnvironment();
        // As in help, a bus address that leads nowhere.
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/bus"));
        const Run r = runZuvo(
            {QStringLiteral("start"), QStringLiteral("--site"), folder, QStringLiteral("--user"), user}, env);
        // Both refusals exit 1 with their message on standard error.
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
    }

    // Each row must exit 2. An unknown option is an error even before --help, a single-dash word
    // is not taken as a long option, and a flag given a value is refused.
    void usageErrors_data() {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("nothing") << QStringList();
        QTest::newRow("unknown command") << QStringList{QStringLiteral("stop")};
        QTest::newRow("site without create") << QStringList{QStringLiteral("site"), QStringLiteral("make")};
        QTest::newRow("start without user")
            << QStringList{QStringLiteral("start"), QStringLiteral("--site"), m_dir.path()};
        QTest::newRow("option without value")
            << QStringList{QStringLiteral("inbox"), QStringLiteral("--site")};
        QTest::newRow("unknown option") << QStringList{QStringLiteral("inbox"), QStringLiteral("--sight=x")};
        QTest::newRow("call without method") << QStringList{QStringLiteral("call")};
        QTest::newRow("unknown option before --help")
            << QStringList{QStringLiteral("inbox"), QStringLiteral("--sight"), QStringLiteral("--help")};
        QTest::newRow("single-dash word")
            << QStringList{QStringLiteral("inbox"), QStringLiteral("-site"), m_dir.path(),
                           QStringLiteral("--user"), QStringLiteral("jsmith")};
        QTest::newRow("flag given a value")
            << QStringList{QStringLiteral("site"), QStringLiteral("create"),
                           m_dir.filePath(QStringLiteral("not made")), QStringLiteral("--demo=1")};
    }

    void usageErrors() {
        QFETCH(QStringList, args);
        const Run r = runZuvo(args);
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(r.err.contains(QStringLiteral("usage: zuvo")), qPrintable(r.err));
        QCOMPARE(r.out, QString());
    }

    // What the console component delivered is listed for its account, whatever letter case the add-in
    // wrote the recipient in.
    void inbox() {
        // A site without demo entries, whose own user database receives the alerts.
        const QString folder = makeSite(QStringLiteral("inbox"), false);
        QVERIFY(!folder.isEmpty());
        auto host = m_registry.createHost();
        // The recipient is written in upper case, yet the inbox for the lower-case account lists
        // it.
        host->CAlert(folder, folder, QStringLiteral("1001"), QStringLiteral("ADMIN"),
                     QStringLiteral("VORAKEEP"), QStringLiteral("JSMITH"), QStringLiteral("03/21/2015"), 1,
                     QStringLiteral("Entry added by ADMIN:\r\nBOILER ROOM"),
                     QStringLiteral("VORASTOR.CLSMAIN"), QStringLiteral("BOILER ROOM"));
        // Addressed to VIEWER, so it must stay out of the other account's inbox.
        host->CAlert(folder, folder, QStringLiteral("1001"), QStringLiteral("ADMIN"),
                     QStringLiteral("VORAKEEP"), QStringLiteral("VIEWER"), QStringLiteral("03/22/2015"), 4,
                     QStringLiteral("not for jsmith"), QStringLiteral("VORASTOR.CLSMAIN"), QString());
        // A reminder for the account whose inbox is read below.
        host->RemCreate(folder, QStringLiteral("jsmith"), QStringLiteral("03/14/2015"),
                        QStringLiteral("03/21/2015"), QString(), 1, QStringLiteral("VORASTOR.CLSMAIN"),
                        QStringLiteral("HOME INTERNET"), QStringLiteral("1002"), folder);

        const Run r = runZuvo({QStringLiteral("inbox"), QStringLiteral("--site"), folder,
                               QStringLiteral("--user"), QStringLiteral("jsmith")});
        QCOMPARE(r.exitCode, 0);
        // The alert's header line gives due date, priority, sender and source.
        QVERIFY2(r.out.contains(QStringLiteral("due 03/21/2015, priority 1, from ADMIN through VORAKEEP")),
                 qPrintable(r.out));
        // The message's CR LF becomes separate lines, each indented six spaces, followed by the
        // item.
        QVERIFY2(r.out.contains(QStringLiteral(
                     "      Entry added by ADMIN:\n      BOILER ROOM\n      item: BOILER ROOM\n")),
                 qPrintable(r.out));
        // The reminder line gives its due and creation dates and its item.
        QVERIFY2(r.out.contains(QStringLiteral("[1] due 03/21/2015 (made 03/14/2015): HOME INTERNET")),
                 qPrintable(r.out));
        QVERIFY(!r.out.contains(QStringLiteral("not for jsmith")));

        const Run viewer = runZuvo({QStringLiteral("inbox"), QStringLiteral("--site"), folder,
                                    QStringLiteral("--user"), QStringLiteral("viewer")});
        QCOMPARE(viewer.exitCode, 0);
        // The viewer account sees the alert written to VIEWER and, having no reminders, its output
        // ends with none.
        QVERIFY(viewer.out.contains(QStringLiteral("not for jsmith")));
        QVERIFY2(viewer.out.endsWith(QStringLiteral("Reminders for viewer:\n  none\n")),
                 qPrintable(viewer.out));
    }

    // Without a session bus the launcher runs itself under a bus of its own, where it starts the add-in,
    // calls it and ends it again.
    void callOnABusOfItsOwn() {
        // Skipped when the add-in binary is not built beside the launcher.
        if (!QFileInfo(QStringLiteral(VK_BIN_DIR "/vorakeep")).isExecutable())
            QSKIP("the add-in program is not built");
        auto env = QProcessEnvironment::systemEnvironment();
        // Without a session bus address the launcher has to start its private bus; DISPLAY and
        // ZUVO_PRIVATE_BUS are removed too, so neither is inherited from the test's environment.
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("ZUVO_PRIVATE_BUS"));
        // The private bus daemon logs to standard error: only the launcher's output and exit code count.
        const Run r = runZuvo({QStringLiteral("call"), QStringLiteral("Identify")}, env);
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        // The Identify call's exact standard output, trailing newline included.
        QCOMPARE(r.out, QStringLiteral("&4Z1Vorakeep\n"));

        const Run author = runZuvo({QStringLiteral("call"), QStringLiteral("Author")}, env);
        QCOMPARE(author.exitCode, 0);
        // Author answers with three lines.
        QCOMPARE(author.out.count(QLatin1Char('\n')), 3);

        const Run bad = runZuvo({QStringLiteral("call"), QStringLiteral("NoSuchMethod")}, env);
        // An unknown method exits 1 and writes to standard error.
        QCOMPARE(bad.exitCode, 1);
        QVERIFY(!bad.err.isEmpty());
    }
};

QTEST_MAIN(TestZuvoLauncher)
#include "tst_zuvolauncher.moc"
