#include "admin/AdminFolders.h"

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
    QString folder = fileName.left(fileName.size() - expected.size());
    if (!keepSlash && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return {FolderChoice::Chosen, folder};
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

bool holdsFile(const QString& folder, const QString& name) {
    const QDir dir(folder.isEmpty() ? QStringLiteral("/") : folder);
    if (!dir.exists())
        return false;
    const QStringList files = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& f : files)
        if (f.compare(name, Qt::CaseInsensitive) == 0 && QFileInfo(dir.filePath(f)).isFile())
            return true;
    return false;
}

QString backupScreenActiveFolder(const store::StoreContext& ctx, const QString& activeText) {
    return isAppToken(activeText) ? ctx.folders.programFolder.trimmed() : activeText.trimmed();
}

QString backupScreenBackupFolder(const store::StoreContext& ctx, const QString& backupText) {
    return isAppToken(backupText) ? ctx.folders.programFolder.trimmed() : backupText;
}

} // namespace vk::admin
