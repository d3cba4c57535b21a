#include "store/Engine.h"
#include "store/Schema.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace vk;
using namespace vk::store;

class EngineTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    Engine m_engine;
    QString path(const QString& name) const { return m_dir.filePath(name); }

private slots:
    void initTestCase() { createDeliveredDatabases(m_engine, m_dir.path()); }

    void filesAreEncrypted_data() {
        QTest::addColumn<QString>("file");
        QTest::newRow("paths") << PathsDbFile;
        QTest::newRow("data") << DataDbFile;
        QTest::newRow("security") << SecurityDbFile;
    }
    void filesAreEncrypted() {
        QFETCH(QString, file);
        QFile f(path(file));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        QVERIFY(!bytes.startsWith("SQLite format 3"));
        QVERIFY(!bytes.contains("CatName"));
        QVERIFY(!bytes.contains("$APP"));
    }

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
        Database db(m_engine, path(DataDbFile), QStringLiteral("MS Access"));
        QVERIFY_THROWS_EXCEPTION(Failure, db.execute(QStringLiteral("Select * from Cats")));
    }

    void missingFileFailsAndIsNotCreated() {
        QVERIFY_THROWS_EXCEPTION(Failure, Database(m_engine, path(QStringLiteral("nothing.mdb"))));
        QVERIFY(!QFile::exists(path(QStringLiteral("nothing.mdb"))));
    }

    void lastErrorLayout() {
        try {
            Database db(m_engine, path(DataDbFile));
            db.execute(QStringLiteral("Select * from NoSuchTable"));
            QFAIL("expected a failure");
        } catch (const Failure& f) {
            QCOMPARE(f.text(), f.source() + QStringLiteral(": ") + QString::number(f.number()) +
                                   QStringLiteral(": ") + f.description());
            QVERIFY(f.description().contains(QStringLiteral("NoSuchTable")));
        }
    }

    void fieldsByNameAndPositionWithNulls() {
        Database db(m_engine, path(DataDbFile));
        db.execute(QStringLiteral("Insert into eAttach (eID, AttachName) values ('7', 'Scan')"));
        Recordset rs = db.openRecordset(QStringLiteral("Select * from eAttach where eID = '7'"));
        QVERIFY(!rs.eof());
        QCOMPARE(rs.field(QStringLiteral("ATTACHNAME")).toString(), QStringLiteral("Scan"));
        QCOMPARE(rs.field(0).toString(), QStringLiteral("7"));
        QVERIFY(rs.field(QStringLiteral("AttachPath")).isNull());
        QVERIFY(!rs.field(QStringLiteral("AttachName")).isNull());
        QVERIFY_THROWS_EXCEPTION(Failure, rs.field(QStringLiteral("NoColumn")));
        rs.moveNext();
        QVERIFY(rs.eof());
        QVERIFY_THROWS_EXCEPTION(Failure, rs.field(0));
        rs.close();
        db.execute(QStringLiteral("Delete * from eAttach where eID = '7'"));
        Recordset after = db.openRecordset(QStringLiteral("Select * from eAttach where eID = '7'"));
        QVERIFY(after.eof());
    }

    void textComparesAndSortsWithoutCase() {
        Database db(m_engine, path(DataDbFile));
        db.execute(QStringLiteral("Insert into Cats (catName) values ('apple')"));
        db.execute(QStringLiteral("Insert into Cats (catName) values ('Zebra')"));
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
        db.execute(QStringLiteral("Delete * from Cats where CatName = 'APPLE'"));
        db.execute(QStringLiteral("Delete * from Cats where CatName = 'zebra'"));
    }

    void bracketedNamesAndAutoNumbers() {
        Database db(m_engine, path(SecurityDbFile));
        db.execute(QStringLiteral("Insert into vkKeys ([Key], [KeyValue]) values ('Probe','x')"));
        Recordset rs = db.openRecordset(QStringLiteral("Select KeyValue from vkKeys where Key = 'Probe'"));
        QCOMPARE(rs.field(QStringLiteral("KeyValue")).toString(), QStringLiteral("x"));
        rs.close();
        db.execute(QStringLiteral("Delete * from vkKeys where Key = 'Probe'"));

        Database data(m_engine, path(DataDbFile));
        data.execute(QStringLiteral("Insert into PDF (PDF1) values ('a')"));
        const qint64 first = data.lastInsertId();
        data.execute(QStringLiteral("Delete * from PDF where pNum = %1").arg(first));
        data.execute(QStringLiteral("Insert into PDF (PDF1) values ('b')"));
        // A deleted key is never handed out again: attachments refer to entries by it.
        QVERIFY(data.lastInsertId() > first);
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
        db.execute(QStringLiteral("Insert into vkKeys ([Key], [KeyValue]) values ('Quoted', %1)")
                       .arg(quoted(value)));
        Recordset rs = db.openRecordset(QStringLiteral("Select KeyValue from vkKeys where Key = 'Quoted'"));
        QCOMPARE(rs.field(0).toString(), value);
        rs.close();
        db.execute(QStringLiteral("Delete * from vkKeys where Key = 'Quoted'"));
        Recordset all = db.openRecordset(QStringLiteral("Select * from vkKeys where Key = 'SysClose'"));
        QVERIFY(!all.eof());
    }

    void createTableWithTextFields() {
        Database db(m_engine, path(DataDbFile));
        QVERIFY(!db.hasTable(QStringLiteral("Probe")));
        db.createTable(QStringLiteral("Probe"),
                       {{QStringLiteral("A"), 255, true}, {QStringLiteral("B"), 255, false}});
        QVERIFY(db.hasTable(QStringLiteral("probe")));
        db.execute(QStringLiteral("Insert into Probe (A, B) values ('', 'x')"));
        QVERIFY_THROWS_EXCEPTION(Failure,
                                 db.execute(QStringLiteral("Insert into Probe (A, B) values ('x', '')")));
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
        QCOMPARE(translateSql(jet), translated);
    }

    void compactKeepsDataAndPassword() {
        const QString src = path(QStringLiteral("c.mdb"));
        const QString dst = path(QStringLiteral("cX.mdb"));
        {
            Database db = Database::create(m_engine, src);
            db.createTable(QStringLiteral("T"), {{QStringLiteral("V"), 255, true}});
            for (int i = 0; i < 50; ++i)
                db.execute(QStringLiteral("Insert into T (V) values ('row %1')").arg(i));
            db.execute(QStringLiteral("Delete * from T where V <> 'row 7'"));
        }
        compactDatabase(m_engine, src, dst);
        QVERIFY(QFile::exists(dst));
        QVERIFY_THROWS_EXCEPTION(Failure, compactDatabase(m_engine, src, dst));
        Database out(m_engine, dst);
        Recordset rs = out.openRecordset(QStringLiteral("Select * from T"));
        QCOMPARE(rs.field(0).toString(), QStringLiteral("row 7"));
        rs.moveNext();
        QVERIFY(rs.eof());
        Database wrong(m_engine, dst, QStringLiteral("MS Access;PWD=nope"));
        QVERIFY_THROWS_EXCEPTION(Failure, wrong.execute(QStringLiteral("Select * from T")));
    }
};

QTEST_GUILESS_MAIN(EngineTest)
#include "tst_engine.moc"
