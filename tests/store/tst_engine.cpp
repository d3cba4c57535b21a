/*
 * Exercises the store engine against encrypted SQLite files. initTestCase creates the delivered
 * databases once in a temporary folder, and most slots open them through one shared Engine, run
 * Jet-style SQL through Database and read rows through Recordset. Slots that add rows remove them
 * before returning, because later slots read the same files and some compare whole tables. Other
 * slots cover file permissions, compaction, key caching and wiping, locked key memory and the
 * lock-wait budget. They build their own Engine or folder where shared state would change the
 * result. Failures arrive as thrown Failure objects whose text, number and description are
 * checked.
 */
#include "TestPorts.h"
#include "store/Engine.h"
#include "store/FileModes.h"
#include "store/Schema.h"
#include "store/WipeKeysOnEnd.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <cstring>
#include <sqlcipher/sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace vk;
using namespace vk::store;

namespace {

// VmLck of this process, in kilobytes.
qint64 lockedKilobytes() {
    // Reads a line such as "VmLck:      64 kB", drops the six-character label and the spaces, and
    // parses the first word, giving 64; -1 when the file cannot be opened or the line is absent.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmLck:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

} // namespace

class EngineTest : public QObject {
    Q_OBJECT

private:
    // One folder and one Engine serve every slot, so keys the engine derives stay cached between
    // slots, and the delivered files keep whatever a slot leaves in them unless it deletes it.
    QTemporaryDir m_dir;
    Engine m_engine;
    QString path(const QString& name) const { return m_dir.filePath(name); }

private slots:
    // Builds the three delivered files once, before the first slot; every slot that opens
    // PathsDbFile, DataDbFile or SecurityDbFile through path() depends on it.
    void initTestCase() { createDeliveredDatabases(m_engine, m_dir.path()); }

    void filesAreEncrypted_data() {
        QTest::addColumn<QString>("file");
        QTest::newRow("paths") << PathsDbFile;
        QTest::newRow("data") << DataDbFile;
        QTest::newRow("security") << SecurityDbFile;
    }
    // Reads the raw bytes: a plain SQLite file starts with the "SQLite format 3" header and would
    // show table and value text such as CatName, so their absence shows the pages are encrypted on
    // disk.
    void filesAreEncrypted() {
        QFETCH(QString, file);
        QFile f(path(file));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        QVERIFY(!bytes.startsWith("SQLite format 3"));
        QVERIFY(!bytes.contains("CatName"));
        QVERIFY(!bytes.contains("$APP"));
    }

    // Opening with a wrong password does not throw; the failure comes from the first statement,
    // with SQLite's own message for a key that does not decrypt the file.
    void wrongPasswordFailsAtFirstStatement() {
        Database db(m_engine, path(DataDbFile), QStringLiteral("MS Access;PWD=wrong"));
        try {
            Recordset rs = db.openRecordset(QStringLiteral("Select * from Cats"));
            QFAIL("a file without the password must not open");
        } catch (const Failure& f) {
            QVERIFY2(f.description().contains(QStringLiteral("file is encrypted or is not a database")),
                     qPrintable(f.text()));
        }
    }

    void noPasswordFails() {
        // A connect string without PWD gives no key, so the encrypted file cannot be read either.
        Database db(m_engine, path(DataDbFile), QStringLiteral("MS Access"));
        QVERIFY_THROWS_EXCEPTION(Failure, db.execute(QStringLiteral("Select * from Cats")));
    }

    // A statement whose first row fails (here at run time, not when it is compiled) is finalized: left
    // open it would keep the connection, its memory and the file open after the database is closed.
    void failedFirstRowLeavesNoStatement() {
        // abs() of the smallest 64-bit integer overflows only when the row is stepped, so the
        // statement compiles and then fails; sqlite3_next_stmt with nullptr returns the
        // connection's first unfinalized statement, and nullptr means none is left.
        Database db(m_engine, path(DataDbFile));
        QVERIFY_THROWS_EXCEPTION(Failure,
                                 db.openRecordset(QStringLiteral("Select abs(-9223372036854775808)")));
        QCOMPARE(sqlite3_next_stmt(db.handle(), nullptr), nullptr);
    }

