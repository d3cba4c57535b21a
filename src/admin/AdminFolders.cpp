#include "admin/AdminFolders.h"

#include "platform/Paths.h"
#include "store/Engine.h"
#include "store/Locations.h"

#include <QDir>
#include <QFileInfo>

namespace vk::admin {

namespace {

bool isAppToken(const QString& text) {
    return text.trimmed().toUpper() == store::AppToken;
}

ChosenFolder folderFromFile(const QString& fileName, const QString& pattern, const QString& expected,
                            bool keepSlash) {
    const QString trimmed = fileName.trimmed();
    if (trimmed.isEmpty() || trimmed.toUpper() == pattern)
        return {};
    if (!trimmed.toUpper().endsWith(expected))
        return {FolderChoice::WrongFile, {}};
    // The name's tail is cut by length, so MYZVKDFSC.MDB leaves ".../MY" (the save then refuses it).
    const QString folder = fileName.left(fileName.size() - expected.size());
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
    return isAppToken(boxText) ? ctx.folders.programFolder : boxText;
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
    return isAppToken(activeText) ? ctx.folders.programFolder.trimmed() : activeText.trimmed();
}

QString backupScreenBackupFolder(const store::StoreContext& ctx, const QString& backupText) {
    return isAppToken(backupText) ? ctx.folders.programFolder.trimmed() : backupText;
}

} // namespace vk::admin
