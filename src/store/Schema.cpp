/*
 * Creates the program's delivered databases and fills their first rows. One group makes the paths,
 * data and security files in a folder. Another makes the matching tables in a server site's schema
 * inside one transaction. A third makes the console's system, user and equipment files. The file
 * and server creators seed the same rows from presetCategories and deliveredKeys, so the two kinds
 * of site start alike. Each creator opens or creates its database, runs its table statements,
 * inserts the seed rows and closes the database. A throw midway leaves whatever statements already
 * ran.
 */
#include "store/Schema.h"

#include "store/Engine.h"

namespace vk::store {

const QList<CategoryPreset>& presetCategories() {
    // The order matters for the image numbers: each preset's last value is its position, 0 to 3.
    // createDataDb and createServerSite insert the presets in this order.
    static const QList<CategoryPreset> presets = {
        {QStringLiteral("CREDIT CARD"), QStringLiteral("Card Name"), QStringLiteral("Card Number"),
         QStringLiteral("Expiry Date"), QStringLiteral("Security Code"), QStringLiteral("PIN"),
         QStringLiteral("Notes"), 0},
        {QStringLiteral("EQUIPMENT"), QStringLiteral("Description"), QStringLiteral("Equipment ID"),
         QStringLiteral("Login"), QStringLiteral("Password"), QStringLiteral("Address"),
         QStringLiteral("Notes"), 1},
        {QStringLiteral("HOME"), QStringLiteral("Description"), QStringLiteral("Account"),
         QStringLiteral("User Name"), QStringLiteral("Password"), QStringLiteral("Telephone"),
         QStringLiteral("Notes"), 2},
        {QStringLiteral("WEB SITE"), QStringLiteral("Web Site"), QStringLiteral("Address"),
         QStringLiteral("User Name"), QStringLiteral("Password"), QStringLiteral("E-Mail"),
         QStringLiteral("Notes"), 3},
    };
    return presets;
}

const QList<QPair<QString, QString>>& deliveredKeys() {
    // The fifteen settings rows a new security database or server site starts with. Every value is
    // text; repImage holds a single space rather than an empty string.
    static const QList<QPair<QString, QString>> keys = {
        {QStringLiteral("SysClose"), QStringLiteral("0")},
        {QStringLiteral("NewCat"), QStringLiteral("1")},
        {QStringLiteral("UpdateShow"), QStringLiteral("1")},
        {QStringLiteral("RegAddCopy"), QStringLiteral("1")},
        {QStringLiteral("RegEdit"), QStringLiteral("1")},
        {QStringLiteral("RegDelete"), QStringLiteral("0")},
        {QStringLiteral("ROPrint"), QStringLiteral("0")},
        {QStringLiteral("AdminPrint"), QStringLiteral("0")},
        {QStringLiteral("Links"), QStringLiteral("1")},
        {QStringLiteral("FullScr"), QStringLiteral("0")},
        {QStringLiteral("ViewCat"), QStringLiteral("1")},
        {QStringLiteral("CatTrans"), QStringLiteral("0")},
        {QStringLiteral("DiscMode"), QStringLiteral("0")},
        {QStringLiteral("repHeader"), QStringLiteral("0")},
        {QStringLiteral("repImage"), QStringLiteral(" ")},
    };
    return keys;
}

namespace {
// Each name becomes a text field of length 255. Example: {"eID", "AttachName"} gives two such
// fields, in the given order.
QList<FieldDefinition> textFields(std::initializer_list<const char*> names) {
    QList<FieldDefinition> f;
    for (const char* n : names)
        f.append({QString::fromLatin1(n), 255, true});
    return f;
}
} // namespace

void createPathsDb(Engine& engine, const QString& folder) {
    Database db = Database::create(engine, joinPath(folder, PathsDbFile));
    db.createTable(QStringLiteral("sysPaths"), textFields({"ActivePT", "BackupPT"}));
    // The paths database holds one row; both paths start as the "$APP" placeholder.
    db.execute(QStringLiteral("Insert into sysPaths (ActivePT, BackupPT) values ('$APP', '$APP')"));
    db.close();
}

void createCategorySecretsTable(Database& db) {
    // IF NOT EXISTS lets this also run on an existing data database. Its four UDF columns are
    // integers, while CatDef's UDF columns are text.
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS CatSecret (vkCat TEXT(255) COLLATE NOCASE, vkUDF1 "
                              "INTEGER, vkUDF2 INTEGER, vkUDF3 INTEGER, vkUDF4 INTEGER)"));
}

