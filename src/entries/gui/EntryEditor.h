#pragma once

// frmEntry: the entry editor, in add mode or in edit mode. It validates, saves through InsertEntry or
// UpdateEntry, raises the alert of the change and asks its owner to refresh the main window's list with
// the saved entry chosen. The category editor and the equipment screens are reached through hooks set by
// the owner.

#include "entries/EntryStore.h"

#include <QDialog>
#include <QLatin1StringView>
#include <QLineEdit>
#include <QPixmap>
#include <QSize>
#include <array>
#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;

namespace vk::generator {
class StrengthMeter;
}

namespace vk::entries {

class MaskedFields;

namespace names::frmEntry {
using Name = QLatin1StringView;
inline constexpr Name Window{"frmEntry"};
inline constexpr Name Combo1{"Combo1"};       // category choice
inline constexpr Name Label6{"Label6"};       // "Category:"
inline constexpr Name Command6{"Command6"};   // category editor
inline constexpr Name Picture8{"Picture8"};   // category picture
inline constexpr Name Picture7{"Picture7"};   // the field panel
inline constexpr Name Picture1{"Picture1"};   // the title strip, with the main window's logo
inline constexpr Name Text2{"Text2"};         // description
inline constexpr Name Label1{"Label1"};       // its caption
inline constexpr Name Command49{"Command49"}; // select equipment ID
inline constexpr Name Command1{"Command1"};   // view equipment
inline constexpr Name Frame1{"Frame1"};       // " Availability "
inline constexpr Name Option1{"Option1"};     // Public
inline constexpr Name Option2{"Option2"};     // Private
inline constexpr Name Check1{"Check1"};       // display discreetly
inline constexpr Name Command21{"Command21"}; // save
inline constexpr Name Command2{"Command2"};   // close
inline constexpr Name Picture10{"Picture10"}; // add banner
inline constexpr Name Picture9{"Picture9"};   // edit banner
// Scrolls the fields when the screen is too low for them.
inline constexpr Name Fields1{"Fields1"};
// After a reload: the values typed before it, not saved.
inline constexpr Name TypedValues{"TypedValues"};
// Field 1 to 4 and the notes, with their captions.
inline constexpr std::array<Name, 5> Fields{Name{"Text1"}, Name{"Text3"}, Name{"Text4"}, Name{"Text5"},
                                            Name{"Text6"}};
inline constexpr std::array<Name, 5> Captions{Name{"Label4"}, Name{"Label2"}, Name{"Label3"}, Name{"Label5"},
                                              Name{"Label8"}};
// The quick-fill buttons "&1" to "&6", below the visible area: Alt+1 to Alt+6.
inline constexpr std::array<Name, 6> QuickFill{Name{"Command3"},  Name{"Command15"}, Name{"Command16"},
                                               Name{"Command18"}, Name{"Command24"}, Name{"Command23"}};
// Beside field 1 to 4: the password generator for that field (also Ctrl+G in the field).
inline constexpr std::array<Name, 4> Generate{Name{"Generate1"}, Name{"Generate2"}, Name{"Generate3"},
                                              Name{"Generate4"}};
// Inside field 1 to 4, for the category's secret fields: reveal or mask that field (Ctrl+H: all of them).
inline constexpr std::array<Name, 4> Reveal{Name{"Reveal1"}, Name{"Reveal2"}, Name{"Reveal3"},
                                            Name{"Reveal4"}};
// Below the fields: how hard the value of the field last focused is to guess.
inline constexpr Name StrengthBar{"StrengthBar"};
inline constexpr Name StrengthText{"StrengthText"};
} // namespace names::frmEntry

// A one-line box whose edits are limited to a number of characters (CharacterLimit): a value longer than
// the limit, set by code, is shown whole and can be shortened, but no edit makes a text longer than the
// limit. Taking the focus selects the
// text from its first character over the length of its trimmed text. Enter asks for the next field.
class EditorLineEdit : public QLineEdit {
    Q_OBJECT

public:
    explicit EditorLineEdit(int limit, QWidget* parent = nullptr);
    // Shows text as it is, however long.
    void setShownText(const QString& text);
    int typingLimit() const { return m_limit; }

signals:
    void enterPressed();
    void focused();
    void generateAsked();  // Ctrl+G
    void revealAllAsked(); // Ctrl+H, which a line box would take as a backspace

protected:
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int m_limit;
};

struct EditorSetup {
    enum class Mode { Add = 0, Edit = 1 };
    Mode mode = Mode::Add;
    // Edit mode: the key carried by the list item the user chose, and that entry's stored values.
    qint64 key = 0;
    std::optional<EditableEntry> entry;
    QPixmap logo;
    bool discreet = false;             // the main window shows discreetly or hides
    bool categoryEditorEnabled = true; // by role and options
    bool bypassConfirm = false;        // no success message
    // The room the screen leaves for the editor, in logical pixels (its available area); empty: the
    // screen the editor opens on. A taller editor scrolls its fields; Save and Close stay in reach.
    QSize screenRoom;
};

struct EditorHooks {
    // Refreshes the main window's list and chooses the entry saved (by key when given, else by text).
    std::function<void(const QString& text, std::optional<qint64> key)> refresh;
    // The category editor, opened over the editor: it refreshes the category choice it is given.
    std::function<void(QComboBox& categoryChoice)> categoryEditor;
    // The equipment picker (its choice goes into field 1) and the equipment add-in's view of an ID.
    std::function<void(QLineEdit& field1)> selectEquipment;
    std::function<void(const QString& equipmentId)> viewEquipment;
    // Runs a dialog opened over the editor modally (the password generator); returns its result.
    std::function<int(QDialog& dialog)> runModal;
};

class EntryEditor : public QDialog {
    Q_OBJECT

public:
    EntryEditor(store::StoreContext& ctx, EditorSetup setup, EditorHooks hooks, QWidget* parent = nullptr);

