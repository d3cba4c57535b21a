// The console component's log, alerts, reminders, company texts, calendar and browser, and how the
// add-in's registry finds both component plugins.

#include "ConsoleFiles.h"
#include "automation/ComponentRegistry.h"
#include "platform/Failure.h"
#include "store/Engine.h"
#include "store/Schema.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <sys/stat.h>

using vk::automation::HostComponent;

// Components come from the registry; the user database, company file and log folders all live
// under one temporary directory shared by the tests.
class TestZuvoComponent : public QObject {
    Q_OBJECT

public slots:
    // Installed as the https handler in browser; QDesktopServices calls it by name, so it must
    // remain a slot with this signature. It only records the URL, so no real browser starts.
    void urlOpened(const QUrl& url) { m_opened.append(url); }

private:
    QTemporaryDir m_dir;
    vk::automation::ComponentRegistry m_registry;
    vk::store::Engine m_engine;
    // Filled by urlOpened; browser clears it before its call.
    QList<QUrl> m_opened;

    // Each component gets a month/day/year format, the form in which the date strings here are
    // written.
    std::unique_ptr<HostComponent> host() {
        auto component = m_registry.createHost();
        component->setDTFormat(QStringLiteral("MM/dd/yyyy"));
        return component;
    }

    // Written on the first call only and reused afterwards, so alerts and reminders from different
    // tests share one database; it holds a single account row whose trailing fields are left
    // empty.
    QString userDbFolder() {
        const QString folder = m_dir.filePath(QStringLiteral("users"));
        if (!QFile::exists(vk::store::joinPath(folder, vk::store::HostUserDbFile))) {
            QDir().mkpath(folder);
            vk::store::createHostUserDb(m_engine, folder,
                                        {{QStringLiteral("jsmith"),
                                          QStringLiteral("S"),
                                          QStringLiteral("1"),
                                          {},
                                          {},
                                          {},
                                          {},
                                          {},
                                          {}}});
        }
        return folder;
    }

    // Opens the user database directly and returns every field of every row as text, in recordset
    // order, so stored values are checked without going through the component.
    QList<QStringList> rows(const QString& folder, const QString& sql) {
        QList<QStringList> out;
        vk::store::Database db(m_engine, vk::store::joinPath(folder, vk::store::HostUserDbFile));
        auto rs = db.openRecordset(sql);
        for (; !rs.eof(); rs.moveNext()) {
            QStringList row;
            for (int i = 0; i < rs.fieldCount(); ++i)
                row.append(rs.field(i).toString());
            out.append(row);
        }
        return out;
    }

