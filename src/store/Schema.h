#pragma once

// The one place that creates database files: the add-in's three delivered files and, for the stand-ins,
// the console's two and the equipment add-in's one. The add-in itself creates none of them.

#include <QList>
#include <QPair>
#include <QString>

namespace vk::store {

class Engine;
class Database;

inline const QString PathsDbFile = QStringLiteral("zvkfpth.mdb");
inline const QString DataDbFile = QStringLiteral("zvkdfsc.mdb");
inline const QString SecurityDbFile = QStringLiteral("zqvksec.mdb");
inline const QString HostSystemDbFile = QStringLiteral("z_sdat.mdb");
inline const QString HostUserDbFile = QStringLiteral("z_udat.mdb");
inline const QString EquipmentDbFile = QStringLiteral("zEInfo.mdb");
inline const QString BackupFile = QStringLiteral("zvkdfsc.bak");

struct CategoryPreset {
    QString name;
    QString desc, udf1, udf2, udf3, udf4, notes;
    int image;
};

// Which of a category's four user-defined fields are secret: one row per category that has its own marks
// (vkCat, then vkUDF1 to vkUDF4, each 1 for secret). Files made before it lack the table; readers treat
// that as having no row.
inline const QString CategorySecretsTable = QStringLiteral("CatSecret");
// Creates it when the file lacks it; safe while another workstation does the same.
void createCategorySecretsTable(Database& db);

// The four preset categories as delivered.
const QList<CategoryPreset>& presetCategories();
// The option rows of vkKeys as delivered, in table order.
const QList<QPair<QString, QString>>& deliveredKeys();

void createPathsDb(Engine& engine, const QString& folder);
void createDataDb(Engine& engine, const QString& folder);
void createSecurityDb(Engine& engine, const QString& folder);
// The three files the add-in is delivered with.
void createDeliveredDatabases(Engine& engine, const QString& folder);

// Makes a site's schema on a database server (connection as isServerLocation reads it; its search path
// names the schema) with the tables, columns and delivered rows of the data and security databases, in
// one transaction. Fails when the schema already holds the site's tables.
//
// Types on the server: every text column is citext, compared and sorted without regard to letter case
// as the files' COLLATE NOCASE columns are, with its declared length checked (char_length <= 255) where
// the files declare one, and no limit where they declare none (PDF's columns, encoded values). The
// auto-number pNum is an integer identity column and the table's key. Every other table has a bigint
// identity column rowid, last, standing in for the files' implicit row number (the alert conditions
// are deleted by it). Dates are stored encoded, as text, on both kinds. There are no binary columns.
void createServerSite(Engine& engine, const QString& connection);

struct ConsoleAccount {
    QString name;
    QString password;
    QString role;
    QString title;
    QString number;
    QString email;
    QString employeeClass;
    QString workPhone;
    QString cellPhone;
};

void createHostSystemDb(Engine& engine, const QString& folder,
                        const QString& retryCount = QStringLiteral("5"));
void createHostUserDb(Engine& engine, const QString& folder, const QList<ConsoleAccount>& accounts);
void createEquipmentDb(Engine& engine, const QString& folder, const QList<QPair<QString, QString>>& items);

} // namespace vk::store