    void missingFileFailsAndIsNotCreated() {
        // Opening must not create: the second check shows no empty database was left under a
        // mistyped path.
        QVERIFY_THROWS_EXCEPTION(Failure, Database(m_engine, path(QStringLiteral("nothing.mdb"))));
        QVERIFY(!QFile::exists(path(QStringLiteral("nothing.mdb"))));
    }

    void lastErrorLayout() {
        try {
            Database db(m_engine, path(DataDbFile));
            db.execute(QStringLiteral("Select * from NoSuchTable"));
            QFAIL("expected a failure");
        } catch (const Failure& f) {
            // Failure::text() is the other three parts joined as "source: number: description",
            // and the description keeps the engine's message naming the table.
            QCOMPARE(f.text(), f.source() + QStringLiteral(": ") + QString::number(f.number()) +
                                   QStringLiteral(": ") + f.description());
            QVERIFY(f.description().contains(QStringLiteral("NoSuchTable")));
        }
    }

    void fieldsByNameAndPositionWithNulls() {
        Database db(m_engine, path(DataDbFile));
        // Only eID and AttachName are set, so AttachPath stays null; field() by name ignores case,
        // as ATTACHNAME shows, and field(0) is eID, the first column of Select *.
        db.execute(QStringLiteral("Insert into eAttach (eID, AttachName) values ('7', 'Scan')"));
        Recordset rs = db.openRecordset(QStringLiteral("Select * from eAttach where eID = '7'"));
        QVERIFY(!rs.eof());
        QCOMPARE(rs.field(QStringLiteral("ATTACHNAME")).toString(), QStringLiteral("Scan"));
        QCOMPARE(rs.field(0).toString(), QStringLiteral("7"));
        QVERIFY(rs.field(QStringLiteral("AttachPath")).isNull());
        QVERIFY(!rs.field(QStringLiteral("AttachName")).isNull());
        // An unknown column name throws rather than giving a null value.
        QVERIFY_THROWS_EXCEPTION(Failure, rs.field(QStringLiteral("NoColumn")));
        rs.moveNext();
        QVERIFY(rs.eof());
        // Reading any field once eof() is true also throws.
        QVERIFY_THROWS_EXCEPTION(Failure, rs.field(0));
        rs.close();
        // Delete * is the Jet form; execute translates it, as jetDeleteForm checks, before the
        // engine sees it.
        db.execute(QStringLiteral("Delete * from eAttach where eID = '7'"));
        Recordset after = db.openRecordset(QStringLiteral("Select * from eAttach where eID = '7'"));
        QVERIFY(after.eof());
    }

    // The bytes a full read takes, without a Value: the same text as field(), empty for a null.
    void textAsTheEngineHoldsIt() {
        // Opened with ConnectString and Use::OneThread, the constructor's other form; the checks
        // only compare text() with field().
        Database db(m_engine, path(DataDbFile), ConnectString, Database::Use::OneThread);
        db.execute(QStringLiteral("Insert into eAttach (eID, AttachName) values ('8', 'Caf\u00e9')"));
        Recordset rs = db.openRecordset(
            QStringLiteral("Select eID, AttachName, AttachPath, 42 from eAttach where eID = '8'"));
        QVERIFY(!rs.eof());
        // text() gives the column's UTF-8 bytes as a view: column 0 is "8", column 1 decodes to
        // the same string as field(1) including the accented letter, the null AttachPath is empty,
        // and the literal 42 reads as the text "42".
        QCOMPARE(rs.text(0), QByteArrayView("8"));
        QCOMPARE(QString::fromUtf8(rs.text(1)), rs.field(1).toString());
        QVERIFY(rs.text(2).isEmpty());
        QCOMPARE(rs.text(3).toLongLong(), 42);
        // Column 4 is past the four selected columns, and column 0 after moveNext is past the last
        // row; both throw.
        QVERIFY_THROWS_EXCEPTION(Failure, rs.text(4));
        rs.moveNext();
        QVERIFY_THROWS_EXCEPTION(Failure, rs.text(0));
        rs.close();
        db.execute(QStringLiteral("Delete * from eAttach where eID = '8'"));
    }

