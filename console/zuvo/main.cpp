// zuvo: the console stand-in's launcher.
//
//   zuvo site create DIR [--server CONNINFO] [--demo]
//   zuvo site migrate DIR CONNINFO
//   zuvo site seal DIR
//   zuvo start --site DIR --user NAME [--alert TEXT]
//   zuvo call METHOD [ARG...]
//   zuvo inbox --site DIR --user NAME

#include "AddinBus.h"
#include "CommandError.h"
#include "ConsoleFiles.h"
#include "Inbox.h"
#include "ServerSite.h"
#include "Site.h"
#include "platform/Failure.h"
#include "store/Engine.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusVariant>
#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QTextStream>
#include <sys/prctl.h>
#include <utility>

namespace zuvo {

namespace {

// Every usage error appends this text after its own message (see usage).
const QString Usage = QStringLiteral("usage: zuvo site create DIR [--server CONNINFO] [--demo]\n"
                                     "       zuvo site migrate DIR CONNINFO\n"
                                     "       zuvo site seal DIR\n"
                                     "       zuvo start --site DIR --user NAME [--alert TEXT]\n"
                                     "       zuvo call METHOD [ARG...]\n"
                                     "       zuvo inbox --site DIR --user NAME\n"
                                     "       zuvo COMMAND --help\n");

// The command help texts reach standard output through HelpRequest with exit code 0, and not
// through CommandError.
const QString SiteCreateUsage = QStringLiteral(
    "usage: zuvo site create DIR [--server CONNINFO] [--demo]\n"
    "\n"
    "Makes a site in DIR (created when missing): the console's databases, its key and the\n"
    "key's check value, the company file, the log folder, the add-in's databases and the\n"
    "equipment database. --demo adds sample entries. Refuses a folder that holds any file of\n"
    "a site. Records DIR as this user's site.\n"
    "\n"
    "With --server, the add-in's data lives on a PostgreSQL server instead, in the schema the\n"
    "connection string's search path names (for example\n"
    "'postgresql://db.example/vorakeep?options=-csearch_path%3Dnorth' or 'service=north');\n"
    "the key and the console's files stay in DIR. Passwords come from ~/.pgpass or the\n"
    "service file, never from the connection string. A schema that holds a site is refused.\n");

const QString SiteMigrateUsage =
    QStringLiteral("usage: zuvo site migrate DIR CONNINFO\n"
                   "\n"
                   "Copies the data and options of the site in DIR to the PostgreSQL server CONNINFO names,\n"
                   "in one transaction; checks that every table holds as many rows as the site's files and\n"
                   "that every value of the entries decodes with the site's key; and only then makes the\n"
                   "server the site's data location. The site's files are left as they were. Nothing is\n"
                   "changed when any step fails.\n");

const QString SiteSealUsage =
    QStringLiteral("usage: zuvo site seal DIR\n"
                   "\n"
                   "Records the check value of the key of a site that keeps none (made before sites kept\n"
                   "one). The key must open the entries the site holds already; a site that keeps the\n"
                   "check value of another key is refused. Nothing else is changed.\n");

const QString SiteUsage = QStringLiteral("usage: zuvo site create DIR [--server CONNINFO] [--demo]\n"
                                         "       zuvo site migrate DIR CONNINFO\n"
                                         "       zuvo site seal DIR\n"
                                         "\n"
                                         "  create  makes a new site in DIR\n"
                                         "  migrate moves a site's data to a database server\n"
                                         "  seal    records the check value of the key of an older site\n"
                                         "\n"
                                         "zuvo site COMMAND --help tells more.\n");

const QString StartUsage =
    QStringLiteral("usage: zuvo start --site DIR --user NAME [--alert TEXT]\n"
                   "\n"
                   "Signs NAME in to the site in DIR, hands the user's context to the add-in over the\n"
                   "session bus (starting the add-in when it is not running) and tells it to start, or to\n"
                   "show the alert TEXT. Returns when the add-in ends.\n");

const QString CallUsage =
    QStringLiteral("usage: zuvo call METHOD [ARG...]\n"
                   "\n"
                   "Calls one operation of the add-in's clsMain and prints its result: a text as it is, a\n"
                   "collection one item a line, a number in decimal. Arguments are texts; for R_PATH,\n"
                   "R_USER and R_FLAG all of them form the one collection. Starts the add-in when it is\n"
                   "not running.\n");

const QString InboxUsage =
    QStringLiteral("usage: zuvo inbox --site DIR --user NAME\n"
                   "\n"
                   "Lists the alerts delivered to NAME and the reminders NAME made, oldest first.\n");

// A request for a command's usage: printed to standard output, exit code 0.
struct HelpRequest {
    QString text;
};

// The parser's arguments start with the program's name.
QStringList withProgram(const QStringList& args) {
    // QCommandLineParser takes its first argument as the program's name and skips it. Without this
    // prefix, the first real argument would be lost.
    return QStringList{QStringLiteral("zuvo")} + args;
}

// "--help" or "-h", the parser's help option, in a place where it may stand.
bool isHelp(const QString& arg) {
    // A fresh parser that knows only the help option. Any other option makes parse fail, and any
    // plain word becomes a positional argument, so both yield false. "-h" gives the single name
    // "h" and yields true. An empty argument is a positional and yields false.
    QCommandLineParser parser;
    const QCommandLineOption help = parser.addHelpOption();
    // Exactly one option, so that "-hh" is no more a request for help than it ever was.
    return parser.parse(withProgram({arg})) && parser.isSet(help) && parser.optionNames().size() == 1 &&
           parser.positionalArguments().isEmpty();
}

CommandError usage(const QString& why) {
    // Exit code 2 marks a usage error; main gives other failures exit code 1.
    return CommandError{why + QLatin1Char('\n') + Usage, 2};
}

// The first argument that is none of the command's options, as it was typed; nothing when a request for
// help comes first.
QString firstStranger(const QStringList& args, const QStringList& valued, const QStringList& flags) {
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        // Only the "--name=value" form counts as joined. A valued option written apart also
        // consumes the next argument as its value.
        const bool joined = arg.startsWith(QLatin1String("--")) && arg.indexOf(QLatin1Char('=')) > 0;
        if (valued.contains(arg.section(QLatin1Char('='), 0, 0))) {
            // For example, ["--server", "pg", "--demo", "extra"] skips "pg" as the server's value,
            // passes "--demo" and returns "extra". A valued option that comes last steps past the
            // end, and parse then reports the missing value.
            i += joined ? 0 : 1;
            continue;
        }
        // A request for help before any stranger wins, so "-h extra" prints help instead of an
        // error.
        if (isHelp(arg))
            return {};
        // A joined flag such as "--demo=1" is returned as a stranger.
        if (flags.contains(arg) && !joined)
            continue;
        return arg;
    }
    return {};
}

// "--name VALUE" or "--name=VALUE" for the valued options, "--name" for the flags; "--help" or "-h"
// asks for help. Names are given with their dashes; found options are returned under them.
QHash<QString, QString> options(const QStringList& args, const QStringList& valued, const QStringList& flags,
                                const QString& help) {
    QCommandLineParser parser;
    const QCommandLineOption helpOption = parser.addHelpOption();
    QList<QCommandLineOption> known;
    for (const QString& name : valued)
        known.append(QCommandLineOption(name.mid(2), QString(), QStringLiteral("value")));
    for (const QString& name : flags)
        known.append(QCommandLineOption(name.mid(2)));
    parser.addOptions(known);
    // The parse result is checked only after strangers and help. An unexpected argument is
    // reported first, then a request for help, then the parser's own error.
    const bool parsed = parser.parse(withProgram(args));
    // The parser's own texts are replaced by the ones the commands have always given, and the arguments
    // count in the order they were typed.
    const QString stranger = firstStranger(args, valued, flags);
    if (!stranger.isEmpty())
        throw usage(QStringLiteral("unexpected argument '%1'").arg(stranger));
    if (parser.isSet(helpOption))
        throw HelpRequest{help};
    if (!parsed) {
        // For example, "site create DIR --server" gives "--server needs a value" instead of the
        // parser's text.
        if (!args.isEmpty() && valued.contains(args.last()))
            throw usage(QStringLiteral("%1 needs a value").arg(args.last()));
        throw usage(parser.errorText());
    }
    QHash<QString, QString> found;
    for (const QCommandLineOption& option : std::as_const(known)) {
        if (!parser.isSet(option))
            continue;
        const QString name = QStringLiteral("--") + option.names().constFirst();
        // Flags are stored as "1", and valued options keep their value; when given twice,
        // QCommandLineParser::value returns the last one. Keys get their dashes back from the
        // option's first name.
        found.insert(name, option.valueName().isEmpty() ? QStringLiteral("1") : parser.value(option));
    }
    return found;
}

QString required(const QHash<QString, QString>& opts, const QString& name) {
    QString v = opts.value(name);
    // An empty value counts as missing, so "--site=" fails with "--site is required".
    if (v.isEmpty())
        throw usage(QStringLiteral("%1 is required").arg(name));
    return v;
}

int siteCreate(const QStringList& args) {
    // Help is asked for only in the folder's place or among the options. DIR must always be the
    // first argument.
    if (!args.isEmpty() && isHelp(args.first()))
        throw HelpRequest{SiteCreateUsage};
    if (args.isEmpty())
        throw usage(QStringLiteral("site create needs a folder"));
    const auto opts =
        options(args.mid(1), {QStringLiteral("--server")}, {QStringLiteral("--demo")}, SiteCreateUsage);
    const QString server = opts.value(QStringLiteral("--server")).trimmed();
    // contains, not the value, decides the check, so "--server=" or a server of blanks is rejected
    // and does not silently make a folder site.
    if (opts.contains(QStringLiteral("--server")) && !vk::store::isServerLocation(server))
        throw usage(QStringLiteral("'%1' is not a connection string of a database server").arg(server));
    vk::store::Engine engine;
    createSite(engine, args.first(), opts.contains(QStringLiteral("--demo")), server);
    return 0;
}

int siteMigrate(const QStringList& args) {
    if (!args.isEmpty() && isHelp(args.first()))
        throw HelpRequest{SiteMigrateUsage};
    // The folder and the connection string are positional; anything after them must be a request
    // for help.
    if (args.size() < 2)
        throw usage(QStringLiteral("site migrate needs a folder and a connection string"));
    // Empty option lists accept nothing but help, so any extra argument is reported as unexpected.
    options(args.mid(2), {}, {}, SiteMigrateUsage);
    const QString server = args.at(1).trimmed();
    if (!vk::store::isServerLocation(server))
        throw usage(QStringLiteral("'%1' is not a connection string of a database server").arg(server));
    vk::store::Engine engine;
    QTextStream(stdout) << migrateSite(engine, siteFolderOf(args.first()), server) << '\n';
    return 0;
}

int siteSeal(const QStringList& args) {
    if (!args.isEmpty() && isHelp(args.first()))
        throw HelpRequest{SiteSealUsage};
    if (args.isEmpty())
        throw usage(QStringLiteral("site seal needs a folder"));
    // As for migrate: only help may follow the folder.
    options(args.mid(1), {}, {}, SiteSealUsage);
    vk::store::Engine engine;
    QTextStream(stdout) << sealSite(engine, args.first()) << '\n';
    return 0;
}

int start(const QStringList& all, const QStringList& args) {
    const auto opts =
        options(args, {QStringLiteral("--site"), QStringLiteral("--user"), QStringLiteral("--alert")}, {},
                StartUsage);
    const QString folder = siteFolderOf(required(opts, QStringLiteral("--site")));
    Account account;
    {
        vk::store::Engine engine;
        account = findAccount(engine, folder, required(opts, QStringLiteral("--user")));
    }
    setSiteFolderSetting(folder);

    AddinBus addin(sessionBus(all));
    addin.ensureRunning();
    const QString none;
    // Each list goes to the add-in as one QVariantList argument, and its items count by position.
    // Inserting or removing an item shifts every item after it.
    const QVariantList paths = {none,   folder, none,   vk::store::joinPath(folder, LogFolderName),
                                folder, folder, folder, folder};
    const QVariantList user = {account.number,
                               account.name,
                               account.title,
                               account.employeeClass,
                               account.password,
                               none,
                               none,
                               none,
                               none,
                               none,
                               none,
                               account.workPhone,
                               account.cellPhone,
                               account.role,
                               QDateTime::currentDateTime(),
                               account.email,
                               QStringLiteral("1")};
    // The uchar items travel over D-Bus as bytes and not as integers. The last item is the
    // folder's own name, for example "north" for "/home/u/sites/north".
    const QVariantList flags = {none,
                                none,
                                none,
                                none,
                                QVariant::fromValue<uchar>(0),
                                QVariant::fromValue<uchar>(1),
                                QVariant::fromValue<uchar>(1),
                                QStringLiteral("7"),
                                none,
                                QStringLiteral("MM/dd/yyyy"),
                                QFileInfo(folder).fileName()};
    // R_PATH, R_USER and R_FLAG are all sent before M_Execute or M_ExecAlert.
    addin.call(QStringLiteral("R_PATH"), {QVariant(paths)});
    addin.call(QStringLiteral("R_USER"), {QVariant(user)});
    addin.call(QStringLiteral("R_FLAG"), {QVariant(flags)});
    if (opts.contains(QStringLiteral("--alert")))
        addin.call(QStringLiteral("M_ExecAlert"), {opts.value(QStringLiteral("--alert"))});
    else
        addin.call(QStringLiteral("M_Execute"));
    // The session lasts as long as the add-in.
    addin.waitUntilEnded();
    return 0;
}

void print(QTextStream& out, const QVariant& v) {
    // Signed integers are printed through long long and unsigned ones through unsigned long long,
    // so an unsigned 18446744073709551615 does not come out negative. Lists print one item a line,
    // and nested lists are flattened by the recursion.
    switch (v.typeId()) {
    case QMetaType::UChar:
    case QMetaType::SChar:
    case QMetaType::Char:
    case QMetaType::Short:
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
        out << v.toLongLong() << '\n';
        return;
    case QMetaType::UShort:
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        out << v.toULongLong() << '\n';
        return;
    case QMetaType::Bool:
        out << (v.toBool() ? "true" : "false") << '\n';
        return;
    case QMetaType::QVariantList:
        for (const QVariant& item : v.toList())
            print(out, item);
        return;
    case QMetaType::QStringList:
        for (const QString& item : v.toStringList())
            out << item << '\n';
        return;
    default:
        break;
    }
    // A D-Bus variant is unwrapped and printed as its contents.
    if (v.metaType() == QMetaType::fromType<QDBusVariant>())
        return print(out, qvariant_cast<QDBusVariant>(v).variant());
    if (v.metaType() == QMetaType::fromType<QDBusArgument>()) {
        const auto arg = qvariant_cast<QDBusArgument>(v);
        // asVariant reads the current element and moves past it, which is what ends the loop. A
        // non-array structure prints only its signature in parentheses.
        if (arg.currentType() == QDBusArgument::ArrayType) {
            arg.beginArray();
            while (!arg.atEnd())
                print(out, arg.asVariant());
            arg.endArray();
            return;
        }
        out << "(" << arg.currentSignature() << ")\n";
        return;
    }
    // Anything else, texts included, is printed as its toString().
    out << v.toString() << '\n';
}

int call(const QStringList& all, const QStringList& args) {
    // Only in the method's place: the arguments after it are texts for the add-in.
    if (!args.isEmpty() && isHelp(args.first()))
        throw HelpRequest{CallUsage};
    if (args.isEmpty())
        throw usage(QStringLiteral("call needs a method"));
    const QString& method = args.first();
    const QStringList texts = args.mid(1);
    QVariantList arguments;
    // The three collections travel as one array of variants, item 1 first.
    if (method == QLatin1String("R_PATH") || method == QLatin1String("R_USER") ||
        method == QLatin1String("R_FLAG")) {
        QVariantList items;
        for (const QString& t : texts)
            items.append(t);
        arguments.append(QVariant(items));
    } else {
        for (const QString& t : texts)
            arguments.append(t);
    }

    AddinBus addin(sessionBus(all));
    addin.ensureRunning();
    const QList<QVariant> results = addin.call(method, arguments);
    QTextStream out(stdout);
    for (const QVariant& r : results)
        print(out, r);
    // Flushed before any wait, so the results appear while the add-in's window is still open.
    out.flush();

    // On a bus of its own the add-in cannot be reached again once this launcher ends: let the window
    // that start-up opens run to its end, and end the add-in otherwise. eqView answers 1 whether or not
    // it shows a screen; the add-in is left to its own rule there: it ends with the bus unless a window
    // of its is open.
    if (onPrivateBus() && method != QLatin1String("Drop") && addin.isRunning()) {
        const bool opensWindow =
            method == QLatin1String("M_Execute") || method == QLatin1String("M_ExecAlert");
        if (opensWindow) {
            addin.waitUntilEnded();
        } else if (method != QLatin1String("eqView")) {
            try {
                // A CommandError here is taken as the add-in having ended already, and it is not
                // reported.
                addin.call(QStringLiteral("Drop"));
            } catch (const CommandError&) {
                // It ended on its own.
            }
        }
    }
    return 0;
}

int inbox(const QStringList& args) {
    const auto opts = options(args, {QStringLiteral("--site"), QStringLiteral("--user")}, {}, InboxUsage);
    const QString folder = siteFolderOf(required(opts, QStringLiteral("--site")));
    vk::store::Engine engine;
    // One engine serves both the account lookup and the inbox listing.
    const Account account = findAccount(engine, folder, required(opts, QStringLiteral("--user")));
    QTextStream out(stdout);
    printInbox(engine, folder, account.name, out);
    return 0;
}

int run(const QStringList& all) {
    const QString command = all.value(0);
    if (command == QLatin1String("site")) {
        // A missing subcommand reads as an empty string, which is not help. It falls through to
        // the list of site commands.
        const QString what = all.value(1);
        if (isHelp(what))
            throw HelpRequest{SiteUsage};
        if (what == QLatin1String("create"))
            return siteCreate(all.mid(2));
        if (what == QLatin1String("seal"))
            return siteSeal(all.mid(2));
        if (what == QLatin1String("migrate"))
            return siteMigrate(all.mid(2));
        throw usage(QStringLiteral("the site commands are 'site create', 'site migrate' and 'site seal'"));
    }
    if (command == QLatin1String("start"))
        return start(all, all.mid(1));
    if (command == QLatin1String("call"))
        return call(all, all.mid(1));
    if (command == QLatin1String("inbox"))
        return inbox(all.mid(1));
    // "help" and -h or --help are checked only after every command word. An empty command line is
    // reported as no command.
    if (command == QLatin1String("help") || isHelp(command))
        throw HelpRequest{Usage};
    throw usage(command.isEmpty() ? QStringLiteral("no command given")
                                  : QStringLiteral("unknown command '%1'").arg(command));
}

} // namespace
} // namespace zuvo

int main(int argc, char* argv[]) {
    // Making a site handles its key and encodes entries with it: no core dump of that.
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    try {
        // Exit codes: 0 for success and help, the error's own code for a CommandError (2 for
        // usage), and 1 for a vk::Failure or std::exception.
        return zuvo::run(app.arguments().mid(1));
    } catch (const zuvo::HelpRequest& help) {
        QTextStream(stdout) << help.text;
        return 0;
    } catch (const zuvo::CommandError& e) {
        // A newline is added only when the message lacks one, since usage messages already end
        // with the usage text's newline.
        err << "zuvo: " << e.message << (e.message.endsWith(QLatin1Char('\n')) ? "" : "\n");
        return e.exitCode;
    } catch (const vk::Failure& e) {
        err << "zuvo: " << e.text() << '\n';
        return 1;
    } catch (const std::exception& e) {
        err << "zuvo: " << e.what() << '\n';
        return 1;
    }
}