void createDataDb(Engine& engine, const QString& folder) {
    Database db = Database::create(engine, joinPath(folder, DataDbFile));
    // Encoded values are long; text columns carry no practical limit here.
    db.execute(
        QStringLiteral("CREATE TABLE PDF (pNum INTEGER PRIMARY KEY AUTOINCREMENT, PDF1 TEXT COLLATE NOCASE, "
                       "PDF2 TEXT COLLATE NOCASE, PDF3 TEXT COLLATE NOCASE, PDF4 TEXT COLLATE NOCASE, PDF5 "
                       "TEXT COLLATE NOCASE, "
                       "PDF6 TEXT COLLATE NOCASE, sCat TEXT COLLATE NOCASE, sAvl TEXT COLLATE NOCASE, dtLU "
                       "TEXT COLLATE NOCASE, "
                       "dtLB TEXT COLLATE NOCASE)"));
    // CatName first: the breakdown reads it by position.
    db.createTable(QStringLiteral("Cats"), textFields({"CatName"}));
    // vkImg receives each preset's image number.
    db.execute(QStringLiteral(
        "CREATE TABLE CatDef (vkCat TEXT(255) COLLATE NOCASE, vkDesc TEXT(255) COLLATE NOCASE, "
        "vkUDF1 TEXT(255) COLLATE NOCASE, vkUDF2 TEXT(255) COLLATE NOCASE, vkUDF3 TEXT(255) COLLATE NOCASE, "
        "vkUDF4 TEXT(255) COLLATE NOCASE, vkNotes TEXT(255) COLLATE NOCASE, vkImg INTEGER)"));
    db.createTable(QStringLiteral("eAttach"), textFields({"eID", "AttachName", "AttachPath", "AttachPic"}));
    // CatSecret starts empty: no preset rows are written to it.
    createCategorySecretsTable(db);
    for (const auto& c : presetCategories()) {
        // Each preset adds one Cats row and one CatDef row with the same name.
        db.execute(QStringLiteral("Insert into Cats (catName) values (%1)").arg(quoted(c.name)));
        db.execute(QStringLiteral(
                       "Insert into CatDef (vkCat, vkDesc, vkUDF1, vkUDF2, vkUDF3, vkUDF4, vkNotes, vkImg) "
                       "values (%1, %2, %3, %4, %5, %6, %7, %8)")
                       .arg(quoted(c.name), quoted(c.desc), quoted(c.udf1), quoted(c.udf2), quoted(c.udf3),
                            quoted(c.udf4), quoted(c.notes), QString::number(c.image)));
    }
    db.close();
}

void createSecurityDb(Engine& engine, const QString& folder) {
    Database db = Database::create(engine, joinPath(folder, SecurityDbFile));
    db.createTable(QStringLiteral("vkKeys"), textFields({"Key", "KeyValue"}));
    // Inserts one vkKeys row per delivered key, in deliveredKeys order.
    for (const auto& [key, value] : deliveredKeys())
        db.execute(QStringLiteral("Insert into vkKeys ([Key], [KeyValue]) values (%1, %2)")
                       .arg(quoted(key), quoted(value)));
    db.close();
}

void createDeliveredDatabases(Engine& engine, const QString& folder) {
    // The three files are made in this order; a throw in a later one leaves the earlier files in
    // place.
    createPathsDb(engine, folder);
    createDataDb(engine, folder);
    createSecurityDb(engine, folder);
}

void createServerSite(Engine& engine, const QString& connection) {
    Database db(engine, connection);
    const QString schema = db.serverSchema();
    // An empty schema from the connection means it names no server, and nothing has been created
    // yet.
    if (schema.isEmpty())
        throw Failure(QStringLiteral("Store"), 1,
                      QStringLiteral("'%1' is not a database server").arg(connection));
    QString name = schema;
    // Doubles any embedded double quote so the name can sit inside the quoted identifier of CREATE
    // SCHEMA.
    name.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    // The extension may need rights the site's role lacks; an administrator then creates it once.
    {
        // The extension is created only when pg_extension lacks it. This check runs before the
        // transaction opens.
        Recordset has(db, QStringLiteral("SELECT 1 FROM pg_extension WHERE extname = 'citext'"));
        if (has.eof()) {
            // Closed before the next statement runs on the same connection.
            has.close();
            db.execute(QStringLiteral("CREATE EXTENSION IF NOT EXISTS citext WITH SCHEMA public"));
        }
    }
    // The schema, tables and seed rows are committed together at the end. A throw before commit()
    // leaves none of them.
    Transaction transaction(db);
    db.execute(QStringLiteral("CREATE SCHEMA IF NOT EXISTS \"%1\"").arg(name));
    // Example: text("Key") gives "Key citext CHECK (char_length(Key) <= 255)", a case-insensitive
    // column with the same 255 limit as the file's text fields.
    const auto text = [](const char* column) {
        return QStringLiteral("%1 citext CHECK (char_length(%1) <= 255)").arg(QString::fromLatin1(column));
    };
    // Added to Cats, CatDef, eAttach and vkKeys. PDF has its own pNum key instead.
    const QString rowid = QStringLiteral("rowid bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY");
    db.execute(QStringLiteral("CREATE TABLE PDF (pNum integer GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, "
                              "PDF1 citext, PDF2 citext, PDF3 citext, PDF4 citext, PDF5 citext, PDF6 citext, "
                              "sCat citext, sAvl citext, dtLU citext, dtLB citext)"));
    // CatName first: the breakdown reads it by position.
    db.execute(QStringLiteral("CREATE TABLE Cats (%1, %2)").arg(text("CatName"), rowid));
    db.execute(QStringLiteral("CREATE TABLE CatDef (%1, %2, %3, %4, %5, %6, %7, vkImg integer, %8)")
                   .arg(text("vkCat"), text("vkDesc"), text("vkUDF1"), text("vkUDF2"), text("vkUDF3"),
                        text("vkUDF4"), text("vkNotes"), rowid));
    db.execute(QStringLiteral("CREATE TABLE eAttach (%1, %2, %3, %4, %5)")
                   .arg(text("eID"), text("AttachName"), text("AttachPath"), text("AttachPic"), rowid));
    // vkKeys, the security database's table, goes into the same schema as the data tables.
    // openDatabase opens this one schema for both databases.
    db.execute(QStringLiteral("CREATE TABLE vkKeys (%1, %2, %3)").arg(text("Key"), text("KeyValue"), rowid));
    for (const auto& c : presetCategories()) {
        db.execute(QStringLiteral("Insert into Cats (catName) values (%1)").arg(quoted(c.name)));
        db.execute(QStringLiteral(
                       "Insert into CatDef (vkCat, vkDesc, vkUDF1, vkUDF2, vkUDF3, vkUDF4, vkNotes, vkImg) "
                       "values (%1, %2, %3, %4, %5, %6, %7, %8)")
                       .arg(quoted(c.name), quoted(c.desc), quoted(c.udf1), quoted(c.udf2), quoted(c.udf3),
                            quoted(c.udf4), quoted(c.notes), QString::number(c.image)));
    }
    // The same rows createSecurityDb writes into the security file.
    for (const auto& [key, value] : deliveredKeys())
        db.execute(QStringLiteral("Insert into vkKeys ([Key], [KeyValue]) values (%1, %2)")
                       .arg(quoted(key), quoted(value)));
    transaction.commit();
    db.close();
}