    // A rule the engine cannot apply, given as a function of the connection: the rows it holds for are
    // the ones written, and a failure it throws fails the statement as itself, writing nothing.
    void testFunctionChoosesRowsAndFailsAsItself() {
        Database db(m_engine, path(DataDbFile));
        // Five rows share eID '9': four named ones and one with a null name, so the function is
        // called with five inputs.
        for (const char* name : {"keep", "move-1", "move-2", "bad"})
            db.execute(QStringLiteral("Insert into eAttach (eID, AttachName) values ('9', '%1')")
                           .arg(QLatin1String(name)));
        db.execute(QStringLiteral("Insert into eAttach (eID) values ('9')"));
        QStringList seen;
        // The function records each text it is given and passes rows whose name starts with
        // "move"; it throws only for "bad", and only once "fail" is in seen, so the first update
        // runs without a failure.
        db.defineTest(QStringLiteral("vk_test_move"), [&](QByteArrayView text) {
            seen.append(QString::fromUtf8(text));
            if (text == "bad" && seen.contains(QStringLiteral("fail")))
                throw Failure(QStringLiteral("Tester"), 1234, QStringLiteral("cannot read bad"));
            return text.startsWith("move");
        });
        db.execute(QStringLiteral("Update eAttach set AttachPath = 'moved' where eID = '9' and "
                                  "vk_test_move(AttachName)"));
        // Worked through: keep, bad and the null name are rejected, move-1 and move-2 pass, so two
        // rows change and seen holds five entries.
        QCOMPARE(db.changes(), 2);
        QCOMPARE(seen.size(), 5);
        QVERIFY(seen.contains(QString())); // the null name, as empty text
        Recordset moved = db.openRecordset(
            QStringLiteral("Select count(*) from eAttach where eID = '9' and AttachPath = 'moved'"));
        QCOMPARE(moved.field(0).toInteger(), 2);
        moved.close();

        // Putting "fail" in seen arms the throw for the second update, which runs inside BEGIN so
        // ROLLBACK undoes anything written before the throw.
        seen = {QStringLiteral("fail")};
        db.execute(QStringLiteral("BEGIN"));
        try {
            db.execute(QStringLiteral("Update eAttach set AttachPath = 'again' where eID = '9' and "
                                      "vk_test_move(AttachName)"));
            QFAIL("the test's failure must fail the statement");
        } catch (const Failure& f) {
            // The Failure thrown inside the function reaches the caller with its own number and
            // description, not as a generic engine error.
            QCOMPARE(f.number(), 1234);
            QCOMPARE(f.description(), QStringLiteral("cannot read bad"));
        }
        db.execute(QStringLiteral("ROLLBACK"));
        // The failure was taken: the next statement's own failure is the engine's.
        QVERIFY_THROWS_EXCEPTION(Failure, db.execute(QStringLiteral("Select * from NoTable")));
        // Running the missing-table statement again checks the message: it must be the engine's
        // "no such table", showing the function's failure was taken and does not carry over to the
        // next statement.
        try {
            db.execute(QStringLiteral("Select * from NoTable"));
        } catch (const Failure& f) {
            QVERIFY2(f.description().contains(QStringLiteral("no such table")), qPrintable(f.text()));
        }
        Recordset again = db.openRecordset(
            QStringLiteral("Select count(*) from eAttach where eID = '9' and AttachPath = 'again'"));
        // No row carries 'again', so nothing the failing update did remains.
        QCOMPARE(again.field(0).toInteger(), 0);
        again.close();
        db.execute(QStringLiteral("Delete * from eAttach where eID = '9'"));
    }

