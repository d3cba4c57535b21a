/*
 * Checks how entries are copied out: the clipboard text built from captioned fields, the caption
 * and character-count helpers, the zoom form's layout, and reading an entry's stored values back
 * from a site fixture's store. The store-backed tests first save an entry through save(), which
 * inserts it as a chosen owner, then read it with ReadEntryValues. They check that a found entry
 * comes back in its stored form, that hidden or missing entries give nothing, and that only a
 * failing read shows a message box.
 */
#include "SiteFixture.h"
#include "entries/EntryClip.h"
#include "entries/EntryStore.h"
#include "store/Engine.h"
#include "store/Schema.h"

#include <QTest>

using namespace vk;

namespace {

// Saves one entry as owner by putting that name into the console user for the insert and the
// earlier name back afterwards, so later reads run as the fixture's own account. The category is
// given padded and lower case. A failed insert stops the whole test run.
qint64 save(test::SiteFixture& f, const QString& description, const std::array<QString, 4>& fields,
            const QString& notes, bool isPrivate = false, const QString& owner = QStringLiteral("jsmith")) {
    const QString signedIn = f.state->console.user.item[2];
    f.state->console.user.item[2] = owner;
    entries::EntryValues v;
    v.description = description;
    v.fields = fields;
    v.notes = notes;
    v.category = QStringLiteral(" home office ");
    v.isPrivate = isPrivate;
    {
        // The category the entries go into exists, as the editor's choice requires.
        store::Database db(f.engine, f.file(store::DataDbFile));
        // The row is added only when absent, so several saves in one fixture leave a single HOME
        // OFFICE category.
        db.execute(QStringLiteral("Insert into Cats (CatName) select 'HOME OFFICE' where not exists (select "
                                  "1 from Cats where CatName = 'HOME OFFICE')"));
        db.close();
    }
    qint64 key = -1;
    const bool ok = entries::InsertEntry(f.state->store, v, &key) == entries::SaveResult::Saved;
    f.state->console.user.item[2] = signedIn;
    if (!ok)
        qFatal("could not save %s", qPrintable(description));
    return key;
}

} // namespace

class TestEntryClip : public QObject {
    Q_OBJECT

private slots:
    void clipboardText_data() {
        QTest::addColumn<QStringList>("captions");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<bool>("titles");
        QTest::addColumn<QString>("expected");
        const QStringList bankCaptions{QStringLiteral("Account Name"), QStringLiteral("User")};
        const QStringList bankValues{QStringLiteral("BANK LOGIN"), QStringLiteral("jsmith")};
        // With titles each line is the upper-cased caption, a colon and a space, then the value;
        // every line ends in CR LF, the last one included.
        QTest::newRow("with titles") << bankCaptions << bankValues << true
                                     << "ACCOUNT NAME: BANK LOGIN\r\nUSER: jsmith\r\n";
        QTest::newRow("without titles") << bankCaptions << bankValues << false << "BANK LOGIN\r\njsmith\r\n";
        QTest::newRow("nothing checked") << QStringList() << QStringList() << true << "";
        QTest::newRow("notes keep their line breaks")
            << QStringList{QStringLiteral("Notes")} << QStringList{QStringLiteral("one\r\ntwo")} << false
            << "one\r\ntwo\r\n";
        // The caption ' pin ' becomes 'PIN' while the value ' 12 ' is kept whole, which gives two
        // blanks after the colon.
        QTest::newRow("caption trimmed, value kept with its blanks")
            << QStringList{QStringLiteral(" pin ")} << QStringList{QStringLiteral(" 12 ")} << true
            << "PIN:  12 \r\n";
        // An empty value still yields its own CR LF, so the lines keep their positions.
        QTest::newRow("empty value still gives its line")
            << QStringList{QStringLiteral("A"), QStringLiteral("B")}
            << QStringList{QString(), QStringLiteral("x")} << false << "\r\nx\r\n";
    }
    void clipboardText() {
        QFETCH(QStringList, captions);
        QFETCH(QStringList, values);
        QFETCH(bool, titles);
        QFETCH(QString, expected);
        QList<entries::ClipField> fields;
        for (int i = 0; i < captions.size(); ++i)
            fields.append({captions[i], values[i]});
        QCOMPARE(entries::clipboardText(fields, titles), expected);
    }

