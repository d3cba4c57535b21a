#pragma once

// Scripted stand-ins for the platform ports and a fake console component. The site of real database
// files is SiteFixture.h (the store's context) or AddinFixture.h (a whole AddinState).

#include "automation/Components.h"
#include "platform/Ports.h"

#include <QDialog>
#include <QHash>
#include <QImage>
#include <QList>
#include <QSet>
#include <QVariant>
#include <atomic>
#include <functional>
#include <memory>

namespace vk::test {

struct ShownMessage {
    QString text;
    QString title;
    platform::Icon icon;
    platform::Buttons buttons;
};

class ScriptedMessageBox final : public platform::MessageBox {
public:
    platform::Answer show(const QString& text, const QString& title, platform::Icon icon,
                          platform::Buttons buttons, platform::Answer defaultAnswer) override {
        shown.append({text, title, icon, buttons});
        if (onShow)
            onShow(shown.last());
        if (!answers.isEmpty())
            return answers.takeFirst();
        return defaultAnswer;
    }
    QList<ShownMessage> shown;
    QList<platform::Answer> answers;
    std::function<void(const ShownMessage&)> onShow;
};

// Runs the next queued callback against the dialog, then closes it; nested dialogs take the next one.
class ScriptedModalRunner final : public platform::ModalRunner {
public:
    int run(QDialog& dialog) override {
        ran.append(dialog.objectName());
        dialog.setModal(true);
        dialog.show();
        if (!callbacks.isEmpty()) {
            auto cb = callbacks.takeFirst();
            cb(dialog);
        }
        const int result = dialog.result();
        dialog.hide();
        return result;
    }
    QList<std::function<void(QDialog&)>> callbacks;
    QStringList ran;
};

class MemoryClipboard final : public platform::Clipboard {
public:
    void setText(const QString& t) override {
        m_text = t;
        m_secret = false;
    }
    void setSecret(const QString& t) override {
        m_text = t;
        m_secret = true;
    }
    void clear() override {
        m_text.clear();
        m_image = QImage();
        m_secret = false;
        ++clears;
    }
    QString text() const override { return m_text; }
    void setImage(const QImage& i) override {
        m_image = i;
        m_secret = false;
    }
    QImage image() const override { return m_image; }
    void clearSelection() override { ++selectionClears; }
    // Whether what the clipboard holds was put there marked as a secret.
    bool secret() const { return m_secret; }
    int clears = 0;
    int selectionClears = 0;

private:
    QString m_text;
    QImage m_image;
    bool m_secret = false;
};

class RecordingShell final : public platform::Shell {
public:
    bool open(const QString& path) override {
        opened.append(path);
        return result;
    }
    QStringList opened;
    bool result = true;
};

class MemorySettings final : public platform::UserSettings {
public:
    void createKey(const QString& keyPath) override { keys.insert(keyPath); }
    QVariant read(const QString& keyPath, const QString& name) const override {
        return values.value(keyPath + QLatin1Char('|') + name);
    }
    void write(const QString& keyPath, const QString& name, const QVariant& value) override {
        if (!keys.contains(keyPath))
            return; // as the registry: a value needs its key
        values.insert(keyPath + QLatin1Char('|') + name, value);
    }
    QSet<QString> keys;
    QHash<QString, QVariant> values;
};

class FixedScreen final : public platform::ScreenInfo {
public:
    platform::ScreenMetrics metrics() const override { return m; }
    platform::ScreenMetrics m;
};

class ScriptedFileDialogs final : public platform::FileDialogs {
public:
    QString openFile(QWidget*, const QString&, const QString&, const QString&) override {
        return next(QStringLiteral("open"));
    }
    QString saveFile(QWidget*, const QString&, const QString&, const QString&) override {
        return next(QStringLiteral("save"));
    }
    QString chooseFolder(QWidget*, const QString&, const QString&) override {
        return next(QStringLiteral("folder"));
    }
    QString pickFileName(QWidget*, const QString&, const QString&, const QString&) override {
        return next(QStringLiteral("pick"));
    }
    QStringList answers;
    // The kind of each dialog shown: "open", "save" (asks before replacing a file), "folder", "pick".
    QStringList kinds;

private:
    QString next(const QString& kind) {
        kinds << kind;
        return answers.isEmpty() ? QString() : answers.takeFirst();
    }
};

class FixedDrives final : public platform::NetworkDrives {
public:
    QList<platform::NetworkDrive> connected() const override { return drives; }
    QList<platform::NetworkDrive> drives;
};

class FixedClock final : public platform::Clock {
public:
    QDateTime now() const override { return at; }
    QDateTime at = QDateTime(QDate(2015, 3, 14), QTime(14, 5, 9));
};

class FakeInstanceLock final : public platform::InstanceLock {
public:
    bool tryAcquire() override { return available; }
    bool available = true;
};

class RecordingProcess final : public platform::ProcessControl {
public:
    void end(int code) override {
        m_ended = true;
        exitCode = code;
    }
    bool ended() const override { return m_ended; }
    int exitCode = -1;

private:
    bool m_ended = false;
};

// Counts how often the busy pointer was shown, and whether it is shown now.
class CountingBusy final : public platform::BusyIndicator {
public:
    void begin() override {
        ++depth;
        ++shown;
    }
    void end() override { --depth; }
    int depth = 0;
    int shown = 0;
};

// A notification area that is there unless a test takes it away.
class FixedTray final : public platform::NotificationArea {
public:
    bool available() const override { return present; }
    bool present = true;
};

// The desktop session's signals, sent by a test.
class ScriptedSessionEvents final : public platform::SessionEvents {
public:
    void watch() override { ++watched; }
    void send(platform::SessionEvent event) { emit userAway(event); }
    int watched = 0;
};

struct TestPorts {
    ScriptedMessageBox messageBox;
    ScriptedModalRunner modal;
    MemoryClipboard clipboard;
    RecordingShell shell;
    MemorySettings settings;
    FixedScreen screen;
    ScriptedFileDialogs files;
    FixedDrives drives;
    FixedClock clock;
    FakeInstanceLock lock;
    RecordingProcess process;
    CountingBusy busy;
    FixedTray tray;
    ScriptedSessionEvents session;
    platform::Ports ports() {
        return platform::Ports{messageBox, modal, clipboard, shell,   settings, screen, files,
                               drives,     clock, lock,      process, busy,     tray,   session};
    }
};

// One CAlert call, its eleven arguments in order.
struct AlertCall {
    QString alertReminderPath;
    QString userDbFolder;
    QString accountNumber;
    QString accountName;
    QString sender;
    QString notify;
    QString due;
    qint16 priority = 0;
    QString message;
    QString progId;
    QString item;
};

// One RemCreate call, its ten arguments in order.
struct ReminderCall {
    QString userDbFolder;
    QString accountName;
    QString today;
    QString due;
    QString empty;
    int calendarMode = -1;
    QString progId;
    QString description;
    QString accountNumber;
    QString alertReminderPath;
};

// An in-process console component: a reversible encoding without apostrophes, a log kept in memory,
// and a switch to make a chosen call fail.
struct FakeHostLog {
    QStringList lines; // "account|line"
    QStringList paths; // folders given to ZuvoPath
    // Counted from the search's decoding threads too.
    std::atomic<int> encodeCalls = 0;
    std::atomic<int> decodeCalls = 0;
    QList<AlertCall> alerts;                         // the CAlert calls that returned normally
    QStringList users;                               // DetUser: "name|email|title|number"
    QList<ReminderCall> reminders;                   // the RemCreate calls that returned normally
    QStringList browsed;                             // the addresses gBrowser opened
    std::function<void(const QString& call)> failOn; // may throw
};

std::unique_ptr<automation::HostComponent> makeFakeHost(std::shared_ptr<FakeHostLog> log);

} // namespace vk::test