    void textComparesAndSortsWithoutCase() {
        Database db(m_engine, path(DataDbFile));
        // Two mixed-case names join the delivered categories; a byte-order sort would put Zebra
        // before apple and before the lowercase-free names, so the expected order below shows
        // sorting ignores case.
        db.execute(QStringLiteral("Insert into Cats (catName) values ('apple')"));
        db.execute(QStringLiteral("Insert into Cats (catName) values ('Zebra')"));
        // The lowercase 'web site' finds the delivered WEB SITE row, an equality test that ignores
        // case.
        Recordset byName = db.openRecordset(QStringLiteral("Select * from CatDef where vkCat = 'web site'"));
        QVERIFY(!byName.eof());
        QCOMPARE(byName.field(QStringLiteral("vkImg")).toInteger(), 3);
        byName.close();
        QStringList order;
        for (Recordset rs = db.openRecordset(QStringLiteral("SELECT * from Cats order by CatName asc"));
             !rs.eof(); rs.moveNext())
            order << rs.field(0).toString();
        QCOMPARE(order, (QStringList{QStringLiteral("apple"), QStringLiteral("CREDIT CARD"),
                                     QStringLiteral("EQUIPMENT"), QStringLiteral("HOME"),
                                     QStringLiteral("WEB SITE"), QStringLiteral("Zebra")}));
        // The deletes name the rows in another case, so they remove them only because equality
        // ignores case; otherwise Cats would keep them for later slots.
        db.execute(QStringLiteral("Delete * from Cats where CatName = 'APPLE'"));
        db.execute(QStringLiteral("Delete * from Cats where CatName = 'zebra'"));
    }

    void bracketedNamesAndAutoNumbers() {
        Database db(m_engine, path(SecurityDbFile));
        // Square brackets quote the column names in the Jet manner; the select uses them bare.
        db.execute(QStringLiteral("Insert into vkKeys ([Key], [KeyValue]) values ('Probe','x')"));
        Recordset rs = db.openRecordset(QStringLiteral("Select KeyValue from vkKeys where Key = 'Probe'"));
        QCOMPARE(rs.field(QStringLiteral("KeyValue")).toString(), QStringLiteral("x"));
        rs.close();
        db.execute(QStringLiteral("Delete * from vkKeys where Key = 'Probe'"));

        Database data(m_engine, path(DataDbFile));
        data.execute(QStringLiteral("Insert into PDF (PDF1) values ('a')"));
        // lastInsertId gives the pNum just assigned; deleting that row at once makes it the
        // highest number ever used, so a reused number would show on the next insert.
        const qint64 first = data.lastInsertId();
        data.execute(QStringLiteral("Delete * from PDF where pNum = %1").arg(first));
        data.execute(QStringLiteral("Insert into PDF (PDF1) values ('b')"));
        // A deleted key is never handed out again: attachments refer to entries by it.
        QVERIFY(data.lastInsertId() > first);
        // Removes the 'b' row too, leaving PDF empty again.
        data.execute(QStringLiteral("Delete * from PDF"));
    }

    void quotedDoublesApostrophes_data() {
        QTest::addColumn<QString>("value");
        QTest::newRow("plain") << QStringLiteral("/srv/data");
        QTest::newRow("apostrophe") << QStringLiteral("/home/o'brien/site");
        QTest::newRow("injection") << QStringLiteral("x'); Delete * from vkKeys; --");
    }
    void quotedDoublesApostrophes() {
        QFETCH(QString, value);
        Database db(m_engine, path(SecurityDbFile));
        // quoted() wraps the value in apostrophes and doubles any inside it, so o'brien and the
        // injection text are stored as literal text.
        db.execute(QStringLiteral("Insert into vkKeys ([Key], [KeyValue]) values ('Quoted', %1)")
                       .arg(quoted(value)));
        Recordset rs = db.openRecordset(QStringLiteral("Select KeyValue from vkKeys where Key = 'Quoted'"));
        QCOMPARE(rs.field(0).toString(), value);
        rs.close();
        db.execute(QStringLiteral("Delete * from vkKeys where Key = 'Quoted'"));
        // The delivered SysClose key must still be there: had the injection text run as SQL, its
        // Delete would have emptied vkKeys.
        Recordset all = db.openRecordset(QStringLiteral("Select * from vkKeys where Key = 'SysClose'"));
        QVERIFY(!all.eof());
    }

