/*
 * Builds the modal dialog that picks an account, a kind of change and a priority for one alert
 * condition, then saves it through SaveAlertCondition. The three lists are filled once in the
 * constructor. editCondition() records the previous condition and preselects its values, and
 * save() passes the new choice together with that recorded condition (none when adding) to the
 * store. A saved condition accepts the dialog; an existing one shows a message and the dialog
 * stays open.
 */
#include "alerts/gui/AlertConditionEditor.h"

#include "alerts/gui/AlertScreenNames.h"
#include "widgets/Buttons.h"
#include "widgets/DesignFonts.h"
#include "widgets/LogoBand.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace vk::alerts {

namespace n = names::frmAlertNew;

namespace {

// A choose-only list of the given texts, sorted without regard to letter case, with nothing chosen.
QComboBox* chooser(QWidget* parent, const QString& name, const QString& tooltip, QStringList items) {
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->setEditable(false);
    box->setToolTip(tooltip);
    // The list arrives by value, so sorting it leaves the caller's list untouched; a
    // case-insensitive order puts "apple" before "Banana".
    std::sort(items.begin(), items.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    box->addItems(items);
    // No item is chosen at first, so save() refuses until the user picks one in each list.
    box->setCurrentIndex(-1);
    // Asks for room for about 18 characters, whatever the items' length.
    box->setMinimumContentsLength(18);
    return box;
}

// Selects the first item that sameName matches to text; with no match the choice is cleared rather
// than left at an earlier value.
void choose(QComboBox* box, const QString& text) {
    for (int i = 0; i < box->count(); ++i)
        if (sameName(box->itemText(i), text)) {
            box->setCurrentIndex(i);
            return;
        }
    box->setCurrentIndex(-1);
}

} // namespace

AlertConditionEditor::AlertConditionEditor(store::StoreContext& ctx, const platform::ScreenMetrics& screen,
                                           const QPixmap& logo, QWidget* parent)
    // A fixed dialog without a window menu.
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_ctx(ctx) {
    widgets::useDesignFonts();
    setObjectName(n::Window);
    setWindowTitle(QStringLiteral("Alert Condition"));
    setModal(true);

    // With large fonts the logo moves 40 twips down and 100 to the right.
    QFrame* strip =
        widgets::logoBand(this, logo,
                          {.logoName = n::Picture1,
                           .minimumHeight = 24,
                           .margins = widgets::movedWithLargeFonts(QMargins(0, 4, 16, 4), screen, 40, 100)});

    // A failed account load gives an empty list instead of stopping the dialog from opening.
    m_user = chooser(this, n::Combo1, QStringLiteral("Select user."),
                     LoadAlertUsers(m_ctx).value_or(QStringList()));
    m_type = chooser(this, n::Combo2, QStringLiteral("Select type."), AlertTypes);
    m_priority = chooser(this, n::Combo3, QStringLiteral("Select priority."), AlertPriorities);

    auto* form = new QGridLayout;
    form->addWidget(new QLabel(QStringLiteral("Set an alert for:"), this), 0, 0);
    form->addWidget(m_user, 1, 0);
    form->addWidget(new QLabel(QStringLiteral("When a record is:"), this), 2, 0);
    form->addWidget(m_type, 3, 0);
    form->addWidget(new QLabel(QStringLiteral("Set Priority to:"), this), 4, 0);
    form->addWidget(m_priority, 5, 0);

    QPushButton* saveButton = widgets::button(this, n::Command16, QStringLiteral("&Save"),
                                              QStringLiteral("Save alert."), {}, widgets::AutoDefault::On);
    QPushButton* cancel =
        widgets::button(this, n::Command15, QStringLiteral("&Cancel"), QStringLiteral("Cancel."));
    // Esc is the dialog's own reject; Enter saves.
    saveButton->setDefault(true);
    connect(saveButton, &QPushButton::clicked, this, &AlertConditionEditor::save);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(saveButton);
    buttons->addStretch();
    buttons->addWidget(cancel);

    QVBoxLayout* body = widgets::bandOverBody(this, strip);
    body->addLayout(form);
    body->addSpacing(8);
    body->addLayout(buttons);
}

void AlertConditionEditor::editCondition(const AlertCondition& previous) {
    // Recorded before the lists are touched, so editing() is true even when none of the values is
    // found in its list.
    m_previous = previous;
    choose(m_user, previous.user);
    choose(m_type, previous.type);
    choose(m_priority, previous.priority);
}

void AlertConditionEditor::save() {
    // Checked in the order account, type, priority; the first list without a choice takes the
    // focus and nothing is saved.
    for (QComboBox* box : {m_user, m_type, m_priority})
        if (box->currentText().trimmed().isEmpty()) {
            box->setFocus();
            return;
        }
    // The aggregate order is type, user, priority, the same order in which the conditions screen
    // fills and reads its columns.
    const AlertCondition chosen{m_type->currentText().trimmed(), m_user->currentText().trimmed(),
                                m_priority->currentText().trimmed()};
    switch (SaveAlertCondition(m_ctx, chosen, m_previous)) {
    case SaveOutcome::Saved:
        accept();
        return;
    case SaveOutcome::Exists:
        m_ctx.messageBox.show(QStringLiteral("An alert already exists for this user and type."),
                              QStringLiteral("Alert Exists"), platform::Icon::Error, platform::Buttons::Ok,
                              platform::Answer::Ok);
        return;
    case SaveOutcome::Failed:
        // The failure has been reported; the choices stay for another try.
        return;
    }
}

} // namespace vk::alerts
