/*
 * Shows one entry's attachments in a flat tree list that is also the working copy. Each item
 * carries the name, path and icon kind as item data, and listed() rebuilds Attachment values from
 * them. load fills the list and records it in m_stored; add and removeSelected change only the
 * list; save writes the whole list with m_stored as the expected rows, so rows changed by another
 * workstation are merged instead of overwritten. changed() compares the list with m_stored, and
 * reject uses it before closing. Opening a file passes a file check and a warning for anything
 * that would run.
 */
#include "attachments/gui/AttachmentsScreen.h"

#include "attachments/gui/AttachmentNameScreen.h"
#include "widgets/Pictures.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vk::attachments {

namespace {

// The roles start above Qt::UserRole so they cannot clash with Qt's own roles; together they hold
// the three Attachment fields that listed() reads back.
enum Role { NameRole = Qt::UserRole + 1, PathRole, IconRole };
// Logo height in pixels; setLogo scales to it and keeps the aspect ratio.
constexpr int LogoHeight = 44;

QPushButton* button(QWidget* parent, const char* name, const QString& picture, const QString& tooltip) {
    auto* b = new QPushButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setIcon(widgets::icon(picture));
    b->setIconSize(QSize(24, 24));
    b->setMinimumSize(48, 36);
    b->setToolTip(tooltip);
    b->setAutoDefault(false);
    return b;
}

// A path that exists gets the desktop's own icon for it; exists() is also true for a folder.
QIcon fileIcon(const QString& path, Icon icon) {
    const QFileIconProvider provider;
    const QFileInfo info(path);
    if (info.exists())
        return provider.icon(info);
    // A file out of reach (another workstation's share, a removed file) gets a picture by its kind.
    return provider.icon(icon == Icon::Executables ? QFileIconProvider::Computer : QFileIconProvider::File);
}

} // namespace

AttachmentsScreen::AttachmentsScreen(store::StoreContext& ctx, platform::Ports ports, qint64 key,
                                     QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint),
      m_ctx(ctx), m_ports(ports), m_key(key) {
    setObjectName(QStringLiteral("frmAttach"));
    setWindowTitle(QStringLiteral("Attachments"));
    setModal(true);

    m_logo = new QLabel(this);
    m_logo->setObjectName(QStringLiteral("Picture3"));
    auto* caption = new QLabel(QStringLiteral("Associated Attachments:"), this);
    caption->setObjectName(QStringLiteral("Label1"));
    QFont bold = caption->font();
    bold.setBold(true);
    caption->setFont(bold);
    auto* note = new QLabel(QStringLiteral("Note: Attachments are not encrypted."), this);
    note->setObjectName(QStringLiteral("Label2"));

    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("TreeView1"));
    m_tree->setToolTip(QStringLiteral("Attachment listing."));
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(false);
    m_tree->setColumnCount(1);
    m_tree->setIconSize(QSize(20, 20));
    m_tree->installEventFilter(this);

    m_save = button(this, "Command26", QStringLiteral("save"), QStringLiteral("Click to SAVE attachments."));
    m_add = button(this, "Command5", QStringLiteral("attachments"),
                   QStringLiteral("Click to ADD a new attachment."));
    m_delete = button(this, "Command3", QStringLiteral("delete"),
                      QStringLiteral("Click to DELETE the selected attachment."));
    m_close = button(this, "Command25", QStringLiteral("exit"),
                     QStringLiteral("Click to CLOSE attachments window."));

    auto* top = new QHBoxLayout;
    auto* captions = new QVBoxLayout;
    captions->addWidget(caption);
    captions->addWidget(note);
    top->addLayout(captions);
    top->addStretch();
    top->addWidget(m_logo);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_save);
    buttons->addWidget(m_add);
    buttons->addWidget(m_delete);
    buttons->addStretch();
    buttons->addWidget(m_close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_tree, 1);
    layout->addLayout(buttons);
    resize(560, 380);

    connect(m_save, &QPushButton::clicked, this, &AttachmentsScreen::save);
    connect(m_add, &QPushButton::clicked, this, &AttachmentsScreen::add);
    connect(m_delete, &QPushButton::clicked, this, &AttachmentsScreen::removeSelected);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, &AttachmentsScreen::openSelected);
}