    void createTableWithTextFields() {
        Database db(m_engine, path(DataDbFile));
        QVERIFY(!db.hasTable(QStringLiteral("Probe")));
        // Each field is a name, a size and a flag; as the inserts show, column A (flag true)
        // accepts empty text while B (flag false) refuses it.
        db.createTable(QStringLiteral("Probe"),
                       {{QStringLiteral("A"), 255, true}, {QStringLiteral("B"), 255, false}});
        // hasTable matches the name without regard to case.
        QVERIFY(db.hasTable(QStringLiteral("probe")));
        db.execute(QStringLiteral("Insert into Probe (A, B) values ('', 'x')"));
        QVERIFY_THROWS_EXCEPTION(Failure,
                                 db.execute(QStringLiteral("Insert into Probe (A, B) values ('x', '')")));
        // Creating a table that already exists throws instead of replacing it.
        QVERIFY_THROWS_EXCEPTION(Failure,
                                 db.createTable(QStringLiteral("Probe"), {{QStringLiteral("A"), 255, true}}));
        db.execute(QStringLiteral("DROP TABLE Probe"));
    }

    void jetDeleteForm_data() {
        QTest::addColumn<QString>("jet");
        QTest::addColumn<QString>("translated");
        QTest::newRow("delete star") << "Delete * from PDF where pNum = 3"
                                     << "Delete from PDF where pNum = 3";
        QTest::newRow("upper") << "DELETE * FROM Cats"
                               << "DELETE FROM Cats";
        QTest::newRow("select star untouched") << "Select * from PDF"
                                               << "Select * from PDF";
        QTest::newRow("value untouched") << "Update PDF set PDF1 = 'delete * from x'"
                                         << "Update PDF set PDF1 = 'delete * from x'";
    }
    void jetDeleteForm() {
        QFETCH(QString, jet);
        QFETCH(QString, translated);
        // translateSql rewrites only the Jet "Delete *" form, in any case; a Select * and the same
        // words inside a quoted value stay as they are.
        QCOMPARE(translateSql(jet), translated);
    }

    void compactKeepsDataAndPassword() {
        const QString file = path(QStringLiteral("c.mdb"));
        {
            // The block ends before compaction, so this connection is closed when compactDatabase
            // rewrites the file.
            Database db = Database::create(m_engine, file);
            db.createTable(QStringLiteral("T"), {{QStringLiteral("V"), 255, true}});
            // Fifty rows of about 900 bytes each, then all but row 7 deleted: the freed pages stay
            // in the file until compaction, which must then shrink it.
            for (int i = 0; i < 50; ++i)
                db.execute(
                    QStringLiteral("Insert into T (V) values ('row %1 %2')").arg(i).arg(QString(900, 'v')));
            db.execute(QStringLiteral("Delete * from T where V not like 'row 7 %'"));
        }
        const qint64 before = QFileInfo(file).size();
        compactDatabase(m_engine, file, std::chrono::milliseconds(100));
        QVERIFY(QFileInfo(file).size() < before);
        // Afterwards exactly one row, row 7, remains; the file still opens with the default
        // connect string and still refuses a wrong password, both for reading and for another
        // compaction.
        Database out(m_engine, file);
        Recordset rs = out.openRecordset(QStringLiteral("Select * from T"));
        QVERIFY(rs.field(0).toString().startsWith(QStringLiteral("row 7 ")));
        rs.moveNext();
        QVERIFY(rs.eof());
        Database wrong(m_engine, file, QStringLiteral("MS Access;PWD=nope"));
        QVERIFY_THROWS_EXCEPTION(Failure, wrong.execute(QStringLiteral("Select * from T")));
        QVERIFY_THROWS_EXCEPTION(Failure, compactDatabase(m_engine, file, std::chrono::milliseconds(100),
                                                          QStringLiteral(";pwd=nope")));
    }