    void captionsAndCount() {
        // A trailing colon is dropped from a caption; an empty caption stays empty.
        QCOMPARE(entries::clipCaption(QStringLiteral("User:")), QStringLiteral("User"));
        QCOMPARE(entries::clipCaption(QString()), QString());
        QCOMPARE(entries::zoomCountText(QString()), QStringLiteral("0 characters."));
        QCOMPARE(entries::zoomCountText(QStringLiteral("hello world!")), QStringLiteral("12 characters."));
        QCOMPARE(entries::zoomCountText(QString(1234, QLatin1Char('x'))), QStringLiteral("1234 characters."));
    }

    void dataZoomLayout() {
        // Expected placements for a 7200 by 5400 form; copy sits 660 to the left of close on the
        // same row.
        const entries::DataZoomLayout l = entries::dataZoomLayout(7200, 5400);
        QCOMPARE(l.stripWidth, 7400);
        QCOMPARE(l.textWidth, 6860);
        QCOMPARE(l.textHeight, 4040);
        QCOMPARE(l.close, QPoint(6410, 4300));
        QCOMPARE(l.copy, QPoint(5750, 4300));
        QCOMPARE(l.lengthTop, 4250);
    }

    // The copy reads the stored values: blanks and apostrophes as typed, not the trimmed display.
    void readEntryValuesKeepsTheStoredForm() {
        test::SiteFixture f;
        const qint64 key =
            save(f, QStringLiteral("  Owner's pin "),
                 {QStringLiteral("  pass word  "), QStringLiteral("it's"), QString(), QStringLiteral("x ")},
                 QStringLiteral(" line one\r\nline two \r\n"));
        // Index 4 holds the notes, after the four fields.
        const std::optional<entries::CopyValues> v = entries::ReadEntryValues(f.state->store, key);
        QVERIFY(v);
        // Only the description comes back upper-cased and trimmed; field values and notes return
        // exactly as saved, and the padded lower-case category reads back as HOME OFFICE.
        QCOMPARE(v->description, QStringLiteral("OWNER'S PIN"));
        QCOMPARE(v->values[0], QStringLiteral("  pass word  "));
        QCOMPARE(v->values[1], QStringLiteral("it's"));
        QCOMPARE(v->values[2], QString());
        QCOMPARE(v->values[3], QStringLiteral("x "));
        QCOMPARE(v->values[4], QStringLiteral(" line one\r\nline two \r\n"));
        QCOMPARE(v->category, QStringLiteral("HOME OFFICE"));
        // A successful read shows no message box.
        QVERIFY(f.ports.messageBox.shown.isEmpty());
    }

    void readEntryValuesFindsNothing_data() {
        QTest::addColumn<QString>("what");
        QTest::newRow("another account's private entry") << "private";
        QTest::newRow("a key no row has") << "missing";
    }
    void readEntryValuesFindsNothing() {
        QFETCH(QString, what);
        test::SiteFixture f;
        // The entry is private to ADMIN, so a read as the fixture's account finds nothing; the
        // missing case adds 100 to the key so it matches no row.
        qint64 key = save(f, QStringLiteral("Theirs"), {QStringLiteral("secret")}, QString(), true,
                          QStringLiteral("ADMIN"));
        if (what == QStringLiteral("missing"))
            key += 100;
        // Either case yields an empty result with no message box, unlike the failing store below.
        QVERIFY(!entries::ReadEntryValues(f.state->store, key));
        QVERIFY(f.ports.messageBox.shown.isEmpty());
    }

    void readEntryValuesFailureIsReported() {
        test::SiteFixture f;
        const qint64 key = save(f, QStringLiteral("Mine"), {QStringLiteral("secret")}, QString());
        // With one attempt allowed, the injected query failure is not retried, so ReadEntryValues
        // gives up and reports it once.
        f.state->store.retryLimit = 1;
        f.failNth(1, {QStringLiteral("query")});
        QVERIFY(!entries::ReadEntryValues(f.state->store, key));
        f.failNth(0);
        QCOMPARE(f.ports.messageBox.shown.size(), 1);
        QCOMPARE(f.ports.messageBox.shown[0].title, QStringLiteral("VK214 : Retrieval Error"));
    }
};

// Runs the tests under a core application, so no display is needed.
QTEST_GUILESS_MAIN(TestEntryClip)
#include "tst_entryclip.moc"
