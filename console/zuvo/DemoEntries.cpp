/*
 * Keeps a fixed list of sample entries and writes them into a site's data database, encoded with
 * the site's key. demoEntries builds the list once. writeDemoEntries turns each entry into ten
 * values in column order: six fields, category, private flag, a last-change stamp and owner. Each
 * value has its apostrophes replaced, is encoded by a FieldCodec over the checked site key, then
 * quoted, and the entry goes in as one PDF row. entryStamp formats the stamp. The key is loaded
 * before the data database opens, so a key that fails its check leaves nothing written.
 */
#include "DemoEntries.h"

#include "FieldCodec.h"
#include "SiteKey.h"
#include "store/Engine.h"
#include "store/Retry.h"
#include "store/Schema.h"

namespace zuvo {

namespace {
// The character the add-in stores in place of an apostrophe in an entry's values.
constexpr QChar QuoteSubstitute(0x20AC);

// Fills the aggregate in member order: the six field texts, then category, private flag and owner.
DemoEntry entry(QString category, bool isPrivate, QString owner, QString desc, QString f1, QString f2,
                QString f3, QString f4, QString notes) {
    return {{std::move(desc), std::move(f1), std::move(f2), std::move(f3), std::move(f4), std::move(notes)},
            std::move(category),
            isPrivate,
            std::move(owner)};
}
} // namespace

// These locals are built on every call, but only the first call reads them to initialise the
// static list.
const QList<DemoEntry>& demoEntries() {
    const QString card = QStringLiteral("CREDIT CARD"), equipment = QStringLiteral("EQUIPMENT"),
                  home = QStringLiteral("HOME"), web = QStringLiteral("WEB SITE");
    const QString admin = QStringLiteral("ADMIN"), jsmith = QStringLiteral("jsmith");
    static const QList<DemoEntry> entries = {
        entry(card, false, admin, QStringLiteral("Company Fuel Card"), QStringLiteral("5500 0000 0000 0004"),
              QStringLiteral("09/2027"), QStringLiteral("731"), QStringLiteral("4417"),
              QStringLiteral("Fleet fuel only.\r\nReport a lost card to accounts payable.")),
        entry(card, true, jsmith, QStringLiteral("John's Travel Visa"), QStringLiteral("4111 1111 1111 1111"),
              QStringLiteral("12/2026"), QStringLiteral("123"), QStringLiteral("9021"),
              QStringLiteral("Personal card - do not share.")),
        entry(card, true, admin, QStringLiteral("Purchasing Card"), QStringLiteral("3782 822463 10005"),
              QStringLiteral("03/2028"), QStringLiteral("4521"), QStringLiteral("1180"), QString()),
        entry(equipment, false, jsmith, QStringLiteral("Boiler Room Controller"), QStringLiteral("BLR-3"),
              QStringLiteral("operator"), QStringLiteral("Steam!Valve42"), QStringLiteral("10.20.0.15"),
              QStringLiteral("Web console on port 8080.")),
        entry(equipment, true, jsmith, QStringLiteral("Feed Pump Service Login"), QStringLiteral("PUMP-101"),
              QStringLiteral("service"), QStringLiteral("Impeller#2015"), QStringLiteral("10.20.0.22"),
              QString()),
        entry(equipment, true, admin, QStringLiteral("Compressor Admin Account"), QStringLiteral("CMP-220"),
              QStringLiteral("admin"), QStringLiteral("Kompr3ssor$West"), QStringLiteral("10.20.0.31"),
              QStringLiteral("The vendor's default password was changed.")),
        entry(home, false, admin, QStringLiteral("Office Alarm Panel"), QStringLiteral("Site 4471"),
              QStringLiteral("front-desk"), QStringLiteral("Alarm*7731"), QStringLiteral("555-0142"),
              QString()),
        entry(home, true, jsmith, QStringLiteral("Home Internet"), QStringLiteral("ACCT-99817"),
              QStringLiteral("jsmith.home"), QStringLiteral("Blue-Heron-88"), QStringLiteral("555-0199"),
              QStringLiteral("Router at 192.168.1.1")),
        entry(home, true, admin, QStringLiteral("Cabin Wi-Fi"), QStringLiteral("ACCT-20466"),
              QStringLiteral("cabin"), QStringLiteral("Pine&Lake&2019"), QStringLiteral("555-0177"),
              QString()),
        entry(web, false, jsmith, QStringLiteral("Supplier Portal"),
              QStringLiteral("https://supplier.example.com"), QStringLiteral("maint-dept"),
              QStringLiteral("Portal&Pass11"), QStringLiteral("maint@northwind.example.com"), QString()),
        entry(web, true, jsmith, QStringLiteral("Parts Catalogue"),
              QStringLiteral("https://parts.example.org"), QStringLiteral("jsmith"),
              QStringLiteral("Catalog%Key5"), QStringLiteral("jsmith@northwind.example.com"), QString()),
        entry(web, true, admin, QStringLiteral("Hosting Control Panel"),
              QStringLiteral("https://hosting.example.net"), QStringLiteral("root-admin"),
              QStringLiteral("Host!ng-Adm1n"), QStringLiteral("admin@northwind.example.com"),
              QStringLiteral("Renewal due in March.")),
    };
    return entries;
}

QString entryStamp(const QDateTime& at) {
    const QDate d = at.date();
    const QTime t = at.time();
    // Uses a 12-hour clock: hour 0 gives 12 am, hour 12 gives 12 pm, and hour 13 gives 01 pm.
    const int hour12 = t.hour() % 12 == 0 ? 12 : t.hour() % 12;
    return QString::asprintf("%02d/%02d/%04d %02d:%02d:%02d %s", d.month(), d.day(), d.year(), hour12,
                             t.minute(), t.second(), t.hour() < 12 ? "am" : "pm");
}

void writeDemoEntries(vk::store::Engine& engine, const QString& folder, const QString& dataLocation) {
    // loadSiteKey throws on an unavailable, mismatched or unchecked key, before any database is
    // opened here.
    FieldCodec codec(loadSiteKey(engine, folder));
    // dataLocation may be the folder or a server connection, as the header says.
    vk::store::Database db = vk::store::openDatabase(engine, dataLocation, vk::store::DataDbFile);
    const QDateTime now = QDateTime::currentDateTime();
    int age = 0;
    for (const DemoEntry& e : demoEntries()) {
        QStringList values;
        for (QString field : e.fields) {
            // field is a copy, so the shared sample list keeps its apostrophes.
            field.replace(QLatin1Char('\''), QuoteSubstitute);
            values.append(codec.encode(field));
        }
        // The values are appended in the same order as the column list of the insert below.
        values.append(codec.encode(e.category));
        values.append(codec.encode(e.isPrivate ? QStringLiteral("1") : QStringLiteral("0")));
        // Each entry is seven hours older than the one before: the first is now minus 7 h, the
        // second minus 14 h, and the twelfth minus 84 h.
        values.append(codec.encode(entryStamp(now.addSecs(qint64{-3600} * 7 * ++age))));
        values.append(codec.encode(e.owner));
        QStringList quotedValues;
        for (const QString& v : values)
            quotedValues.append(vk::store::quoted(v));
        // One insert statement per entry, in the order of demoEntries().
        db.execute(
            QStringLiteral(
                "Insert into PDF (PDF1, PDF2, PDF3, PDF4, PDF5, PDF6, sCat, sAvl, dtLU, dtLB) values(") +
            quotedValues.join(QLatin1Char(',')) + QLatin1Char(')'));
    }
    db.close();
}

} // namespace zuvo