    static inline const QColor NormalColour{0, 0, 0};
    static inline const QColor DiscreetColour{224, 224, 224};
    static constexpr int FieldLimit = 50;

    // The handlers, also reachable by tests and by the screens that open above the editor.
    void categoryChosen();
    void save();
    void quickFill(int number); // 1..6
    void openCategoryEditor();
    void selectEquipment();
    void viewEquipment();
    // Fills field i (0..3) with a value made by the password generator, when its OK closes it.
    void generateInto(int i);

    QComboBox* categoryChoice() const { return m_category; }
    QLineEdit* description() const { return m_description; }
    QLineEdit* field(int i) const { return m_fields[static_cast<std::size_t>(i)]; }
    QPlainTextEdit* notes() const { return m_notes; }
    QLabel* caption(int i) const { return m_captions[static_cast<std::size_t>(i)]; } // 0..3 fields, 4 notes
    QLabel* descriptionCaption() const { return m_descriptionCaption; }
    generator::StrengthMeter* strength() const { return m_strength; }
    MaskedFields* masks() const { return m_masks; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void build();
    void prepareAdd();
    void prepareEdit();
    void setDiscreet(bool on);
    void focusAfter(int boxIndex);
    EntryValues values() const;
    // Whether the user agrees to make another account's public entry private.
    bool privateTakeOverAgreed();
    // After a save found the entry changed or deleted on another workstation.
    void resolveConflict(const EditConflict& conflict);
    // Shows the entry as it is stored now; the values typed so far stay shown beside it.
    bool reload();
    void fitScreen();
    void showEntry(const EditableEntry& entry);
    void refreshCategoryChoice();
    void showStrength(int i);

    store::StoreContext& m_ctx;
    EditorSetup m_setup;
    EditorHooks m_hooks;
    QString m_startingDescription;

    QComboBox* m_category = nullptr;
    QPushButton* m_categoryEditor = nullptr;
    QLabel* m_picture = nullptr;
    QLabel* m_title = nullptr;
    QFrame* m_panel = nullptr;
    QLabel* m_descriptionCaption = nullptr;
    EditorLineEdit* m_description = nullptr;
    std::array<EditorLineEdit*, 4> m_fields{};
    std::array<QLabel*, 5> m_captions{};
    QPlainTextEdit* m_notes = nullptr;
    QPushButton* m_pickEquipment = nullptr;
    QPushButton* m_viewEquipment = nullptr;
    QRadioButton* m_public = nullptr;
    QRadioButton* m_private = nullptr;
    QCheckBox* m_discreet = nullptr;
    QLabel* m_addBanner = nullptr;
    QLabel* m_editBanner = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_content = nullptr;
    QWidget* m_bottom = nullptr;
    QWidget* m_typedBox = nullptr;
    QPlainTextEdit* m_typed = nullptr;
    std::array<QPushButton*, 4> m_generate{};
    generator::StrengthMeter* m_strength = nullptr;
    MaskedFields* m_masks = nullptr;
    int m_strengthField = -1; // the field whose strength is shown
};

} // namespace vk::entries
