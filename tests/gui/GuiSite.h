#pragma once

// A site of real encrypted databases with a few entries, for the main window's tests: the entries are
// written by the add-in's own InsertEntry through the fake console component.

#include "AddinFixture.h"
#include "addin/MainWindow.h"
#include "addin/StartupSequence.h"
#include "entries/EntryStore.h"
#include "entries/gui/EntryListPanel.h"
#include "store/Engine.h"
#include "store/Schema.h"

#include <QListWidget>
#include <QtTest>

namespace vk::test {

struct Entry {
    QString description;
    QString category;
    std::array<QString, 4> fields;
    QString notes;
    bool isPrivate = false;
    QString owner = QStringLiteral("jsmith"); // the account that saves it
};

class GuiSite : public AddinFixture {
public:
    addin::AddinState& st() { return *state; }

    // Writes an entry as its owner saves it; returns its key.
    qint64 add(const Entry& e) {
        const QString signedIn = state->console.user.item[2];
        state->console.user.item[2] = e.owner;
        entries::EntryValues v;
        v.description = e.description;
        v.fields = e.fields;
        v.notes = e.notes;
        v.category = e.category;
        v.isPrivate = e.isPrivate;
        qint64 key = -1;
        const bool ok = entries::InsertEntry(state->store, v, &key) == entries::SaveResult::Saved;
        state->console.user.item[2] = signedIn;
        if (!ok)
            qFatal("could not write the entry %s", qPrintable(e.description));
        return key;
    }

    // The entries most tests need: public ones in three categories, a private one of the signed-in
    // account (jsmith) and a private one of another account.
    void addUsualEntries() {
        add({QStringLiteral("Bank Login"),
             QStringLiteral("WEB SITE"),
             {QStringLiteral("www.bank.example"), QStringLiteral("jsmith"), QStringLiteral("s3cret"),
              QStringLiteral("jsmith@bank.example")},
             QStringLiteral("Main account.")});
        add({QStringLiteral("Boiler Controller"),
             QStringLiteral("EQUIPMENT"),
             {QStringLiteral("BLR-3"), QStringLiteral("operator"), QStringLiteral("Steam!42"),
              QStringLiteral("10.20.0.15")},
             QStringLiteral("Port 8080.")});
        add({QStringLiteral("Owner's PIN"),
             QStringLiteral("credit card"),
             {QStringLiteral("Fuel Card"), QStringLiteral("4111"), QStringLiteral("12/27"),
              QStringLiteral("123")},
             QStringLiteral("Keep safe.")});
        add({QStringLiteral("My Own Secret"),
             QStringLiteral("HOME"),
             {},
             QString(),
             true,
             QStringLiteral("jsmith")});
        add({QStringLiteral("Admin Only"),
             QStringLiteral("HOME"),
             {},
             QString(),
             true,
             QStringLiteral("ADMIN")});
    }

    void setOption(const QString& key, const QString& value) {
        store::Database db(engine, store::joinPath(folder(), store::SecurityDbFile));
        db.execute(QStringLiteral("Update vkKeys set KeyValue = %1 where Key = %2")
                       .arg(store::quoted(value), store::quoted(key)));
        db.close();
    }

    void addAttachment(qint64 entryKey) {
        store::Database db(engine, store::joinPath(folder(), store::DataDbFile));
        db.execute(QStringLiteral("Insert into eAttach (eID, AttachName, AttachPath, AttachPic) values (%1, "
                                  "'MANUAL', '/tmp/manual.pdf', '0')")
                       .arg(store::quoted(QString::number(entryKey))));
        db.close();
    }

    bool hasKey(const QString& key) {
        store::Database db(engine, store::joinPath(folder(), store::SecurityDbFile));
        store::Recordset rs =
            db.openRecordset(QStringLiteral("SELECT * from vkKeys where Key = ") + store::quoted(key));
        const bool found = !rs.eof();
        rs.close();
        db.close();
        return found;
    }
};

// The main window of a site with the usual entries (and what prepare adds), after start-up, with the
// start-up's messages forgotten; shown when asked.
struct MainOnSite {
    GuiSite site;
    std::unique_ptr<addin::MainWindow> window;

    explicit MainOnSite(const std::function<void(GuiSite&)>& prepare = {}, bool shown = false) {
        site.addUsualEntries();
        if (prepare)
            prepare(site);
        window = std::make_unique<addin::MainWindow>(site.st());
        addin::StartupSequence(site.st(), *window).run();
        if (shown)
            window->show();
        site.ports.messageBox.shown.clear();
    }
    entries::EntryListView* list() { return window->listPanel().list(); }
    QStringList items() { return window->listPanel().items(); }
    void select(const QString& item) {
        const auto found = list()->findItems(item, Qt::MatchExactly);
        QVERIFY2(found.size() == 1, qPrintable(item));
        list()->setCurrentItem(found.first());
    }
};

template <typename T> T* child(QObject& parent, const QString& name) {
    T* found = parent.findChild<T*>(name);
    if (!found)
        qFatal("no control %s", qPrintable(name));
    return found;
}

} // namespace vk::test
