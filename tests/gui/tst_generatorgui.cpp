#include "GuiSite.h"
#include "entries/MainWindowNames.h"
#include "entries/gui/EntryEditor.h"
#include "generator/gui/GeneratorDialog.h"
#include "generator/gui/StrengthMeter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

using namespace vk;
using entries::EntryEditor;
using generator::GeneratorDialog;

namespace e = entries::names::frmEntry;
namespace g = generator::names::Generator;
namespace m = entries::names::frmMain;

namespace {

struct Main : test::MainOnSite {
    Main() : MainOnSite({}, true) {}
    // Opens the editor for a new entry of the category WEB SITE and runs body against it.
    void openEditor(const std::function<void(EntryEditor&)>& body) {
        bool ran = false;
        site.ports.modal.callbacks.append([&](QDialog& d) {
            auto* editor = qobject_cast<EntryEditor*>(&d);
            QVERIFY(editor);
            QVERIFY(QTest::qWaitForWindowActive(editor));
            editor->categoryChoice()->setCurrentIndex(
                editor->categoryChoice()->findText(QStringLiteral("WEB SITE")));
            body(*editor);
            ran = true;
        });
        QTest::mouseClick(window->button(m::Command10), Qt::LeftButton);
        QVERIFY(ran);
    }
    // Answers the next generator with body, then the button named.
    void answerGenerator(const std::function<void(GeneratorDialog&)>& body, QLatin1StringView button) {
        site.ports.modal.callbacks.append([body, button](QDialog& d) {
            auto* dialog = qobject_cast<GeneratorDialog*>(&d);
            QVERIFY(dialog);
            body(*dialog);
            QTest::mouseClick(test::child<QPushButton>(*dialog, button), Qt::LeftButton);
        });
    }
};

} // namespace

class TestGeneratorGui : public QObject {
    Q_OBJECT

private slots:
    // Ctrl+G in a field opens the generator for that field; OK puts its value, within the field's limit,
    // into the field, and the strength bar shows it.
    void ctrlGFillsTheFocusedField() {
        Main w;
        QString made;
        w.openEditor([&](EntryEditor& ed) {
            auto* field = ed.field(2);
            field->setFocus();
            QVERIFY(field->hasFocus());
            auto* bar = test::child<QProgressBar>(ed, e::StrengthBar);
            QCOMPARE(bar->value(), 0);
            w.answerGenerator(
                [&](GeneratorDialog& dialog) {
                    auto* length = test::child<QSpinBox>(dialog, g::Length);
                    QCOMPARE(length->maximum(), EntryEditor::FieldLimit);
                    length->setValue(EntryEditor::FieldLimit + 10); // refused by the box
                    QCOMPARE(length->value(), EntryEditor::FieldLimit);
                    made = dialog.value();
                },
                g::Ok);
            QTest::keyClick(field, Qt::Key_G, Qt::ControlModifier);
            QCOMPARE(w.site.ports.modal.ran.count(QString(g::Window)), 1);
            QCOMPARE(made.size(), EntryEditor::FieldLimit);
            QCOMPARE(field->text(), made);
            QVERIFY(!made.contains(QChar(0x20AC)) && !made.contains(QLatin1Char('\'')));
            QVERIFY(ed.field(1)->text().isEmpty());
            QVERIFY(bar->value() > 50);
            QVERIFY(!test::child<QLabel>(ed, e::StrengthText)->text().isEmpty());
            // Saved, the value reads back as it was shown.
            ed.description()->setText(QStringLiteral("Generated"));
            QTest::mouseClick(test::child<QPushButton>(ed, e::Command21), Qt::LeftButton);
        });
        std::optional<entries::EditableEntry> entry;
        auto* list = w.list();
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text() == QStringLiteral("GENERATED"))
                QVERIFY(entries::ReadEntryForEdit(w.site.st().store,
                                                  list->item(i)->data(Qt::UserRole).toLongLong(), entry));
        QVERIFY(entry);
        QCOMPARE(entry->fields[2], made);
    }

    // The button beside a field does the same for its own field; a passphrase too long for the field is
    // made with fewer words, and said so. Cancel leaves the field as it was.
    void buttonBesideTheField() {
        Main w;
        w.openEditor([&](EntryEditor& ed) {
            QString notice;
            w.answerGenerator(
                [&](GeneratorDialog& dialog) {
                    test::child<QCheckBox>(dialog, g::Passphrase)->setChecked(true);
                    test::child<QSpinBox>(dialog, g::Words)->setValue(12);
                    notice = test::child<QLabel>(dialog, g::Notice)->text();
                },
                g::Ok);
            QTest::mouseClick(test::child<QPushButton>(ed, e::Generate[3]), Qt::LeftButton);
            const QString value = ed.field(3)->text();
            QVERIFY(!value.isEmpty());
            QVERIFY(value.size() <= EntryEditor::FieldLimit);
            QVERIFY(!notice.isEmpty());
            QVERIFY(value.count(QLatin1Char('-')) < 11);

            ed.field(0)->setText(QStringLiteral("kept"));
            w.answerGenerator([](GeneratorDialog&) {}, g::Cancel);
            QTest::mouseClick(test::child<QPushButton>(ed, e::Generate[0]), Qt::LeftButton);
            QCOMPARE(ed.field(0)->text(), QStringLiteral("kept"));
            QCOMPARE(w.site.ports.modal.ran.count(QString(g::Window)), 2);
        });
    }

    // The bar follows what the user types in the focused field, and moves to the field focused next.
    void strengthFollowsTyping() {
        Main w;
        w.openEditor([&](EntryEditor& ed) {
            auto* bar = test::child<QProgressBar>(ed, e::StrengthBar);
            auto* words = test::child<QLabel>(ed, e::StrengthText);
            auto* field = ed.field(1);
            field->setFocus();
            QTest::keyClicks(field, QStringLiteral("pass"));
            const int weak = bar->value();
            QVERIFY(weak > 0);
            QTest::keyClicks(field, QStringLiteral("W0rd#Zq!82vLx"));
            QVERIFY2(bar->value() > weak, qPrintable(QString::number(bar->value())));
            QVERIFY(words->text().contains(QStringLiteral("to guess")));
            ed.field(2)->setFocus();
            QCOMPARE(bar->value(), 0);                    // the empty field 3
            QTest::keyClicks(field, QStringLiteral("x")); // not the field shown
            QCOMPARE(bar->value(), 0);
        });
    }

    // A dialog for a short field never offers more than the field takes.
    void dialogForAShortField() {
        GeneratorDialog dialog(6, nullptr, {QStringLiteral("cat"), QStringLiteral("dog")});
        QVERIFY(dialog.value().size() == 6);
        test::child<QCheckBox>(dialog, g::Passphrase)->setChecked(true);
        QVERIFY(dialog.value().size() <= 6);
        QVERIFY(test::child<QPushButton>(dialog, g::Ok)->isEnabled());
        test::child<QSpinBox>(dialog, g::Words)->setValue(3);
        QVERIFY(dialog.value().size() <= 6);
        QVERIFY(!test::child<QLabel>(dialog, g::Notice)->text().isEmpty());
        test::child<QLineEdit>(dialog, g::Separator)->setText(QStringLiteral("'"));
        QVERIFY(dialog.value().isEmpty());
        QVERIFY(!test::child<QPushButton>(dialog, g::Ok)->isEnabled());
    }
};

QTEST_MAIN(TestGeneratorGui)
#include "tst_generatorgui.moc"
