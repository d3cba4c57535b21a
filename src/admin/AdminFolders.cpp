/*
 * Turns what the administration screen's folder dialogs and path boxes hold into folders and
 * locations, and checks whether a folder holds a database. A dialog answer is trimmed and compared
 * in upper case with the expected file name, then cut down to its folder. A text that reads as the
 * app token, in any letter case and with any surrounding blanks, stands for the program folder,
 * and a set site overrides the box entirely. serverLocationProblem instead checks a server
 * connection, turning any engine failure or a missing part of the schema into a message.
 */
#include "admin/AdminFolders.h"

#include "platform/Paths.h"
#include "store/Engine.h"
#include "store/Locations.h"
#include "store/Repair.h"
#include "store/Retry.h"

#include <QDir>
#include <QFileInfo>

namespace vk::admin {

namespace {

bool isAppToken(const QString& text) {
    // "$app" with spaces around it matches the token just as "$APP" does.
    return text.trimmed().toUpper() == store::AppToken;
}

ChosenFolder folderFromFile(const QString& fileName, const QString& pattern, const QString& expected,
                            bool keepSlash) {
    const QString trimmed = fileName.trimmed();
    // An empty answer or the bare filter pattern, as the dialog can return it, is a cancel and
    // yields an empty folder.
    if (trimmed.isEmpty() || trimmed.toUpper() == pattern)
        return {};
    if (!trimmed.toUpper().endsWith(expected))
        return {FolderChoice::WrongFile, {}};
    // The name's tail is cut by length, so MYZVKDFSC.MDB leaves ".../MY" (the save then refuses it).
    const QString folder = fileName.left(fileName.size() - expected.size());
    // "/srv/vk/ZVKDFSC.MDB" gives "/srv/vk/" with keepSlash, and is passed through
    // withoutTrailingSlash without it.
    return {FolderChoice::Chosen, keepSlash ? folder : platform::withoutTrailingSlash(folder)};
}

} // namespace

ChosenFolder activeFolderFromFile(const QString& fileName) {
    return folderFromFile(fileName, QStringLiteral("*.MDB"), DataDbCheckName, true);
}

ChosenFolder backupFolderFromFile(const QString& fileName) {
    return folderFromFile(fileName, QStringLiteral("*.BAK"), BackupCheckName, false);
}

QString dialogStartFolder(const store::StoreContext& ctx, const QString& boxText) {
    // A server connection string is no folder a dialog can open, so it falls back to the program
    // folder just as the token does.
    return isAppToken(boxText) || store::isServerLocation(boxText) ? ctx.folders.programFolder : boxText;
}

QString locationToActivate(const store::StoreContext& ctx, const QString& activeText) {
    if (ctx.siteSet())
        return ctx.folders.dataLocation();
    // A server's connection string is passed on trimmed, while a folder text goes on to
    // folderToActivate untouched.
    if (store::isServerLocation(activeText))
        return activeText.trimmed();
    return folderToActivate(ctx, activeText);
}

QString serverLocationProblem(store::StoreContext& ctx, const QString& connection) {
    store::ServerCheck check;
    try {
        // The scope gives the check the context's wait budget for as long as it runs.
        store::Engine::WaitScope wait(ctx.engine, ctx.waitBudget);
        check = store::checkServerSite(ctx.engine, connection);
    } catch (...) {
        // The engine's text names the server as host, port and database, or as its service.
        return QStringLiteral("The database server of the ACTIVE DATABASE cannot be reached.\r\n\r\n%1"
                              "\r\n\r\nThe server must be reachable before you can change to it.")
            .arg(store::describe(std::current_exception()));
    }
    if (check.whole())
        return {};
    // Two missing names A and B come out as "A, B" in the message.
    return QStringLiteral("The database server of the ACTIVE DATABASE does not hold the site's tables: its "
                          "schema lacks %1.\r\n\r\nThe site's tables must exist on the server before you can "
                          "change to it.")
        .arg(check.missing.join(QStringLiteral(", ")));
}

QString folderToActivate(const store::StoreContext& ctx, const QString& activeText) {
    if (ctx.siteSet())
        return ctx.sitePath();
    if (isAppToken(activeText))
        return ctx.folders.programFolder;
    return activeText;
}

QString databaseFile(const QString& folder, const QString& fileName) {
    return store::joinPath(folder, fileName);
}

bool holdsDatabase(const QString& folder, const QString& fileName) {
    return QFileInfo(databaseFile(folder, fileName)).isFile();
}

QString caseVariantOf(const QString& folder, const QString& fileName) {
    // Hidden and system files are listed too, so a variant among them is found as well.
    const QDir dir(platform::systemFolder(folder));
    if (!dir.exists())
        return {};
    const QStringList files = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& f : files)
        if (f != fileName && f.compare(fileName, Qt::CaseInsensitive) == 0)
            return f;
    return {};
}

QString backupScreenActiveFolder(const store::StoreContext& ctx, const QString& activeText) {
    // Only the active text is trimmed; the backup text below is returned as typed unless it is the
    // token.
    return isAppToken(activeText) ? ctx.folders.programFolder.trimmed() : activeText.trimmed();
}

QString backupScreenBackupFolder(const store::StoreContext& ctx, const QString& backupText) {
    return isAppToken(backupText) ? ctx.folders.programFolder.trimmed() : backupText;
}

} // namespace vk::admin
