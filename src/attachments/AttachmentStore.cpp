/*
 * Keeps each entry's attachment list in the eAttach table and decides how a file path is shown,
 * named and treated. Reading and saving run under store::attempt. A save replaces all of the
 * entry's rows inside one transaction, and it can refuse when the stored rows differ from the list
 * the caller last read. An icon is stored as its enum number and read back through iconFromStored.
 * The other functions are string rules for icons, names and network paths, plus runsWhenOpened,
 * which judges whether opening a file would run it.
 */
#include "attachments/AttachmentStore.h"

#include "platform/Paths.h"
#include "store/Engine.h"
#include "store/Retry.h"
#include "store/Schema.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QMimeType>

namespace vk::attachments {

namespace {

// The entry key is passed quoted, like a text value.
QString entryId(qint64 key) {
    return store::quoted(QString::number(key));
}

} // namespace

Icon iconFor(const QString& path) {
    // Only the last three letters count, upper-cased: "photo.jpeg" ends in "PEG" and falls to
    // Others.
    const QString end = path.trimmed().toUpper().right(3);
    auto among = [&end](std::initializer_list<const char*> list) {
        for (const char* e : list)
            if (end == QLatin1String(e))
                return true;
        return false;
    };
    if (among({"EXE", "COM"}))
        return Icon::Executables;
    if (among({"BMP", "PCX", "JPG", "TIF", "PSD", "TGA", "GIF"}))
        return Icon::Pictures;
    if (among({"MDB", "DBF"}))
        return Icon::Databases;
    if (among({"TXT", "ASC"}))
        return Icon::Document;
    return Icon::Others;
}

QString iconKey(Icon icon) {
    switch (icon) {
    case Icon::Executables:
        return QStringLiteral("Executables");
    case Icon::Pictures:
        return QStringLiteral("Pictures");
    case Icon::Databases:
        return QStringLiteral("Databases");
    case Icon::Document:
        return QStringLiteral("Document");
    case Icon::Others:
        break;
    }
    return QStringLiteral("Others");
}

Icon iconFromStored(const QString& stored) {
    // Any leading number outside 1 to 5 maps to Others, so a blank or damaged stored value still
    // yields an icon.
    const int n = static_cast<int>(store::leadingNumber(stored));
    return n >= 1 && n <= 5 ? Icon(n) : Icon::Others;
}

QString itemText(const Attachment& a) {
    return a.name + Separator + a.path;
}

namespace {
QList<Attachment> storedRows(store::Database& db, qint64 key) {
    QList<Attachment> list;
    store::Recordset rs =
        db.openRecordset(QStringLiteral("Select * from eAttach where eID = ") + entryId(key));
    for (; !rs.eof(); rs.moveNext())
        list.append({rs.field(QStringLiteral("AttachName")).toString(),
                     rs.field(QStringLiteral("AttachPath")).toString(),
                     iconFromStored(rs.field(QStringLiteral("AttachPic")).toString())});
    rs.close();
    return list;
}
} // namespace

bool ReadAttachments(store::StoreContext& ctx, qint64 key, QList<Attachment>& list) {
    const bool ok = store::attempt(ctx, store::Code::VK222, [&] {
        // Cleared inside the work as well as after a failure, so a partial read never reaches the
        // caller.
        list.clear();
        store::Database db = store::openDataDb(ctx);
        list = storedRows(db, key);
        db.close();
    });
    // On failure the caller always gets an empty list.
    if (!ok)
        list.clear();
    return ok;
}

bool SaveAttachments(store::StoreContext& ctx, qint64 key, const QList<Attachment>& list,
                     const QList<Attachment>* expected, bool* changed) {
    bool refused = false;
    const bool ok = store::attempt(ctx, store::Code::VK203, [&] {
        // Reset at the start of the work, so refused reflects only the comparison that actually
        // ran.
        refused = false;
        store::Database db = store::openDataDb(ctx);
        // All rows or none: a failure half-way must not leave the entry with part of its list.
        store::Transaction transaction(db);
        // When the caller passes the list it last read and the stored rows now differ, the work
        // stops before anything is deleted or written.
        if (expected && storedRows(db, key) != *expected) {
            refused = true;
            return;
        }
        // The old rows go first, then one insert per item, so the stored rows follow the list's
        // order.
        db.execute(QStringLiteral("Delete * from eAttach where eID = ") + entryId(key));
        for (const Attachment& a : list)
            db.execute(
                QStringLiteral("Insert into eAttach (eID, AttachName, AttachPath, AttachPic) values (") +
                entryId(key) + QLatin1Char(',') + store::quoted(a.name) + QLatin1Char(',') +
                store::quoted(a.path) + QLatin1Char(',') +
                store::quoted(QString::number(static_cast<int>(a.icon))) + QLatin1Char(')'));
        transaction.commit();
        db.close();
    });
    // changed is true only when the store was reached but its rows differed from expected; a plain
    // failure leaves it false.
    if (changed)
        *changed = ok && refused;
    // A refused save returns false with changed true; a store failure returns false with changed
    // false.
    return ok && !refused;
}

bool HasAttachments(store::StoreContext& ctx, qint64 key) {
    // Any exception counts as no attachments; this check does not go through store::attempt.
    try {
        store::Database db = store::openDataDb(ctx);
        store::Recordset rs =
            db.openRecordset(QStringLiteral("Select * from eAttach where eID = ") + entryId(key));
        const bool any = !rs.eof();
        rs.close();
        db.close();
        return any;
    } catch (...) {
        return false;
    }
}

QString networkPath(const QString& path, const QList<platform::NetworkDrive>& mounts) {
    QString p = path.trimmed();
    // By name alone: asking the file system about a path on a dead network mount would hang.
    constexpr auto byName = platform::PathCheck::ByName;
    const QString clean = platform::resolvedPath(p, byName);
    const platform::NetworkDrive* best = nullptr;
    QString bestFolder;
    for (const platform::NetworkDrive& m : mounts) {
        const QString folder = platform::resolvedPath(m.localFolder, byName);
        // The longest matching mount folder wins: for a path under /mnt/a/b, the mount at /mnt/a/b
        // beats the one at /mnt/a.
        if (platform::liesIn(clean, folder, byName) && (!best || folder.size() > bestFolder.size())) {
            best = &m;
            bestFolder = folder;
        }
    }
    // With no matching mount, or a mount without a remote name, the trimmed but unresolved path is
    // returned.
    if (!best || best->remoteName.isEmpty())
        return p;
    // For the root mount the whole path is kept; otherwise the folder prefix is cut. With folder
    // /mnt/share, remote //srv/docs and path /mnt/share/x.txt, rest is /x.txt and the result is
    // //srv/docs/x.txt.
    QString rest = bestFolder == QLatin1String("/") ? clean : clean.mid(bestFolder.size());
    QString remote = best->remoteName;
    // A remote name ending in a slash loses it, so "//srv/docs/" plus "/x.txt" still gives a
    // single slash.
    if (remote.endsWith(QLatin1Char('/')) && rest.startsWith(QLatin1Char('/')))
        remote.chop(1);
    return remote + rest;
}

QString storedName(const QString& typed) {
    // Names are trimmed and upper-cased, and apostrophes become backticks: " it's " becomes IT`S.
    QString name = typed.trimmed().toUpper();
    name.replace(QLatin1Char('\''), QLatin1Char('`'));
    return name;
}

NameCheck checkName(const QString& typed, const QStringList& existing) {
    if (typed.trimmed().isEmpty())
        return NameCheck::Empty;
    // The middle dot and the bar are refused anywhere in the typed text.
    if (typed.contains(QChar(0x00B7)) || typed.contains(QLatin1Char('|')))
        return NameCheck::InvalidCharacter;
    const QString name = storedName(typed);
    // Existing names go through the same rule, so "Notes" and " notes " count as duplicates.
    for (const QString& e : existing)
        if (storedName(e) == name)
            return NameCheck::Duplicate;
    return NameCheck::Accepted;
}

namespace {

bool isRunnableType(const QMimeType& type) {
    // Matched exactly: JSON and other plain data descend from the generic executable type.
    static const QStringList exact = {QStringLiteral("application/x-executable"),
                                      QStringLiteral("application/x-pie-executable")};
    static const QStringList families = {
        QStringLiteral("application/x-sharedlib"),
        QStringLiteral("application/vnd.appimage"),
        QStringLiteral("application/x-iso9660-appimage"),
        QStringLiteral("application/x-shellscript"),
        QStringLiteral("application/x-desktop"),
        QStringLiteral("application/x-ms-dos-executable"),
        QStringLiteral("application/x-msdownload"),
        QStringLiteral("application/vnd.microsoft.portable-executable"),
        QStringLiteral("application/x-msi"),
        QStringLiteral("application/x-java-archive"),
        QStringLiteral("application/x-perl"),
        QStringLiteral("text/x-python"),
        QStringLiteral("text/x-python3"),
        QStringLiteral("application/x-ruby"),
        QStringLiteral("application/x-php"),
    };
    // Exact names are tested first; after that, any type that inherits one of the families counts.
    if (exact.contains(type.name()))
        return true;
    for (const QString& family : families)
        if (type.inherits(family))
            return true;
    return false;
}

} // namespace

bool runsWhenOpened(const QString& path) {
    const QFileInfo info(path);
    static const QStringList runnable = {
        QStringLiteral("desktop"),  QStringLiteral("sh"),     QStringLiteral("bash"), QStringLiteral("csh"),
        QStringLiteral("zsh"),      QStringLiteral("py"),     QStringLiteral("pl"),   QStringLiteral("rb"),
        QStringLiteral("php"),      QStringLiteral("jar"),    QStringLiteral("run"),  QStringLiteral("bin"),
        QStringLiteral("appimage"), QStringLiteral("exe"),    QStringLiteral("com"),  QStringLiteral("bat"),
        QStringLiteral("cmd"),      QStringLiteral("msi"),    QStringLiteral("ps1"),  QStringLiteral("vbs"),
        QStringLiteral("js"),       QStringLiteral("x86_64"), QStringLiteral("deb"),  QStringLiteral("rpm")};
    // The suffix alone decides, in any letter case, without reading the file: "setup.EXE" is
    // runnable.
    if (runnable.contains(info.suffix().toLower()))
        return true;
    // A regular file the user may execute counts, whatever its name.
    if (info.isFile() && info.isExecutable())
        return true;
    QFile f(path);
    // Only the first two bytes are read; an unreadable or short file falls through to the type
    // checks.
    if (f.open(QIODevice::ReadOnly) && f.read(2) == "#!")
        return true;
    // What the desktop will make of it, by its name and by its contents (an ELF program, an AppImage or
    // a launcher runs whatever it is called and without the exec bit).
    const QMimeDatabase types;
    // The type judged by name is tried first, then the type judged by content.
    return isRunnableType(types.mimeTypeForFile(info)) ||
           isRunnableType(types.mimeTypeForFile(info, QMimeDatabase::MatchContent));
}

} // namespace vk::attachments