// The single Retry_Count row is what readRetryLimit reads. Its text value goes through
// leadingNumber and rounding, so "50" gives a limit of 50.
void createHostSystemDb(Engine& engine, const QString& folder, const QString& retryCount) {
    Database db = Database::create(engine, joinPath(folder, HostSystemDbFile));
    db.execute(QStringLiteral(
        "CREATE TABLE Keys ([Key] TEXT(255) COLLATE NOCASE, [Value] TEXT(255) COLLATE NOCASE)"));
    db.execute(QStringLiteral("Insert into Keys ([Key], [Value]) values ('Retry_Count', %1)")
                   .arg(quoted(retryCount)));
    db.close();
}

void createHostUserDb(Engine& engine, const QString& folder, const QList<ConsoleAccount>& accounts) {
    Database db = Database::create(engine, joinPath(folder, HostUserDbFile));
    // All nine account columns are 255-long text fields.
    db.createTable(QStringLiteral("EMPS"),
                   textFields({"empName", "empPassword", "empRole", "empTitle", "empNumber", "empEmail",
                               "empClass", "empWorkPhone", "empCellPhone"}));
    // The console's own delivery tables: what its component hands to an account.
    db.execute(QStringLiteral(
        "CREATE TABLE zAlerts (alID INTEGER PRIMARY KEY AUTOINCREMENT, alAccount TEXT COLLATE NOCASE, "
        "alSender TEXT, alFrom TEXT, alDue TEXT, alPriority INTEGER, alMessage TEXT, alProgId TEXT, alItem "
        "TEXT, "
        "alCreated TEXT)"));
    db.execute(QStringLiteral(
        "CREATE TABLE zReminders (rmID INTEGER PRIMARY KEY AUTOINCREMENT, rmAccount TEXT COLLATE NOCASE, "
        "rmCreated TEXT, rmDue TEXT, rmMode INTEGER, rmProgId TEXT, rmItem TEXT, rmNumber TEXT)"));
    // Inserts one EMPS row per account; an empty list leaves the table empty. zAlerts and
    // zReminders always start empty.
    for (const auto& a : accounts)
        db.execute(
            QStringLiteral(
                "Insert into EMPS (empName, empPassword, empRole, empTitle, empNumber, empEmail, empClass, "
                "empWorkPhone, empCellPhone) values (%1, %2, %3, %4, %5, %6, %7, %8, %9)")
                .arg(quoted(a.name), quoted(a.password), quoted(a.role), quoted(a.title), quoted(a.number),
                     quoted(a.email), quoted(a.employeeClass), quoted(a.workPhone), quoted(a.cellPhone)));
    db.close();
}

void createEquipmentDb(Engine& engine, const QString& folder, const QList<QPair<QString, QString>>& items) {
    Database db = Database::create(engine, joinPath(folder, EquipmentDbFile));
    db.createTable(QStringLiteral("Equip"), textFields({"e_ID", "e_Desc"}));
    // Inserts one Equip row per pair, using the pair's first value as e_ID and its second as
    // e_Desc.
    for (const auto& [id, desc] : items)
        db.execute(
            QStringLiteral("Insert into Equip (e_ID, e_Desc) values (%1, %2)").arg(quoted(id), quoted(desc)));
    db.close();
}

} // namespace vk::store