    // Only visible windows with the given object name count.
    static QList<QWidget*> topLevels(const QString& name) {
        QList<QWidget*> found;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == name && w->isVisible())
                found.append(w);
        return found;
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // Closes the windows components leave open and flushes deferred deletions, so a later test's
    // topLevels sees none of them.
    void cleanup() {
        for (QWidget* w : QApplication::topLevelWidgets())
            w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A registry built without a folder takes its plugin folder from VK_PLUGIN_DIR and can create
    // both components; one given an empty folder finds neither and throws vk::Failure from each
    // create call.
    void bothPluginsAreFoundByProgramIdentifier() {
        vk::automation::ComponentRegistry fromEnvironment;
        QCOMPARE(fromEnvironment.pluginFolder(), qEnvironmentVariable("VK_PLUGIN_DIR"));
        QVERIFY(fromEnvironment.createHost() != nullptr);
        QVERIFY(fromEnvironment.createEquipment() != nullptr);

        QTemporaryDir empty;
        vk::automation::ComponentRegistry elsewhere(empty.path());
        QVERIFY_THROWS_EXCEPTION(vk::Failure, elsewhere.createHost());
        QVERIFY_THROWS_EXCEPTION(vk::Failure, elsewhere.createEquipment());
    }

    void logLines() {
        // Neither level exists yet, so writeLog must make both the site and the log folder.
        const QString folder = m_dir.filePath(QStringLiteral("site/log"));
        QVERIFY(!QFile::exists(folder));
        auto component = host();
        component->ZuvoPath(folder);
        component->writeLog(QStringLiteral("ERROR: VK212 : Update Failed (Vorakeep)"),
                            QStringLiteral("jsmith"));
        component->writeLog(QStringLiteral("Performed XFer: HOME\r\nto WEB SITE"), QStringLiteral("ADMIN"));
        // This instance only sets the path and writes nothing, so the log keeps three lines; the
        // next instance appends to it rather than replacing it.
        host()->ZuvoPath(folder); // another instance appends to the same log
        auto second = host();
        second->ZuvoPath(folder);
        // An empty user is written as a dash.
        second->writeLog(QStringLiteral("Repaired Databases. (Vorakeep)"), QString());

        QFile log(vk::store::joinPath(folder, zuvo::LogFileName));
        QVERIFY(log.open(QIODevice::ReadOnly));
        // Three lines, each ending in a newline, split into four parts with the last one empty.
        const QStringList lines = QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines.last(), QString());
        // The stamp is a year-month-day date and an hh:mm:ss time, 20 characters with the space
        // after it, which is why the checks below start at mid(20).
        static const QRegularExpression stamp(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d "));
        for (int i = 0; i < 3; ++i)
            QVERIFY2(stamp.match(lines.at(i)).hasMatch(), qPrintable(lines.at(i)));
        // Each line continues with the user, a space and the message.
        QCOMPARE(lines.at(0).mid(20), QStringLiteral("jsmith ERROR: VK212 : Update Failed (Vorakeep)"));
        // The message's CR LF pair became a single space, keeping the entry on one line.
        QCOMPARE(lines.at(1).mid(20), QStringLiteral("ADMIN Performed XFer: HOME to WEB SITE"));
        QCOMPARE(lines.at(2).mid(20), QStringLiteral("- Repaired Databases. (Vorakeep)"));
    }

    // A log the component makes (again) is shared as its site is, whatever the umask says: the group's
    // where the site folder is shared with its group, the owner's alone otherwise.
    void logTakesTheSitesMode_data() {
        // A group-writable or set-group-ID site yields 0660 even under umask 0077, and a private
        // site yields 0600 even though umask 0002 alone would allow 0664, so the umask does not
        // decide the mode.
        QTest::addColumn<int>("siteMode");
        QTest::addColumn<int>("umask");
        QTest::addColumn<int>("logMode");
        QTest::newRow("group-writable site, strict umask") << 0770 << 0077 << 0660;
        QTest::newRow("set-group-ID site, strict umask") << 02750 << 0077 << 0660;
        QTest::newRow("private site, loose umask") << 0700 << 0002 << 0600;
    }
    void logTakesTheSitesMode() {
        QFETCH(int, siteMode);
        QFETCH(int, umask);
        QFETCH(int, logMode);
        const QString site =
            m_dir.filePath(QStringLiteral("mode-%1-%2").arg(siteMode, 0, 8).arg(umask, 0, 8));
        QVERIFY(QDir().mkpath(site));
        // chmod applies the mode as given, set-group-ID bit included, unaffected by the umask.
        QCOMPARE(::chmod(QFile::encodeName(site).constData(), mode_t(siteMode)), 0);
        const QString logFolder = vk::store::joinPath(site, zuvo::LogFolderName);
        // The umask is process-wide; the guard restores it even when a failed check returns early,
        // so later tests create files under the usual umask.
        const mode_t before = ::umask(mode_t(umask));
        const auto restore = qScopeGuard([before] { ::umask(before); });
        // A registry of its own, told the site folder whose mode the log should follow; ZuvoPath
        // then names the log folder inside it.
        vk::automation::ComponentRegistry registry;
        registry.setHostSite(site);
        auto component = registry.createHost();
        component->ZuvoPath(logFolder);
        component->writeLog(QStringLiteral("made"), QStringLiteral("jsmith"));
        struct stat st {};
        QCOMPARE(
            ::stat(QFile::encodeName(vk::store::joinPath(logFolder, zuvo::LogFileName)).constData(), &st), 0);
        // Masking with 07777 keeps the permission and special bits and drops the file type bits.
        QCOMPARE(int(st.st_mode & 07777), logMode);
        // Removed and made again by the next line: the same mode.
        QVERIFY(QFile::remove(vk::store::joinPath(logFolder, zuvo::LogFileName)));
        component->writeLog(QStringLiteral("again"), QStringLiteral("jsmith"));
        QCOMPARE(
            ::stat(QFile::encodeName(vk::store::joinPath(logFolder, zuvo::LogFileName)).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 07777), logMode);
        if (logMode == 0660) { // the folder it made lets the group in
            QCOMPARE(::stat(QFile::encodeName(logFolder).constData(), &st), 0);
            // 0070 picks the group's read, write and execute bits of the log folder.
            QCOMPARE(int(st.st_mode & 0070), 0070);
        }
    }

    void logNeedsAFolder() {
        auto component = host();
        // No ZuvoPath yet, so there is no folder to write into.
        QVERIFY_THROWS_EXCEPTION(vk::Failure, component->writeLog(QStringLiteral("x"), QStringLiteral("a")));
        QFile blocker(m_dir.filePath(QStringLiteral("a-file")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // The path names an existing regular file, where no log folder can be made; that throws
        // too.
        component->ZuvoPath(blocker.fileName());
        QVERIFY_THROWS_EXCEPTION(vk::Failure, component->writeLog(QStringLiteral("x"), QStringLiteral("a")));
    }

    // The sixth argument becomes alAccount, the fourth alSender and the fifth alFrom; priority 2
    // reads back as text, and the message keeps its CR LF pair, unlike the log.
    void alertIsStoredForItsRecipient() {
        const QString folder = userDbFolder();
        host()->CAlert(m_dir.path(), folder, QStringLiteral("1002"), QStringLiteral("jsmith"),
                       QStringLiteral("VORAKEEP"), QStringLiteral("ADMIN"), QStringLiteral("03/21/2015"), 2,
                       QStringLiteral("Entry edited by jsmith:\r\nOWNER'S PIN"),
                       QStringLiteral("VORASTOR.CLSMAIN"), QStringLiteral("Owner's PIN"));
        const auto stored =
            rows(folder, QStringLiteral("Select alAccount, alSender, alFrom, alDue, alPriority, "
                                        "alMessage, alProgId, alItem from zAlerts"));
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.first(),
                 (QStringList{QStringLiteral("ADMIN"), QStringLiteral("jsmith"), QStringLiteral("VORAKEEP"),
                              QStringLiteral("03/21/2015"), QStringLiteral("2"),
                              QStringLiteral("Entry edited by jsmith:\r\nOWNER'S PIN"),
                              QStringLiteral("VORASTOR.CLSMAIN"), QStringLiteral("Owner's PIN")}));
    }

    // RemCreate's account, two dates, mode, program id, item and number land in the columns read
    // below; the single quotes inside the item are stored unchanged.
    void reminderIsStoredForItsAccount() {
        const QString folder = userDbFolder();
        auto component = host();
        component->DetUser(QStringLiteral("jsmith"), QStringLiteral("j@example.com"), QStringLiteral("Tech"),
                           QStringLiteral("1002"));
        component->RemCreate(folder, QStringLiteral("jsmith"), QStringLiteral("03/14/2015"),
                             QStringLiteral("03/21/2015"), QString(), 1, QStringLiteral("VORASTOR.CLSMAIN"),
                             QStringLiteral("HOME ALARM 'B'"), QStringLiteral("1002"), m_dir.path());
        const auto stored =
            rows(folder, QStringLiteral("Select rmAccount, rmCreated, rmDue, rmMode, rmProgId, rmItem, "
                                        "rmNumber from zReminders"));
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.first(), (QStringList{QStringLiteral("jsmith"), QStringLiteral("03/14/2015"),
                                              QStringLiteral("03/21/2015"), QStringLiteral("1"),
                                              QStringLiteral("VORASTOR.CLSMAIN"),
                                              QStringLiteral("HOME ALARM 'B'"), QStringLiteral("1002")}));
    }

    // A null folder, and a path that was never created.
    void alertsAndRemindersNeedTheUserDatabase_data() {
        QTest::addColumn<QString>("folder");
        QTest::newRow("no folder") << QString();
        QTest::newRow("folder without database") << m_dir.filePath(QStringLiteral("nowhere"));
    }

    // CAlert and RemCreate each throw vk::Failure when the user database cannot be found.
    void alertsAndRemindersNeedTheUserDatabase() {
        QFETCH(QString, folder);
        auto component = host();
        QVERIFY_THROWS_EXCEPTION(vk::Failure,
                                 component->CAlert({}, folder, {}, QStringLiteral("jsmith"),
                                                   QStringLiteral("VORAKEEP"), QStringLiteral("ADMIN"), {}, 1,
                                                   QStringLiteral("m"), {}, {}));
        QVERIFY_THROWS_EXCEPTION(vk::Failure, component->RemCreate(folder, QStringLiteral("jsmith"), {}, {},
                                                                   {}, 2, {}, QStringLiteral("d"), {}, {}));
    }

    // compinfo and gSupport are 1-based: item n reads companyKeys().at(n - 1) or
    // supportKeys().at(n - 1). Item 2 is written by QSettings, which quotes a value holding
    // commas; item 3 comes only from the hand-written unquoted line; both must read back whole.
    // Item 5 is never written and reads as an empty string.
    void companyTexts_data() {
        QTest::addColumn<bool>("support");
        QTest::addColumn<int>("item");
        QTest::addColumn<QString>("expected");
        QTest::newRow("company name") << false << 1 << QStringLiteral("Northwind Plant Services Ltd.");
        QTest::newRow("address with commas, quoted")
            << false << 2 << QStringLiteral("14 Foundry Lane, Unit 3");
        QTest::newRow("address with commas, by hand")
            << false << 3 << QStringLiteral("Riverside Estate, Gate B");
        QTest::newRow("city") << false << 4 << QStringLiteral("Millbrook");
        QTest::newRow("missing state") << false << 5 << QString();
        QTest::newRow("web site") << false << 9 << QStringLiteral("https://northwind.example.com");
        QTest::newRow("administrator") << true << 1 << QStringLiteral("Ada Reyes");
        QTest::newRow("support e-mail") << true << 4 << QStringLiteral("support@northwind.example.com");
    }

    void companyTexts() {
        QFETCH(bool, support);
        QFETCH(int, item);
        QFETCH(QString, expected);
        // The first row makes the file and later rows reuse it.
        const QString folder = m_dir.filePath(QStringLiteral("company"));
        const QString file = vk::store::joinPath(folder, zuvo::CompanyFileName);
        if (!QFile::exists(file)) {
            QDir().mkpath(folder);
            {
                QSettings ini(file, QSettings::IniFormat);
                ini.setValue(zuvo::companyKeys().at(0), QStringLiteral("Northwind Plant Services Ltd."));
                ini.setValue(zuvo::companyKeys().at(1), QStringLiteral("14 Foundry Lane, Unit 3"));
                ini.setValue(zuvo::companyKeys().at(3), QStringLiteral("Millbrook"));
                ini.setValue(zuvo::companyKeys().at(8), QStringLiteral("https://northwind.example.com"));
                ini.setValue(zuvo::supportKeys().at(0), QStringLiteral("Ada Reyes"));
                ini.setValue(zuvo::supportKeys().at(3), QStringLiteral("support@northwind.example.com"));
            }
            QFile f(file); // a line written by hand, without quotes
            QVERIFY(f.open(QIODevice::Append));
            // A second [Company] header carries the unquoted value.
            f.write("\n[Company]\nAddress2=Riverside Estate, Gate B\n");
        }
        auto component = host();
        component->ZuvoPath(folder);
        // ZuvoPath names the folder that holds the company file.
        QCOMPARE(support ? component->gSupport(item) : component->compinfo(item), expected);
    }

    // Order matters: before ZuvoPath compinfo throws; with a folder lacking the company file a
    // valid item reads empty; items outside 1 to 9 for compinfo and 1 to 4 for gSupport throw.
    void companyTextsOutOfRange() {
        auto component = host();
        QVERIFY_THROWS_EXCEPTION(vk::Failure, component->compinfo(1)); // no ZuvoPath yet
        component->ZuvoPath(m_dir.path());
        QCOMPARE(component->compinfo(1), QString()); // no company file: nothing known
        QVERIFY_THROWS_EXCEPTION(vk::Failure, component->compinfo(0));
        QVERIFY_THROWS_EXCEPTION(vk::Failure, component->compinfo(10));
        QVERIFY_THROWS_EXCEPTION(vk::Failure, component->gSupport(0));
        QVERIFY_THROWS_EXCEPTION(vk::Failure, component->gSupport(5));
    }

    // Mode 3 shows ISO week numbers and mode 2 no vertical header; calendarRefusesOtherModes shows
    // mode 1 is refused.
    void calendar_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("header");
        QTest::newRow("mode 3: week numbers") << 3 << int(QCalendarWidget::ISOWeekNumbers);
        QTest::newRow("mode 2: month only") << 2 << int(QCalendarWidget::NoVerticalHeader);
    }

