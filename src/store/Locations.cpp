#include "store/Locations.h"

#include "store/Engine.h"
#include "store/Schema.h"

namespace vk::store {

namespace {

constexpr int FolderAttempts = 50;

bool isAppToken(const QString& value) {
    return value.trimmed().toUpper() == AppToken;
}

// One column of the paths database beside the program; the program folder when missing, blank or failing.
QString storedFolder(addin::AddinState& state, Database& db, const QString& column) {
    try {
        Recordset rs = db.openRecordset(QStringLiteral("SELECT %1 from sysPaths").arg(column));
        if (rs.eof())
            return state.programFolder;
        const Value v = rs.field(column);
        if (v.isNull() || v.toString().trimmed().isEmpty())
            return state.programFolder;
        return v.toString();
    } catch (...) {
        return state.programFolder;
    }
}

QString folderFromPaths(addin::AddinState& state, const QString& column) {
    for (int failed = 0; failed < FolderAttempts;) {
        try {
            Database db(state.engine, joinPath(state.programFolder, PathsDbFile));
            Recordset rs = db.openRecordset(QStringLiteral("SELECT %1 from sysPaths").arg(column));
            QString result;
            if (rs.eof()) {
                result = QStringLiteral("ERROR");
            } else {
                const Value v = rs.field(column);
                if (v.isNull()) {
                    result.clear();
                } else {
                    result = v.toString();
                    if (result.endsWith(QLatin1Char('/')))
                        result.chop(1);
                    result = result.trimmed();
                }
            }
            rs.close();
            db.close();
            if (isAppToken(result))
                result = state.programFolder;
            return result;
        } catch (...) {
            ++failed;
        }
    }
    return QStringLiteral("ERROR");
}

} // namespace

QString programFolderOf(const QString& folder) {
    QString f = folder;
    if (f.endsWith(QLatin1Char('/')))
        f.chop(1);
    return f;
}

void LoadDatabaseLocations(addin::AddinState& state) {
    auto& boxes = state.adminBoxes;
    if (state.paths.siteSet()) {
        state.activePath = state.paths.sitePath();
        state.backupPath = state.paths.sitePath();
        boxes.locked = true;
        boxes.text1 = state.activePath;
        boxes.text2 = state.backupPath;
        boxes.folderButtonsEnabled = false;
    } else {
        boxes.locked = false;
        boxes.folderButtonsEnabled = true;
        try {
            Database db(state.engine, joinPath(state.programFolder, PathsDbFile));
            state.activePath = storedFolder(state, db, QStringLiteral("ActivePT"));
            state.backupPath = storedFolder(state, db, QStringLiteral("BackupPT"));
            db.close();
        } catch (...) {
            state.activePath = state.programFolder;
            state.backupPath = state.programFolder;
        }
        boxes.text1 = state.activePath;
        boxes.text2 = state.backupPath;
        if (isAppToken(state.activePath))
            state.activePath = state.programFolder;
        if (isAppToken(state.backupPath))
            state.backupPath = state.programFolder;
    }
    boxes.tooltip1 = isAppToken(boxes.text1)
                         ? QStringLiteral("The path of the active database. $APP = ") + state.programFolder
                         : QStringLiteral("The path of the active database.");
    boxes.tooltip2 = isAppToken(boxes.text2)
                         ? QStringLiteral("The path where the backup database will be saved. $APP = ") +
                               state.programFolder
                         : QStringLiteral("The path where the backup database will be saved. ");
    state.adminButtonVisible = state.user.userRole() == QStringLiteral("2");
}

QString CLOC(const addin::AddinState& state) {
    return state.programFolder;
}

QString DLOC(addin::AddinState& state) {
    if (state.paths.siteSet())
        return state.paths.sitePath();
    return ReadActiveFolder(state);
}

QString ELOC(addin::AddinState& state) {
    if (state.paths.siteSet())
        return state.paths.sitePath();
    return folderFromPaths(state, QStringLiteral("BackupPT"));
}

QString ReadActiveFolder(addin::AddinState& state) {
    return folderFromPaths(state, QStringLiteral("ActivePT"));
}

} // namespace vk::store
