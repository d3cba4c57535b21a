#pragma once

// frmEditor: the category editor. It lists every category, shows and edits the six captions of the
// chosen one and which of its four user-defined fields are secret, creates categories through the new
// category screen and deletes unused ones.

#include "categories/CategoryStore.h"
#include "categories/gui/CategoryScreens.h"
#include "platform/Ports.h"

#include <QDialog>
#include <QPixmap>
#include <array>

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace vk::categories {

namespace names::frmEditor {
using Name = QLatin1StringView;
inline constexpr Name Window{"frmEditor"};
inline constexpr Name List1{"List1"};
inline constexpr Name Label35{"Label35"};   // count
inline constexpr Name Picture1{"Picture1"}; // logo
// Field (1) to Field (6).
inline constexpr std::array<Name, 6> Fields{Name{"Text2"}, Name{"Text1"}, Name{"Text3"},
                                            Name{"Text4"}, Name{"Text5"}, Name{"Text6"}};
// Beside Field (2) to (5), the entries' field 1 to 4: whether the field is secret (shown masked).
inline constexpr std::array<Name, 4> Secrets{Name{"Secret1"}, Name{"Secret2"}, Name{"Secret3"},
                                             Name{"Secret4"}};
inline constexpr Name Command10{"Command10"}; // new
inline constexpr Name Command11{"Command11"}; // edit
inline constexpr Name Command8{"Command8"};   // delete
inline constexpr Name Command21{"Command21"}; // save
inline constexpr Name Command1{"Command1"};   // cancel
inline constexpr Name Command2{"Command2"};   // close
} // namespace names::frmEditor

// Values kept for the whole run of the add-in.
struct CategoryRunState {
    bool editorActivated = false; // the editor showed its first category once
    QString lastCreatedCategory;  // set by the new category screen
};

struct CategoryEditorSetup {
    QPixmap logo;
    bool bypassConfirm = false;
    QComboBox* filter = nullptr;      // the main window's
    QComboBox* entryEditor = nullptr; // the entry editor's category choice, which opened the editor
};

class CategoryEditor : public QDialog {
    Q_OBJECT

public:
    CategoryEditor(store::StoreContext& ctx, platform::ModalRunner& modal, CategoryRunState& run,
                   CategoryEditorSetup setup, QWidget* parent = nullptr);

    void select(const QString& name);
    void categoryChosen();
    void edit();
    void save();
    void cancel();
    void newCategory();
    void deleteCategory();

    bool editing() const { return m_editing; }
    QListWidget* list() const { return m_list; }
    QLineEdit* field(int i) const { return m_fields[static_cast<std::size_t>(i)]; }
    // The secret box of the entries' field i (0..3), beside Field (i + 2).
    QCheckBox* secret(int i) const { return m_secrets[static_cast<std::size_t>(i)]; }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void setEditing(bool on);
    void readDefinition();
    QString listText() const;
    CategoryLists lists() const;

    store::StoreContext& m_ctx;
    platform::ModalRunner& m_modal;
    CategoryRunState& m_run;
    CategoryEditorSetup m_setup;
    bool m_editing = false;
    // "1" while a new category is being created, "0" in edit mode: save writes only in edit mode.
    QString m_mode = QStringLiteral("0");

    QListWidget* m_list = nullptr;
    QLabel* m_count = nullptr;
    QLabel* m_logo = nullptr;
    std::array<QLineEdit*, 6> m_fields{};
    std::array<QCheckBox*, 4> m_secrets{};
    QPushButton* m_new = nullptr;
    QPushButton* m_edit = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_close = nullptr;
};

} // namespace vk::categories