    void calendar() {
        QFETCH(int, mode);
        QFETCH(int, header);
        auto component = host();
        // The calendar must open with the date part of this value selected.
        component->setCurDate(QDateTime(QDate(2015, 3, 14), QTime(14, 5, 9)));
        component->setNoClick(1);
        // 0 is returned with the window left open.
        QCOMPARE(component->gLoadCal(mode), 0);
        component.reset(); // the window outlives the component
        const auto windows = topLevels(QStringLiteral("zuvoCalendar"));
        QCOMPARE(windows.size(), 1);
        QVERIFY(!windows.first()->isModal());
        auto* calendar = windows.first()->findChild<QCalendarWidget*>(QStringLiteral("calendar"));
        QVERIFY(calendar);
        QCOMPARE(int(calendar->verticalHeaderFormat()), header);
        QCOMPARE(calendar->selectedDate(), QDate(2015, 3, 14));
    }

    void calendarRefusesOtherModes() {
        // Mode 1 throws and leaves no calendar window behind.
        QVERIFY_THROWS_EXCEPTION(vk::Failure, host()->gLoadCal(1));
        QVERIFY(topLevels(QStringLiteral("zuvoCalendar")).isEmpty());
    }

    // The URL reaches the handler unchanged and exactly once, and a blank URL throws; removing the
    // handler afterwards restores the default https handling.
    void browser() {
        // Routes https URLs to urlOpened instead of a real browser.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "urlOpened");
        m_opened.clear();
        host()->gBrowser(QStringLiteral("https://northwind.example.com/vorakeep"), 1, 0);
        QCOMPARE(m_opened, QList<QUrl>{QUrl(QStringLiteral("https://northwind.example.com/vorakeep"))});
        QVERIFY_THROWS_EXCEPTION(vk::Failure, host()->gBrowser(QStringLiteral("  "), 1, 0));
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    }
};

QTEST_MAIN(TestZuvoComponent)
#include "tst_zuvocomponent.moc"