    // Files the program creates are for their owner, or for the owner and the group of a folder shared
    // with its group; the journals the engine writes beside them take the same permissions, whatever
    // the umask.
    void fileModes_data() {
        // Worked rows: a 0700 or 0755 folder gives owner-only 0600, a group-writable or
        // set-group-ID folder gives 0660, and the umask, even 077, must not change the result.
        QTest::addColumn<int>("folderMode");
        QTest::addColumn<int>("umask");
        QTest::addColumn<int>("fileMode");
        QTest::newRow("private folder") << 0700 << 022 << 0600;
        QTest::newRow("world-readable folder") << 0755 << 0 << 0600;
        QTest::newRow("group-writable folder") << 0770 << 022 << 0660;
        QTest::newRow("set-group-ID folder") << 02750 << 022 << 0660;
        QTest::newRow("set-group-ID folder, strict umask") << 02770 << 077 << 0660;
    }
    void fileModes() {
        QFETCH(int, folderMode);
        QFETCH(int, umask);
        QFETCH(int, fileMode);
        QTemporaryDir dir;
        const QByteArray folder = QFile::encodeName(dir.path());
        // fileModeFor is checked first on its own, from the folder's mode alone, before any file
        // is made.
        QVERIFY(::chmod(folder.constData(), static_cast<mode_t>(folderMode)) == 0);
        QCOMPARE(int(fileModeFor(dir.path())), fileMode);
        // The umask is process-wide, so it is restored on both paths and before the QCOMPAREs,
        // which return early on failure and would otherwise leave it set for later slots.
        const mode_t previous = ::umask(static_cast<mode_t>(umask));
        auto modeOf = [](const QString& file) {
            struct stat st {};
            return ::stat(QFile::encodeName(file).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
        };
        int journalMode = -1;
        try {
            createDeliveredDatabases(m_engine, dir.path());
            Database db(m_engine, joinPath(dir.path(), DataDbFile));
            // The journal exists only while the write transaction is open, so its mode is read
            // between the insert and ROLLBACK; modeOf gives -1 when it is absent.
            db.execute(QStringLiteral("BEGIN"));
            db.execute(QStringLiteral("Insert into Cats (CatName) values ('journalled')"));
            journalMode = modeOf(joinPath(dir.path(), DataDbFile) + QStringLiteral("-journal"));
            db.execute(QStringLiteral("ROLLBACK"));
        } catch (...) {
            ::umask(previous);
            throw;
        }
        ::umask(previous);
        for (const QString& f : {PathsDbFile, DataDbFile, SecurityDbFile})
            QCOMPARE(modeOf(joinPath(dir.path(), f)), fileMode);
        QCOMPARE(journalMode, fileMode);
    }

    void createFailsOnAnExistingFile() {
        const QString file = path(QStringLiteral("exists.mdb"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a database");
        f.close();
        QVERIFY_THROWS_EXCEPTION(Failure, Database::create(m_engine, file));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("not a database"));
    }

    // The key is derived once per password and kept; wiping forgets it, and the next open derives it
    // again. Ending the process through the key-wiping port wipes first.
    void keysAreDerivedOnceAndWiped() {
        // A fresh Engine, so keys cached by other slots cannot hide a derivation; the fault hook
        // reports each step by name, and only "derive" is counted.
        Engine engine;
        int derived = 0;
        engine.setFaultHook([&](const QString& step, const QString&) {
            if (step == QStringLiteral("derive"))
                ++derived;
        });
        auto read = [&](const QString& connect) {
            Database db(engine, path(SecurityDbFile), connect);
            return !db.openRecordset(QStringLiteral("Select * from vkKeys")).eof();
        };
        // ConnectString and the lowercase pwd=tinsel form must lead to one derivation and one
        // cached key; tinsel2 is another password, derived and cached although the open fails.
        QVERIFY(read(ConnectString));
        QVERIFY(read(QStringLiteral("MS Access;pwd=tinsel")));
        QCOMPARE(derived, 1);
        QCOMPARE(engine.cachedKeys(), 1);
        QVERIFY_THROWS_EXCEPTION(Failure, read(QStringLiteral("MS Access;PWD=tinsel2")));
        QCOMPARE(derived, 2);
        QCOMPARE(engine.cachedKeys(), 2);

        // wipeKeys empties the cache, so the next open must derive again, the third count.
        engine.wipeKeys();
        QCOMPARE(engine.cachedKeys(), 0);
        QVERIFY(read(ConnectString));
        QCOMPARE(derived, 3);

        test::RecordingProcess process;
        // WipeKeysOnEnd ends through the recording process, which reports ended(); the engine's
        // cache must be empty afterwards.
        WipeKeysOnEnd end(process);
        end.setEngine(&engine);
        QVERIFY(!end.ended());
        end.end(0);
        QVERIFY(process.ended());
        QVERIFY(end.ended());
        QCOMPARE(engine.cachedKeys(), 0);
    }

    // Key bytes live in locked memory (never swapped), zero-filled, and travel by move only; a sealed
    // buffer still reads.
    void secretBytesAreLockedAndMoved() {
        rlimit limit{};
        QVERIFY(getrlimit(RLIMIT_MEMLOCK, &limit) == 0);
        // 64 KiB shows as 64 kB in VmLck; the memory-lock limit must allow four times that, or the
        // lock could fail and show nothing.
        constexpr std::size_t size = 64 * 1024;
        if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < 4 * size)
            QSKIP("the memory-lock limit is too small to see the lock");
#ifdef __SANITIZE_ADDRESS__
        // AddressSanitizer takes over mlock and does nothing: there is no lock to see.
        constexpr bool locksShow = false;
#else
        constexpr bool locksShow = true;
#endif
        const qint64 before = lockedKilobytes();
        SecretBytes key(size);
        if (locksShow)
            QVERIFY(lockedKilobytes() - before >= qint64{size / 1024});
        // A new buffer is all zeros; it is then filled with 'k' and sealed, and its last byte
        // still reads back after the move.
        QVERIFY(std::all_of(key.data(), key.data() + size, [](char c) { return c == 0; }));
        std::memset(key.data(), 'k', size);
        key.seal();

        // Moving leaves the source with null data and size 0; assigning the empty buffer, whose
        // data is still non-null, into moved gives back the locked 64 KiB, so VmLck falls below
        // one buffer's worth.
        SecretBytes moved(std::move(key));
        QCOMPARE(key.data(), nullptr);
        QCOMPARE(key.size(), std::size_t{0});
        QCOMPARE(moved.size(), size);
        QCOMPARE(moved.data()[size - 1], 'k');
        SecretBytes empty(0);
        QVERIFY(empty.data() != nullptr);
        moved = std::move(empty);
        QCOMPARE(moved.size(), std::size_t{0});
        // The locked pages went back with the buffer.
        if (locksShow)
            QVERIFY(lockedKilobytes() - before < qint64{size / 1024});
    }

    // One operation's lock waits come out of one budget: a statement waits for what is left of it, a
    // nested operation never extends it, and outside any operation a statement waits the default.
    void lockWaitsFollowTheBudget() {
        Engine engine;
        // With no WaitScope alive, lockWaitMs is the engine's default.
        QCOMPARE(engine.lockWaitMs(), int(Engine::DefaultLockWait.count()));
        {
            // A 60-second budget: some milliseconds may pass before the check, so the wait is at
            // most 60000 and still above 50000.
            Engine::WaitScope outer(engine, std::chrono::milliseconds(60000));
            QVERIFY(!outer.expired());
            QVERIFY(engine.lockWaitMs() > 50000 && engine.lockWaitMs() <= 60000);
            {
                // Worked: an inner 120 s scope still gets at most the outer 60 s that are left, a
                // 100 ms scope inside it narrows that to 100, and when both end the outer
                // remainder comes back.
                Engine::WaitScope inner(engine, std::chrono::milliseconds(120000));
                QVERIFY(engine.lockWaitMs() <= 60000);
                Engine::WaitScope shorter(engine, std::chrono::milliseconds(100));
                QVERIFY(engine.lockWaitMs() <= 100);
            }
            QVERIFY(engine.lockWaitMs() > 50000);
            // A zero budget is expired at once and allows a wait of 0 ms.
            Engine::WaitScope spent(engine, std::chrono::milliseconds(0));
            QVERIFY(spent.expired());
            QCOMPARE(engine.lockWaitMs(), 0);
        }
        // Once the last scope ends, the default applies again.
        QCOMPARE(engine.lockWaitMs(), int(Engine::DefaultLockWait.count()));
    }
};

// Runs the slots without a GUI application object.
QTEST_GUILESS_MAIN(EngineTest)
#include "tst_engine.moc"
