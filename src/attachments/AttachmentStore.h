#pragma once

// The attachments of an entry: references to files, never the files themselves. The rows of one entry
// are read and replaced as a whole; the rules that name, place and judge an attachment are here too.

#include "platform/Ports.h"
#include "store/StoreContext.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace vk::attachments {

// The picture of an attachment in the list, by the end of its path.
enum class Icon { Executables = 1, Pictures = 2, Databases = 3, Document = 4, Others = 5 };

struct Attachment {
    QString name; // trimmed, upper-cased, apostrophes as grave accents
    QString path; // as the user chose it: letter case kept
    Icon icon = Icon::Others;
    bool operator==(const Attachment&) const = default;
};

// " · · ": between the name and the path in the list.
inline const QString Separator = QStringLiteral(" \u00B7 \u00B7 ");
inline constexpr int NameLimit = 50;

// Judged by the last three characters of the path, upper-cased (so REPORT.JPEG is an "Other").
Icon iconFor(const QString& path);
// The image key of the list's picture for an icon ("Executables", "Pictures", ...).
QString iconKey(Icon icon);
// The numeric value a stored AttachPic reads as; anything that is not 1 to 5 is Others.
Icon iconFromStored(const QString& stored);

// The text of a list item: name, separator, path.
QString itemText(const Attachment& a);

// The attachments of the entry whose key is key, in table order (code VK222). After a failure (reported)
// the list is empty.
bool ReadAttachments(store::StoreContext& ctx, qint64 key, QList<Attachment>& list);
// Replaces every attachment row of the entry with list, in one transaction (code VK203): after the last
// failed attempt the stored rows are those from before.
// When expected is given (the list as the screen read it), the stored rows are read again first, under
// the write lock of the same transaction: when they differ (another workstation saved meanwhile),
// nothing is written, changed (when given) is set and false is returned without a report.
bool SaveAttachments(store::StoreContext& ctx, qint64 key, const QList<Attachment>& list,
                     const QList<Attachment>* expected = nullptr, bool* changed = nullptr);
// Whether the entry has any attachment row; false when the read fails (not reported).
bool HasAttachments(store::StoreContext& ctx, qint64 key);

// The path to store for a chosen file: a file under a network mount is named by the remote name of the
// mount, so that other workstations reach it; the mount that counts is the longest mount point holding
// the path (a local file system mounted inside a network one stays local). Letter case is kept.
QString networkPath(const QString& path, const QList<platform::NetworkDrive>& mounts);

// What the naming screen decides about a typed description.
enum class NameCheck { Empty, InvalidCharacter, Duplicate, Accepted };
// The description as stored: trimmed, upper-cased, each apostrophe a grave accent.
QString storedName(const QString& typed);
// Empty: nothing typed; "·" or "|" in it: invalid; the stored form of it already among existing (the
// names of the list, compared in stored form): duplicate.
NameCheck checkName(const QString& typed, const QStringList& existing);

// What the signed-in account may do on the attachments screen (from the role rules of admin/).
struct Rights {
    bool add = true;
    bool remove = true;
    bool save = true;
    bool operator==(const Rights&) const = default;
};

// Whether opening the file would run it rather than show it: an executable file, a script (by its
// "#!" line or its extension) or a desktop launcher, or a file whose type by name or by contents is a
// program, a library, an AppImage, a script or a launcher (exec bit or not).
bool runsWhenOpened(const QString& path);

} // namespace vk::attachments
