// vorakeep: the add-in's program. The console reaches it on the session bus, which starts it on demand
// with --automation.

#include "addin/AddinProcess.h"
#include "addin/MainWindow.h"
#include "exchange/ExchangeCommand.h"
#include "platform/QtPorts.h"
#include "platform/SecretClipboard.h"
#include "store/Locations.h"
#include "store/WipeKeysOnEnd.h"

#include <QApplication>
#include <QMessageBox>
#include <QTextStream>
#include <cstdio>
#include <cstring>
#include <sys/prctl.h>

int main(int argc, char** argv) {
    // The process holds the database key and decoded entries: no core dump, and no other process of the
    // same user attaches to it or reads its memory.
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    // The version for scripts and support, before anything needs a display or the bus.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("vorakeep %s\n", VK_VERSION_TEXT);
        return 0;
    }
    // Import and export for administrators' scripts: no display, no bus, no window.
    if (argc >= 2 && vk::exchange::isExchangeCommand(QString::fromLocal8Bit(argv[1]))) {
        QCoreApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("vorakeep"));
        QTextStream out(stdout);
        QTextStream err(stderr);
        return vk::exchange::runExchangeCommand(QCoreApplication::arguments().mid(1), out, err);
    }
    // The console's automation calls need no screen: without a display the add-in still answers them.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vorakeep"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VK_VERSION_TEXT));
    // The process ends through clsMain.Drop or the windows' own exit paths, not when a window closes.
    QApplication::setQuitOnLastWindowClosed(false);

    const QStringList arguments = QCoreApplication::arguments();
    // The desktop menu's launcher has no terminal: when it cannot open the add-in, the reason is shown
    // in a message box of the program's own.
    if (arguments.size() == 3 && arguments[1] == QLatin1String("--launch-failed")) {
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Vorakeep"),
                        QStringLiteral("Vorakeep could not be opened."), QMessageBox::Ok);
        box.setObjectName(QStringLiteral("launchFailed"));
        box.setInformativeText(arguments[2]);
        box.setTextFormat(Qt::PlainText);
        box.exec();
        return 0;
    }
    if (!arguments.contains(QStringLiteral("--automation"))) {
        std::fprintf(stderr, "vorakeep is an add-in of the Zuvo console and is started by it.\n"
                             "usage: vorakeep --automation\n"
                             "       vorakeep --launch-failed TEXT   (shows why the menu entry failed)\n"
                             "       vorakeep import --site DIR --user NAME [--category NAME] FILE\n"
                             "       vorakeep export --site DIR --user NAME --format csv|keepass-xml FILE\n"
                             "       vorakeep import --help | vorakeep export --help\n"
                             "       vorakeep --version\n");
        return 2;
    }

    vk::platform::QtPorts qtPorts;
    const vk::platform::Ports real = qtPorts.ports();
    // Every way out of the process (Drop, the windows' exits) goes through this port.
    vk::store::WipeKeysOnEnd wipingEnd(real.process);
    vk::platform::ClearSecretOnEnd clearingEnd(wipingEnd);
    const vk::platform::Ports ports{real.messageBox, real.modal,        real.clipboard, real.shell,
                                    real.settings,   real.screen,       real.files,     real.drives,
                                    real.clock,      real.instanceLock, clearingEnd,    real.busy,
                                    real.tray,       real.session};
    vk::addin::AddinProcess process(ports,
                                    vk::store::programFolderOf(QCoreApplication::applicationDirPath()));
    qtPorts.setMainWindow([&process]() -> QWidget* { return process.mainWindow(); });
    wipingEnd.setEngine(&process.state().store.engine);
    clearingEnd.setClipboard(&process.state().clipboard);
    process.enableMainWindow();
    QString error;
    if (!process.publish(QDBusConnection::sessionBus(), &error)) {
        std::fprintf(stderr, "vorakeep: %s\n", qPrintable(error));
        return 1;
    }
    return app.exec();
}
