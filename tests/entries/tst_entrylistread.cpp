#include "SiteFixture.h"
#include "categories/Categories.h"
#include "entries/EntryRecord.h"
#include "entries/EntryStore.h"
#include "platform/Failure.h"
#include "store/Engine.h"
#include "store/Schema.h"

#include <QTest>
#include <atomic>

// The entry list read from a table of many batches: the rows are decoded on two threads while one reads.

using namespace vk;

namespace {

// The site, and the selected entry the list and the details fill (the main window's, in the add-in).
struct EntrySite : test::SiteFixture {
    entries::SelectedEntry selected;
};

const QStringList Categories = {QStringLiteral("HOME"), QStringLiteral("WEB SITE"), QStringLiteral("home ")};

// Writes rows in one transaction, as InsertEntry encodes them, each saved by its owner: every seventh
// is another account's private entry; the categories take turns. Returns the descriptions the signed-in
// account sees in each category, in the list's order.
QMap<QString, QStringList> writeMany(EntrySite& f, int count) {
    QMap<QString, QStringList> seen;
    auto host = test::makeFakeHost(f.host);
    store::Database db(f.engine, f.file(store::DataDbFile));
    db.execute(QStringLiteral("BEGIN"));
    // Written in falling order, so the table's order is not the list's.
    for (int i = count - 1; i >= 0; --i) {
        entries::EntryValues v;
        v.description = QStringLiteral("Entry %1").arg(i, 5, 10, QLatin1Char('0'));
        v.category = Categories[i % Categories.size()];
        v.isPrivate = i % 7 == 0;
        const QString owner = v.isPrivate ? QStringLiteral("ADMIN") : QStringLiteral("jsmith");
        db.execute(
            entries::insertStatement(entries::encodeEntry(*host, v, owner, QStringLiteral("1/2/2026"))));
        if (!v.isPrivate) {
            seen[v.category.trimmed().toUpper()].prepend(v.description.toUpper());
            seen[categories::AllCategories].prepend(v.description.toUpper());
        }
    }
    db.execute(QStringLiteral("COMMIT"));
    db.close();
    return seen;
}

QStringList descriptions(const entries::EntryListing& listing) {
    QStringList out;
    for (const auto& e : listing.entries)
        out.append(e.description);
    return out;
}

} // namespace

class TestEntryListRead : public QObject {
    Q_OBJECT

private slots:
    void manyBatches_data() {
        QTest::addColumn<QString>("filter");
        QTest::newRow("every category") << categories::AllCategories;
        QTest::newRow("one category, stored in two spellings") << QStringLiteral("HOME");
        QTest::newRow("another category") << QStringLiteral("WEB SITE");
    }
    void manyBatches() {
        QFETCH(QString, filter);
        EntrySite f;
        const QMap<QString, QStringList> seen = writeMany(f, 3000);
        entries::EntryListing listing;
        QVERIFY(entries::FillEntryList(f.state->store, filter, listing, f.selected));
        QCOMPARE(descriptions(listing), seen.value(filter));
        QCOMPARE(listing.unreadable, 0);
        // Each item carries its own row's key: the rows were written from the last entry to the first.
        for (const auto& e : listing.entries)
            QCOMPARE(e.key, 3000 - e.description.mid(6).toLongLong());
    }

    // A row that cannot be read is left out and counted, wherever it lies; the others are all listed.
    void unreadableRowsAmongMany() {
        EntrySite f;
        const QMap<QString, QStringList> seen = writeMany(f, 3000);
        {
            store::Database db(f.engine, f.file(store::DataDbFile));
            // The last row is another account's private entry: its description is never read.
            db.execute(QStringLiteral("Update PDF set PDF1 = 'garbled' where pNum in (1, 1500, 2999, 3000)"));
            db.close();
        }
        entries::EntryListing listing;
        QVERIFY(entries::FillEntryList(f.state->store, categories::AllCategories, listing, f.selected));
        QCOMPARE(listing.unreadable, 3);
        QCOMPARE(listing.entries.size(), seen.value(categories::AllCategories).size() - 3);
    }

    // The component failing on a decoding thread fails the whole list, reported once, on the caller's
    // thread: no half-read list.
    void componentFailureOnADecoder() {
        EntrySite f;
        writeMany(f, 3000);
        std::atomic<int> calls = 0;
        f.host->failOn = [&](const QString& call) {
            if (call == QStringLiteral("dcode") && ++calls == 4000)
                throw Failure(QStringLiteral("zuvolib"), 1001, QStringLiteral("No key"));
        };
        entries::EntryListing listing;
        QVERIFY(!entries::FillEntryList(f.state->store, categories::AllCategories, listing, f.selected));
        QVERIFY(listing.entries.isEmpty());
        QCOMPARE(f.ports.messageBox.shown.size(), 1);
        QCOMPARE(f.ports.messageBox.shown[0].title, QStringLiteral("VK213 : Retrieval Error"));
    }
};

QTEST_GUILESS_MAIN(TestEntryListRead)
#include "tst_entrylistread.moc"
