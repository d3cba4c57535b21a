/*
 * Implements the equipment component. It finds the folder that holds the equipment database: first
 * the override set through SetOverride, then the console's site-folder setting. DLOC and iView
 * both answer from that folder. iView reads the whole Equip table once through a process-wide
 * engine, matches IDs with comparable(), and opens an ItemWindow over the matched row and the full
 * list. m_override is the only per-instance state, and it is re-read on every call.
 */
#include "GearwrightComponent.h"

#include "ConsoleFiles.h"
#include "ItemWindow.h"
#include "platform/Failure.h"
#include "store/Engine.h"
#include "store/Schema.h"

#include <QApplication>
#include <QFileInfo>

namespace gearwright {

namespace {

const QString Source = QStringLiteral("gearwright");
// Failure numbers that go with Source in each vk::Failure thrown here.
enum FailureNumber { NoDatabase = 2001, NoWindows = 2002 };

// One engine per process, made on first use and shared by every component instance.
vk::store::Engine& engine() {
    static vk::store::Engine instance;
    return instance;
}

// A blank folder fails before any file check, so an unset override falls through to the site
// setting.
bool holdsDatabase(const QString& folder) {
    return !folder.trimmed().isEmpty() &&
           QFileInfo(vk::store::joinPath(folder, vk::store::EquipmentDbFile)).isFile();
}

// The add-in hands over IDs with a grave accent in place of each apostrophe; an ID is the same item
// whichever of the two it carries, and whatever its letter case.
QString comparable(const QString& id) {
    // For example, " ab'c " and "AB`C" both become "AB`C".
    QString s = id.trimmed().toUpper();
    s.replace(QLatin1Char('\''), QLatin1Char('`'));
    return s;
}

} // namespace

// A wrong code changes nothing, and the previous override stays.
void GearwrightComponent::SetOverride(const QString& siteFolder, const QString& accessCode) {
    // A file-system path keeps the letter case it was given.
    if (accessCode.toUpper().trimmed() == QLatin1String(AccessCode))
        m_override = siteFolder.trimmed();
}

// The override wins only while its folder really holds the database file; otherwise the setting is
// used, and if neither holds it the result is empty.
QString GearwrightComponent::databaseFolder() const {
    if (holdsDatabase(m_override))
        return m_override;
    QString site = zuvo::siteFolderSetting();
    if (holdsDatabase(site))
        return site;
    return {};
}

QString GearwrightComponent::DLOC() {
    const QString folder = databaseFolder();
    return folder.isEmpty() ? QStringLiteral("ERROR") : folder;
}

quint8 GearwrightComponent::iView(const QString& equipmentId) {
    const QString folder = databaseFolder();
    if (folder.isEmpty())
        throw vk::Failure(Source, NoDatabase, QStringLiteral("The equipment database could not be found"));
    const QString wanted = comparable(equipmentId);
    // The folder check above runs first, so a missing database throws even for a blank ID.
    if (wanted.isEmpty())
        return 0;

    QString id, description;
    bool found = false;
    // Every row is kept for the window's list, not only the match.
    QList<QPair<QString, QString>> items;
    {
        vk::store::Database db(engine(), vk::store::joinPath(folder, vk::store::EquipmentDbFile));
        auto rs = db.openRecordset(QStringLiteral("Select * from Equip"));
        for (; !rs.eof(); rs.moveNext()) {
            const QString rowId = rs.field(QStringLiteral("e_ID")).toString();
            const QString rowDescription = rs.field(QStringLiteral("e_Desc")).toString();
            items.append({rowId, rowDescription});
            // The first matching row wins; later duplicates only go into the list.
            if (!found && comparable(rowId) == wanted) {
                // Trimmed so that ItemWindow's trimmed comparison selects this row.
                id = rowId.trimmed();
                description = rowDescription;
                found = true;
            }
        }
        // The recordset and database are closed before any window is built.
        rs.close();
        db.close();
    }
    if (!found)
        return 0;
    // A window needs a QApplication; a core-only process throws only after a match was found.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        throw vk::Failure(Source, NoWindows, QStringLiteral("This process shows no windows"));
    // It has no parent and no pointer is kept; ItemWindow's WA_DeleteOnClose frees it.
    auto* window = new ItemWindow(id, description, folder, items);
    window->show();
    window->raise();
    window->activateWindow();
    return 1;
}

} // namespace gearwright