bool AttachmentsScreen::load() {
    m_tree->clear();
    QList<Attachment> list;
    const bool ok = ReadAttachments(m_ctx, m_key, list);
    for (const Attachment& a : list)
        append(a);
    // m_stored is taken from the list as built, so changed() starts false. After a failed read
    // both are empty.
    m_stored = listed();
    return ok;
}

void AttachmentsScreen::applyRights(const Rights& rights) {
    m_add->setEnabled(rights.add);
    m_delete->setEnabled(rights.remove);
    m_save->setEnabled(rights.save);
}

// The buttons are hidden rather than disabled: reject and the Delete key test visibility as well
// as the enabled state, so neither offers saving or deleting here.
void AttachmentsScreen::makeViewOnly() {
    for (QPushButton* b : {m_save, m_add, m_delete})
        b->hide();
}

void AttachmentsScreen::setLogo(const QPixmap& logo) {
    // A null pixmap leaves the logo shown before.
    if (!logo.isNull())
        m_logo->setPixmap(logo.scaledToHeight(LogoHeight, Qt::SmoothTransformation));
}

QList<Attachment> AttachmentsScreen::listed() const {
    QList<Attachment> list;
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = m_tree->topLevelItem(i);
        // The icon is cast back from the int that append stored, so comparisons with m_stored by
        // operator== see the same value.
        list.append({item->data(0, NameRole).toString(), item->data(0, PathRole).toString(),
                     Icon(item->data(0, IconRole).toInt())});
    }
    return list;
}

void AttachmentsScreen::append(const Attachment& a) {
    auto* item = new QTreeWidgetItem(m_tree, {itemText(a)});
    // The parts are kept beside the text: a path may hold anything, the separator included.
    item->setData(0, NameRole, a.name);
    item->setData(0, PathRole, a.path);
    item->setData(0, IconRole, static_cast<int>(a.icon));
    item->setIcon(0, fileIcon(a.path, a.icon));
    item->setToolTip(0, a.path);
}

void AttachmentsScreen::add() {
    const QString chosen = m_ports.files.openFile(this, QStringLiteral("Select File to Attach:"), QString(),
                                                  QStringLiteral("All files (*)"));
    // Nothing is attached when the picker returns blank text or the bare pattern "*.*".
    if (chosen.trimmed().isEmpty() || chosen.trimmed() == QLatin1String("*.*"))
        return;
    // The names come from the list as it stands now, so a name removed but not yet saved can be
    // used again.
    QStringList names;
    for (const Attachment& a : listed())
        names.append(a.name);
    AttachmentNameScreen naming(m_ports.messageBox, names, this);
    m_ports.modal.run(naming);
    // An empty description means the naming screen was cancelled.
    if (naming.description().isEmpty())
        return;
    // The icon is judged on the path as it will be stored, after a network mount is replaced by
    // its remote name.
    const QString path = networkPath(chosen.trimmed(), m_ports.drives.mountPoints());
    append({naming.description(), path, iconFor(path)});
}

void AttachmentsScreen::removeSelected() {
    QTreeWidgetItem* item = m_tree->currentItem();
    if (!item)
        return;
    // Deleting the item takes it out of the tree; the database sees the removal only through save.
    delete item;
    m_tree->setFocus();
}

void AttachmentsScreen::openSelected() {
    const QTreeWidgetItem* item = m_tree->currentItem();
    if (!item)
        return;
    // The stored path is trimmed before it is opened.
    open(item->data(0, PathRole).toString().trimmed());
}

void AttachmentsScreen::open(const QString& path) {
    auto failed = [this] {
        m_ports.messageBox.show(QStringLiteral("No associated application found for this type of file."),
                                QStringLiteral("Failed Execution"), platform::Icon::Error);
    };
    // Only a file is handed to the desktop: a folder, a device or a missing path is not opened.
    if (!QFileInfo(path).isFile()) {
        failed();
        return;
    }
    // Programs, scripts and launchers ask first, with No as the default; any answer but Yes stops
    // here.
    if (runsWhenOpened(path)) {
        const platform::Answer answer = m_ports.messageBox.show(
            QStringLiteral("The attachment \"%1\" is a program or a launcher: opening it runs it.\r\n"
                           "Do you want to run it?")
                .arg(path),
            QStringLiteral("Run Attachment"), platform::Icon::Exclamation, platform::Buttons::YesNo,
            platform::Answer::No);
        if (answer != platform::Answer::Yes)
            return;
    }
    // A false return from the shell gives the same message as a path that is not a file.
    if (!m_ports.shell.open(path))
        failed();
}

