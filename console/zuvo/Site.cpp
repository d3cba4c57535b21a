/*
 * Builds, recognises and repairs console sites kept in a folder. createSite lays the site down in
 * a fixed order: the system database and key first, then the accounts, company file, log folder
 * and data, which go either into the folder's files or onto a server. It then adds the equipment
 * database, the guides and optional demo entries. On any exception it takes back every file in
 * siteFiles, any log folder and server tables it made, and rethrows. The cleanup may remove those
 * files without checking because holdsSite, over the same list, refuses a folder that holds any of
 * them. findAccount reads the user table, and sealSite proves a key against stored entries before
 * recording its check value.
 */
#include "Site.h"

#include "CommandError.h"
#include "ConsoleFiles.h"
#include "DemoEntries.h"
#include "FieldCodec.h"
#include "ServerSite.h"
#include "SiteKey.h"
#include "platform/Failure.h"
#include "store/Engine.h"
#include "store/FileModes.h"
#include "store/FileWrites.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

namespace zuvo {

namespace {

using vk::store::joinPath;

// Every file a site is made of, so that a site is recognised and a failed creation cleaned up.
QStringList siteFiles() {
    // holdsSite and createSite's cleanup both walk this list. A file that createSite writes but
    // that is not named here is neither removed after a failed creation nor seen when refusing a
    // folder.
    return {KeyFileName,
            CompanyFileName,
            vk::store::HostSystemDbFile,
            vk::store::HostUserDbFile,
            vk::store::PathsDbFile,
            vk::store::DataDbFile,
            vk::store::SecurityDbFile,
            vk::store::EquipmentDbFile};
}

// Every failure, from the scratch folder to the final write, throws the same Failure. Nothing is
// written to the site folder until the laid-out file has been read back whole.
void writeCompanyFile(const QString& folder) {
    const vk::Failure unwritten(QStringLiteral("zuvo"), 1,
                                QStringLiteral("The company file could not be written"));
    // The settings writer lays the file out in a private folder; the site's copy is written whole, with
    // the site's file permissions from its first byte.
    const QTemporaryDir scratch;
    // QTemporaryDir is invalid when no scratch folder could be created. The folder and the draft
    // inside it are deleted when scratch goes out of scope at the end of the function.
    if (!scratch.isValid())
        throw unwritten;
    const QString draft = scratch.filePath(CompanyFileName);
    {
        // The inner scope ends the QSettings object before the draft is opened for reading below.
        // sync() and status() report write errors while the writer is still alive.
        QSettings file(draft, QSettings::IniFormat);
        const QStringList company = {QStringLiteral("Northwind Plant Services Ltd."),
                                     QStringLiteral("14 Foundry Lane"),
                                     QStringLiteral("Unit 3, Riverside Estate"),
                                     QStringLiteral("Millbrook"),
                                     QStringLiteral("Ontario"),
                                     QStringLiteral("K0L 2H0"),
                                     QStringLiteral("+1 555 0100"),
                                     QStringLiteral("+1 555 0101"),
                                     QStringLiteral("https://northwind.example.com")};
        const QStringList support = {QStringLiteral("Ada Reyes"), QStringLiteral("+1 555 0110"),
                                     QStringLiteral("+1 555 0199"),
                                     QStringLiteral("support@northwind.example.com")};
        // companyKeys() must hold at least nine keys and supportKeys() at least four, in the order
        // of the values. at() is indexed by the value lists' positions.
        for (int i = 0; i < company.size(); ++i)
            file.setValue(companyKeys().at(i), company.at(i));
        for (int i = 0; i < support.size(); ++i)
            file.setValue(supportKeys().at(i), support.at(i));
        file.sync();
        if (file.status() != QSettings::NoError)
            throw unwritten;
    }
    QFile laidOut(draft);
    if (!laidOut.open(QIODevice::ReadOnly))
        throw unwritten;
    vk::store::FileWriteOptions options;
    // The company file takes the mode vk::store gives files in this folder, and not the umask's.
    options.mode = vk::store::fileModeFor(folder);
    // With replace off, a company file already in the folder is not overwritten.
    options.replace = false;
    if (!vk::store::writeWholeFile(joinPath(folder, CompanyFileName), laidOut.readAll(), options))
        throw unwritten;
}

// Column names are matched without regard to case, and the first match wins. A table without the
// column yields an empty string instead of a failed lookup, which is how findAccount reads its
// three optional columns.
QString fieldIfPresent(const vk::store::Recordset& rs, const QString& name) {
    for (int i = 0; i < rs.fieldCount(); ++i)
        if (rs.fieldName(i).compare(name, Qt::CaseInsensitive) == 0)
            return rs.field(i).toString();
    return {};
}

} // namespace

// The list is built on the first call and lives until the program ends. Callers get a reference to
// that one list.
const QList<vk::store::ConsoleAccount>& siteAccounts() {
    // Passwords in capitals: the add-in compares the typed password upper-cased.
    static const QList<vk::store::ConsoleAccount> accounts = {
        {QStringLiteral("ADMIN"), QStringLiteral("ADMIN2015"), QStringLiteral("2"),
         QStringLiteral("System Administrator"), QStringLiteral("1001"),
         QStringLiteral("admin@northwind.example.com"), QStringLiteral("ADMINISTRATION"),
         QStringLiteral("555-0100"), QStringLiteral("555-0150")},
        {QStringLiteral("jsmith"), QStringLiteral("SMITH2015"), QStringLiteral("1"),
         QStringLiteral("Maintenance Technician"), QStringLiteral("1002"),
         QStringLiteral("jsmith@northwind.example.com"), QStringLiteral("MAINTENANCE"),
         QStringLiteral("555-0101"), QStringLiteral("555-0151")},
        {QStringLiteral("viewer"), QStringLiteral("VIEW2015"), QStringLiteral("0"), QStringLiteral("Auditor"),
         QStringLiteral("1003"), QStringLiteral("viewer@northwind.example.com"), QStringLiteral("AUDIT"),
         QStringLiteral("555-0102"), QStringLiteral("")},
    };
    return accounts;
}

// Pairs of ID and description, built once and shared by reference like siteAccounts.
const QList<QPair<QString, QString>>& siteEquipment() {
    static const QList<QPair<QString, QString>> items = {
        {QStringLiteral("BLR-3"), QStringLiteral("Boiler #3 controller")},
        {QStringLiteral("PUMP-101"), QStringLiteral("Feed water pump")},
        {QStringLiteral("CMP-220"), QStringLiteral("Air compressor: west bay")},
        {QStringLiteral("GEN-7"), QStringLiteral("Standby generator")},
    };
    return items;
}

// A relative folder is resolved against the current directory, and cleanPath drops "." and "..",
// doubled slashes and any trailing slash. For example, "sites/north/" run in /home/u gives
// "/home/u/sites/north".
QString siteFolderOf(const QString& folder) {
    return QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
}

// Returns on the first name found. A folder that does not exist holds nothing and yields false.
// QFileInfo::exists is also true for a directory of a listed name.
bool holdsSite(const QString& folder) {
    const QDir dir(folder);
    for (const QString& name : siteFiles())
        if (QFileInfo::exists(dir.filePath(name)))
            return true;
    return false;
}

// The add-in opens its guides in the folder of its data: a site gets the ones installed beside the
// programs. A build without them makes a site without them.
void copyHelpDocuments(const QString& folder) {
    // The guides are looked for beside the running executable and not beside the site.
    const QDir installed(joinPath(QCoreApplication::applicationDirPath(), HelpFolderName));
    if (!installed.exists())
        return;
    const QString target = joinPath(folder, HelpFolderName);
    // mkpath also succeeds when the help folder is already there.
    if (!QDir().mkpath(target))
        throw vk::Failure(QStringLiteral("zuvo"), 1, QStringLiteral("The help folder could not be created"));
    // Only the top-level PDF files are copied; subfolders of the installed folder are not looked
    // into.
    for (const QString& name : installed.entryList({QStringLiteral("*.pdf")}, QDir::Files)) {
        const QString from = installed.filePath(name);
        // As a plain copy would: the installed file's permissions, and no guide already there replaced.
        vk::store::FileWriteOptions options;
        options.mode = vk::store::permissionsOf(from, 0644);
        options.replace = false;
        if (!vk::store::copyWholeFile(from, joinPath(target, name), options))
            throw vk::Failure(QStringLiteral("zuvo"), 1,
                              QStringLiteral("The help document %1 could not be copied").arg(name));
    }
}

void createSite(vk::store::Engine& engine, const QString& folderArg, bool demo, const QString& server) {
    // The checks and all the work use the absolute path, while messages quote the folder as the
    // user typed it.
    const QString folder = siteFolderOf(folderArg);
    const QFileInfo info(folder);
    if (info.exists() && !info.isDir())
        throw CommandError{QStringLiteral("'%1' is not a folder").arg(folderArg)};
    if (holdsSite(folder))
        throw CommandError{QStringLiteral("'%1' already holds a site; nothing was changed").arg(folderArg)};

    // Recorded before mkpath, so the cleanup removes the folder only when this call made it. rmdir
    // also leaves a folder that still holds anything.
    const bool madeFolder = !info.exists();
    if (!QDir().mkpath(folder))
        throw CommandError{QStringLiteral("The folder '%1' could not be created").arg(folderArg)};
    const QString logFolder = joinPath(folder, LogFolderName);
    const bool madeLogFolder = !QFileInfo::exists(logFolder);
    bool madeOnServer = false;
    try {
        // The system database comes first because createSiteKey stores the key's check value in
        // it.
        vk::store::createHostSystemDb(engine, folder);
        // The key and its check value in the system database, before anything is encoded with it.
        createSiteKey(engine, folder);
        vk::store::createHostUserDb(engine, folder, siteAccounts());
        writeCompanyFile(folder);
        if (!QDir().mkpath(logFolder))
            throw vk::Failure(QStringLiteral("zuvo"), 1,
                              QStringLiteral("The log folder could not be created"));
        // The log names accounts and what failed for them: the site's permissions, not the umask's.
        if (!QFileInfo::exists(joinPath(logFolder, LogFileName)))
            vk::store::createEmptyFile(joinPath(logFolder, LogFileName));
        // An empty server means a folder site, with every database as a file in the folder.
        if (server.isEmpty()) {
            vk::store::createDeliveredDatabases(engine, folder);
        } else {
            // The paths database stays in the folder and names the server; the data lives there.
            vk::store::createPathsDb(engine, folder);
            placeDataOnServer(engine, folder, server);
            // Set only after placeDataOnServer returns. A schema it refused because it already
            // held a site's tables is therefore never dropped by the cleanup below.
            madeOnServer = true;
        }
        vk::store::createEquipmentDb(engine, folder, siteEquipment());
        copyHelpDocuments(folder);
        // Demo entries go to wherever the data lives: the folder, or the server's connection
        // string.
        if (demo)
            writeDemoEntries(engine, folder, server.isEmpty() ? folder : server);
    } catch (...) {
        // catch (...) also takes back work after a CommandError or any other exception, and throw;
        // then passes the original exception on unchanged.
        if (madeOnServer)
            dropServerTables(engine, server);
        // None of these files was there before (holdsSite): take back all of them.
        for (const QString& name : siteFiles())
            QFile::remove(joinPath(folder, name));
        // The log file is removed only together with a log folder this call made.
        if (madeLogFolder) {
            QFile::remove(joinPath(logFolder, LogFileName));
            QDir().rmdir(logFolder);
        }
        QDir(joinPath(folder, HelpFolderName)).removeRecursively();
        if (madeFolder)
            QDir().rmdir(folder);
        throw;
    }
    // The site folder setting is written only once every step has succeeded, so a failed creation
    // leaves it as it was.
    setSiteFolderSetting(folder);
}

Account findAccount(vk::store::Engine& engine, const QString& folderArg, const QString& name) {
    const QString folder = siteFolderOf(folderArg);
    const QString path = joinPath(folder, vk::store::HostUserDbFile);
    // Without a user database file, the folder is reported as holding no site.
    if (!QFileInfo(path).isFile())
        throw CommandError{
            QStringLiteral("'%1' holds no site (no %2)").arg(folderArg, vk::store::HostUserDbFile)};
    QList<Account> exact, similar;
    {
        vk::store::Database db(engine, path);
        // Every row of EMPS is read, so all matches are known before one is chosen.
        auto rs = db.openRecordset(QStringLiteral("SELECT * from EMPS"));
        for (; !rs.eof(); rs.moveNext()) {
            Account a;
            a.name = rs.field(QStringLiteral("empName")).toString();
            a.password = rs.field(QStringLiteral("empPassword")).toString();
            a.role = rs.field(QStringLiteral("empRole")).toString();
            a.title = rs.field(QStringLiteral("empTitle")).toString();
            a.number = rs.field(QStringLiteral("empNumber")).toString();
            a.email = rs.field(QStringLiteral("empEmail")).toString();
            a.employeeClass = fieldIfPresent(rs, QStringLiteral("empClass"));
            a.workPhone = fieldIfPresent(rs, QStringLiteral("empWorkPhone"));
            a.cellPhone = fieldIfPresent(rs, QStringLiteral("empCellPhone"));
            // The exact match is case-sensitive. Rows differing only in letter case are kept apart
            // as candidates.
            if (a.name == name)
                exact.append(a);
            else if (a.name.compare(name, Qt::CaseInsensitive) == 0)
                similar.append(a);
        }
        // The recordset and database are closed inside the scope, before any return or throw
        // below.
        rs.close();
        db.close();
    }
    // When several rows carry the exact name, the first in table order is returned.
    if (!exact.isEmpty())
        return exact.first();
    // A case-insensitive match counts only when it is the only one. For example, rows "JSmith" and
    // "jsmith" looked up as "JSMITH" give two candidates, and the lookup throws as for an unknown
    // account.
    if (similar.size() == 1)
        return similar.first();
    throw CommandError{QStringLiteral("There is no account '%1' in '%2'").arg(name, folderArg)};
}

namespace {

// Entries of the add-in's data file beside the console's that seal looks at: enough to tell the site's
// key from another, few enough to stay quick on a large site.
constexpr int SealSampleRows = 50;

// True when key opens the entries stored in the site's data file (or there are none to open).
bool opensStoredEntries(vk::store::Engine& engine, const QString& folder,
                        std::shared_ptr<const ConsoleKey> key, int* looked) {
    *looked = 0;
    const QString dataFile = joinPath(folder, vk::store::DataDbFile);
    // With no data file or no PDF table, there is nothing to disprove the key. looked stays 0, and
    // sealSite reports a site without entries.
    if (!QFileInfo(dataFile).isFile())
        return true;
    FieldCodec codec(std::move(key));
    vk::store::Database db(engine, dataFile);
    if (!db.hasTable(QStringLiteral("PDF")))
        return true;
    // Every entry has an encoded category and owner; either tells the key.
    auto rs = db.openRecordset(QStringLiteral("Select sCat, dtLB from PDF"));
    bool opens = true;
    // Stops at the first value that fails to decode, after SealSampleRows rows, or at the end. For
    // example, 200 rows that all decode leave looked at 50 and return true.
    for (; !rs.eof() && *looked < SealSampleRows && opens; rs.moveNext()) {
        ++*looked;
        for (int i = 0; i < 2 && opens; ++i) {
            const QString code = rs.field(i).toString();
            // An empty value proves nothing and is skipped. A row with both values empty still
            // counts as looked at.
            if (code.isEmpty())
                continue;
            try {
                // Only vk::Failure marks the key as wrong. Any other exception from decode
                // propagates to the caller.
                codec.decode(code);
            } catch (const vk::Failure&) {
                opens = false;
            }
        }
    }
    rs.close();
    db.close();
    return opens;
}

} // namespace

QString sealSite(vk::store::Engine& engine, const QString& folderArg) {
    const QString folder = siteFolderOf(folderArg);
    // A folder without the system database has no place for a check value and is refused as
    // holding no site.
    if (!QFileInfo(joinPath(folder, vk::store::HostSystemDbFile)).isFile())
        throw CommandError{
            QStringLiteral("'%1' holds no site (no %2)").arg(folderArg, vk::store::HostSystemDbFile)};
    const QString keyPath = joinPath(folder, KeyFileName);
    const KeyFileContents file = readKeyFile(keyPath);
    if (!file.key)
        throw CommandError{QStringLiteral("'%1' does not hold a key; nothing was changed").arg(keyPath)};

    const StoredKeyCheck stored = readKeyCheck(engine, folder);
    if (stored.state == StoredKeyCheck::Present) {
        // Only the stored value is lower-cased, so keyCheckOf must yield lower case for a match. A
        // match returns without writing anything.
        if (stored.value.toLower() == keyCheckOf(*file.key))
            return QStringLiteral("The site in '%1' keeps the check value of its key already").arg(folder);
        // Never over a check value: the key is the one that is wrong.
        throw CommandError{QStringLiteral("The key file '%1' does not belong to the site in '%2': the site "
                                          "keeps the check value of another key; nothing was changed")
                               .arg(keyPath, folder)};
    }
    int looked = 0;
    // Reached for any state other than Present. The key is recorded only after it has opened the
    // sampled entries.
    if (!opensStoredEntries(engine, folder, file.key, &looked))
        throw CommandError{QStringLiteral("The key file '%1' does not open the entries stored in '%2', so "
                                          "it is not the site's key; nothing was changed")
                               .arg(keyPath, joinPath(folder, vk::store::DataDbFile))};
    writeKeyCheck(engine, folder, *file.key);
    // looked tells a proven key apart from a site that had no entries to prove it on.
    return looked > 0 ? QStringLiteral("The check value of the key was recorded: the key opens the site's "
                                       "entries")
                      : QStringLiteral("The check value of the key was recorded: the site holds no "
                                       "entries yet");
}

} // namespace zuvo