void AttachmentsScreen::save() {
    // The list is read once and used both for the write and, after success, as the new m_stored.
    const QList<Attachment> list = listed();
    bool changedElsewhere = false;
    // m_stored is passed as the expected rows. When the stored rows no longer match them, nothing
    // is written and changedElsewhere is set instead of a failure being reported.
    if (!SaveAttachments(m_ctx, m_key, list, &m_stored, &changedElsewhere)) {
        // Other failures were already reported by SaveAttachments; only this case needs a message
        // here.
        if (changedElsewhere)
            showChangedElsewhere(list);
        return; // a failure was reported; the working list stays
    }
    m_saved = true;
    // savedAny follows the list just written: it is false when every attachment was removed and
    // then saved.
    m_savedAny = !list.isEmpty();
    m_stored = list;
    // accept closes the dialog directly, so reject's unsaved-changes question never follows a
    // successful save.
    accept();
}

void AttachmentsScreen::showChangedElsewhere(const QList<Attachment>& mine) {
    // What this screen added and removed since it read the list, laid over the list as it is stored
    // now: neither workstation's change is lost, and nothing is written until Save is pressed again.
    QList<Attachment> added;
    QList<Attachment> removed;
    // Membership uses Attachment's operator==, so name, path and icon must all match. For example,
    // the same name with a changed path counts as one removed and one added.
    for (const Attachment& a : mine)
        if (!m_stored.contains(a))
            added.append(a);
    for (const Attachment& a : m_stored)
        if (!mine.contains(a))
            removed.append(a);
    // load replaces both the list and m_stored with the rows stored now, so the next Save is
    // checked against them.
    if (!load())
        return; // reported; the list shows what could be read
    // Walking backwards keeps the indexes still to be visited valid while items are taken out.
    for (int i = m_tree->topLevelItemCount() - 1; i >= 0; --i) {
        const QTreeWidgetItem* item = m_tree->topLevelItem(i);
        const Attachment a{item->data(0, NameRole).toString(), item->data(0, PathRole).toString(),
                           Icon(item->data(0, IconRole).toInt())};
        if (removed.contains(a))
            delete m_tree->takeTopLevelItem(i);
    }
    // Example: this screen added X and Y and removed Z, and the stored list is now W, X (another
    // path), Z. Z is taken out, Y is appended and this X is not, leaving W, X (another path), Y.
    QStringList names;
    for (const Attachment& a : listed())
        names.append(a.name);
    for (const Attachment& a : added)
        if (!names.contains(a.name)) // names stay unique; a name taken meanwhile keeps the stored file
            append(a);
    // The message comes after the merge, so the merged list is already on screen; changed() now
    // reports whatever the merge added or removed.
    m_ports.messageBox.show(
        QStringLiteral("Another workstation changed the attachments of this entry after you opened them, "
                       "so your changes were not saved.\r\nThe list now shows their changes together with "
                       "yours; press Save to store it."),
        QStringLiteral("Attachments Changed"), platform::Icon::Exclamation);
}

void AttachmentsScreen::reject() {
    // Only an account that may save is asked: for the others the list can only be looked at.
    if (changed() && m_save->isVisible() && m_save->isEnabled()) {
        // Cancel is passed as the default answer and keeps the screen open; No falls through and
        // closes without saving.
        const platform::Answer answer = m_ports.messageBox.show(
            QStringLiteral("The list of attachments has changes that are not saved.\r\n"
                           "Do you want to save them before closing?"),
            QStringLiteral("Unsaved Attachments"), platform::Icon::Question, platform::Buttons::YesNoCancel,
            platform::Answer::Cancel);
        if (answer == platform::Answer::Cancel)
            return;
        if (answer == platform::Answer::Yes) {
            save(); // closes the screen once saved; a failed save is reported and keeps it open
            return;
        }
    }
    QDialog::reject();
}

bool AttachmentsScreen::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_tree && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Delete acts only under the same gate as the button: visible, which makeViewOnly removes,
        // and enabled, which applyRights controls.
        if (key->key() == Qt::Key_Delete && m_delete->isVisible() && m_delete->isEnabled()) {
            removeSelected();
            return true;
        }
        // Return opens only when there is a current item; otherwise the key goes on to the dialog.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && m_tree->currentItem()) {
            openSelected();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace vk::attachments
