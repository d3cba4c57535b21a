/*
 * Runs import and export as command-line commands with no screen. runExchangeCommand dispatches on
 * the first argument. runImport and runExport parse the rest and check the site folder. Each then
 * builds a Session, which signs the named account in from the site's user database and fills a
 * HostContext as the console would, calls ImportEntries or ExportEntries and prints one summary
 * line. A wrong command line throws UsageError and other stops throw CommandFailure with an exit
 * code; runExchangeCommand alone catches these, and any Failure that escapes an operation's
 * attempt, turning each into a message on err and the returned code.
 */
#include "exchange/ExchangeCommand.h"

#include "admin/AdminOptions.h"
#include "automation/ComponentRegistry.h"
#include "automation/HostContext.h"
#include "exchange/Exchange.h"
#include "platform/Ports.h"
#include "store/Engine.h"
#include "store/Locations.h"
#include "store/Retry.h"
#include "store/Schema.h"
#include "store/StoreContext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTextStream>
#include <optional>

namespace vk::exchange {

namespace {

// Printed after a usage error: the export usage for export, and this one for import and for any
// unknown command.
const QString ImportUsage = QStringLiteral("usage: vorakeep import --site DIR --user NAME [--category NAME] "
                                           "[--on-clash skip|suffix] [--private] FILE\n");
const QString ExportUsage =
    QStringLiteral("usage: vorakeep export --site DIR --user NAME --format csv|keepass-xml FILE\n");

// A wrong command line: the reason and the usage on standard error.
struct UsageError {
    // Thrown by parse, by required and by the commands' own option checks; runExchangeCommand
    // turns it into ExitUsage.
    QString why;
};

// A failure of the command with its exit code and the reason for standard error.
struct CommandFailure {
    // One of the Exit constants, returned unchanged by runExchangeCommand.
    int code;
    QString why;
};

// Where the store's reports go without a screen: one line on standard error, the default answer taken.
class StderrMessageBox final : public platform::MessageBox {
public:
    // Only a reference is kept, so err must outlive the box; a Session is built and used within
    // one command while err stays open.
    explicit StderrMessageBox(QTextStream& err) : m_err(err) {}
    platform::Answer show(const QString& text, const QString& title, platform::Icon, platform::Buttons,
                          platform::Answer defaultAnswer) override {
        // Store messages put "\r\n" between lines, and these become spaces so each report stays
        // one line. No one is asked anything: the default answer is always returned.
        QString line = text;
        line.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        m_err << "vorakeep: " << title << ": " << line << Qt::endl;
        return defaultAnswer;
    }

private:
    QTextStream& m_err;
};

class NoBusy final : public platform::BusyIndicator {
public:
    // Nothing is shown while the store works.
    void begin() override {}
    void end() override {}
};

class NowClock final : public platform::Clock {
public:
    // Local time, not UTC.
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

// options holds valued options by name, flags the bare flags given in their order, and file the
// one positional argument.
struct Arguments {
    QHash<QString, QString> options;
    QStringList flags;
    QString file;
};

// Example: "--site=/s --user ann --private a.csv" gives --site = "/s" and --user = "ann" in
// options, --private in flags and a.csv as file.
Arguments parse(const QStringList& args, const QStringList& valued, const QStringList& flagNames) {
    Arguments a;
    for (qsizetype i = 0; i < args.size(); ++i) {
        QString name = args.at(i);
        QString value;
        const qsizetype eq = name.indexOf(QLatin1Char('='));
        // eq > 0 means an '=' was found. A name not starting with "--" is never split, so "-x=1"
        // and a file named "a=b.csv" stay whole.
        const bool joined = name.startsWith(QLatin1String("--")) && eq > 0;
        if (joined) {
            value = name.mid(eq + 1);
            name = name.left(eq);
        }
        if (valued.contains(name)) {
            if (!joined) {
                // The next argument is taken as the value whatever it is, even one starting with
                // "--"; a valued name given last is a usage error.
                if (++i >= args.size())
                    throw UsageError{QStringLiteral("%1 needs a value").arg(name)};
                value = args.at(i);
            }
            // A repeated valued option is refused rather than overwritten.
            if (a.options.contains(name))
                throw UsageError{QStringLiteral("%1 is given twice").arg(name)};
            a.options.insert(name, value);
        } else if (flagNames.contains(name) && !joined) {
            a.flags.append(name);
        } else if (name.startsWith(QLatin1Char('-')) && name != QLatin1String("-")) {
            throw UsageError{QStringLiteral("unknown option '%1'").arg(args.at(i))};
        } else if (a.file.isEmpty()) {
            a.file = args.at(i);
        } else {
            throw UsageError{QStringLiteral("unexpected argument '%1'").arg(args.at(i))};
        }
    }
    // Also reached when no argument follows the command.
    if (a.file.isEmpty())
        throw UsageError{QStringLiteral("FILE is required")};
    return a;
}

QString required(const Arguments& a, const QString& name) {
    // A missing option and one that is blank or only spaces are both treated as missing; the value
    // is returned untrimmed.
    QString v = a.options.value(name);
    if (v.trimmed().isEmpty())
        throw UsageError{QStringLiteral("%1 is required").arg(name)};
    return v;
}

// The site's account of that name: the exact name, else the one account whose name matches without
// regard to letter case, as the console's launcher finds it.
struct Account {
    QString name, role, title, number, email;
};

// Every row of EMPS is read. An exact match wins, even over several case-insensitive ones, and the
// first exact row is used. Example: asking for "ann" with accounts "Ann" and "ANN" and no "ann"
// finds two similar rows and fails as no account.
Account findAccount(store::Engine& engine, const QString& site, const QString& name) {
    QList<Account> exact;
    QList<Account> similar;
    try {
        store::Database db(engine, store::joinPath(site, store::HostUserDbFile));
        store::Recordset rs = db.openRecordset(QStringLiteral("SELECT * from EMPS"));
        for (; !rs.eof(); rs.moveNext()) {
            Account a;
            a.name = rs.field(QStringLiteral("empName")).toString();
            a.role = rs.field(QStringLiteral("empRole")).toString();
            a.title = rs.field(QStringLiteral("empTitle")).toString();
            a.number = rs.field(QStringLiteral("empNumber")).toString();
            a.email = rs.field(QStringLiteral("empEmail")).toString();
            if (a.name == name)
                exact.append(a);
            else if (a.name.compare(name, Qt::CaseInsensitive) == 0)
                similar.append(a);
        }
        rs.close();
        db.close();
    } catch (const Failure& f) {
        throw CommandFailure{
            ExitNotASite, QStringLiteral("the site's user database cannot be read: %1").arg(f.description())};
    }
    if (!exact.isEmpty())
        return exact.first();
    if (similar.size() == 1)
        return similar.first();
    throw CommandFailure{ExitNoAccount, QStringLiteral("there is no account '%1' in the site").arg(name)};
}

QString siteFolder(const QString& given) {
    const QFileInfo info(given);
    // A relative path is made absolute against the current directory and cleaned; this form, not
    // the one given, goes on to the Session.
    QString folder = QDir::cleanPath(info.absoluteFilePath());
    // A server site keeps no data or security file in its folder: its tables are on the server.
    QStringList files{store::HostUserDbFile};
    bool onServer = false;
    try {
        // A separate Engine, opened here before any Session exists, is used only for this one
        // question.
        store::Engine engine;
        onServer = !store::siteDataServer(engine, folder).isEmpty();
    } catch (const Failure&) {
        // An unreadable paths database: the files' check below says what is missing.
    }
    if (!onServer)
        files << store::DataDbFile << store::SecurityDbFile;
    // The message names the folder as given and the first missing file, in the order user
    // database, data, security.
    for (const QString& file : std::as_const(files))
        if (!QFileInfo(store::joinPath(folder, file)).isFile())
            throw CommandFailure{ExitNotASite, QStringLiteral("'%1' holds no site (no %2)").arg(given, file)};
    return folder;
}

// The entries of the file: KeePass 2 XML, or CSV whose columns are mapped by their names.
QList<SourceEntry> readSource(const QString& path) {
    SourceFile file;
    QString error;
    // A file that cannot be read and CSV that cannot be turned into entries both end with
    // ExitFileProblem, with the path in the message.
    if (!readSourceFile(path, file, &error))
        throw CommandFailure{ExitFileProblem, QStringLiteral("'%1': %2").arg(path, error)};
    if (file.xml)
        return file.entries;
    QList<SourceEntry> entries;
    // The CSV columns are mapped by guessMapping from the header row alone, with no one asked.
    if (!entriesFromCsv(file.table, guessMapping(file.table.header), entries, &error))
        throw CommandFailure{ExitFileProblem, QStringLiteral("'%1': %2").arg(path, error)};
    return entries;
}

QString plural(int n, const char* one, const char* many) {
    // Example: plural(1, "row", "rows") gives "1 row", and plural(0, "row", "rows") gives "0
    // rows".
    return QString::number(n) + QLatin1Char(' ') + QLatin1String(n == 1 ? one : many);
}

// The context of one command: the site as the console hands it to the add-in, the account signed in.
class Session {
public:
    // m_ctx is built from references to members declared before it, which are constructed first in
    // declaration order; reordering the members would hand m_ctx objects not yet constructed.
    Session(QTextStream& err, const QString& site, const QString& user)
        : m_box(err), m_ctx(m_box, m_busy, m_clock, m_registry, m_engine, m_console) {
        // The account is looked up before anything in the context is filled, so a missing account
        // stops the command before any store step.
        const Account account = findAccount(m_engine, site, user);
        m_registry.setHostSite(site);
        automation::HostContext& c = m_console;
        c.paths.item[4] = store::joinPath(site, QStringLiteral("log"));
        c.paths.item[5] = site;
        c.paths.item[6] = site;
        c.paths.item[8] = site;
        c.user.item[1] = account.number;
        c.user.item[2] = account.name;
        c.user.item[3] = account.title;
        c.user.item[14] = account.role;
        c.user.item[16] = account.email;
        c.flags.text[8] = QStringLiteral("7");
        c.flags.text[10] = QStringLiteral("MM/dd/yyyy");
        // The folder's last path component: "/srv/keep" gives "keep".
        c.flags.text[11] = QFileInfo(site).fileName();
        c.monthFirst = true;
        // programFolder is set before LoadDatabaseLocations runs, and the locations and the retry
        // limit are in place before LoadAdminOptions reads through the context.
        m_ctx.folders.programFolder = site;
        store::LoadDatabaseLocations(m_ctx);
        store::readRetryLimit(m_ctx);
        admin::AdminOptions options;
        bool bypass = false;
        // A failed read of the options stops the command with ExitStoreFailed instead of going on
        // with default rights.
        if (!admin::LoadAdminOptions(m_ctx, options, bypass))
            throw CommandFailure{ExitStoreFailed,
                                 QStringLiteral("the administrator's options cannot be read")};
        // Worked out once from the account's role and the options; both commands read the rights
        // from here.
        m_rights = rightsFor(account.role, options);
    }

    store::StoreContext& ctx() { return m_ctx; }
    const ExchangeRights& rights() const { return m_rights; }
    // The account name as the filled context reports it, used in the not-allowed messages.
    QString account() const { return m_console.user.accountName(); }

private:
    StderrMessageBox m_box;
    NoBusy m_busy;
    NowClock m_clock;
    automation::ComponentRegistry m_registry;
    store::Engine m_engine;
    automation::HostContext m_console;
    store::StoreContext m_ctx;
    ExchangeRights m_rights;
};

int runImport(const QStringList& args, QTextStream& out, QTextStream& err) {
    const Arguments a = parse(args,
                              {QStringLiteral("--site"), QStringLiteral("--user"),
                               QStringLiteral("--category"), QStringLiteral("--on-clash")},
                              {QStringLiteral("--private")});
    // The site is checked before --user is read, so when both are wrong only the site is reported.
    const QString site = siteFolder(required(a, QStringLiteral("--site")));
    const QString user = required(a, QStringLiteral("--user"));
    ImportOptions options;
    // Without --on-clash, entries whose description is taken are skipped.
    const QString clash = a.options.value(QStringLiteral("--on-clash"), QStringLiteral("skip"));
    if (clash == QLatin1String("skip"))
        options.clash = ClashRule::Skip;
    else if (clash == QLatin1String("suffix"))
        options.clash = ClashRule::AddSuffix;
    else
        throw UsageError{QStringLiteral("--on-clash takes skip or suffix, not '%1'").arg(clash)};
    // --category given but blank is a usage error rather than a per-group import; without it, each
    // entry's group picks its category.
    if (a.options.contains(QStringLiteral("--category")))
        options.category = required(a, QStringLiteral("--category"));
    options.perGroup = options.category.isEmpty();
    options.isPrivate = a.flags.contains(QStringLiteral("--private"));

    Session session(err, site, user);
    // The rights are tested before the file is read, so an account that may not import gets
    // ExitNotAllowed even for a file that cannot be read.
    if (!session.rights().mayImport)
        throw CommandFailure{
            ExitNotAllowed, QStringLiteral("the account '%1' may not import entries").arg(session.account())};
    const QList<SourceEntry> entries = readSource(a.file);
    ImportOutcome outcome;
    // allOrNothing is always true from the command line, so a single refused row stops the whole
    // import.
    switch (ImportEntries(session.ctx(), session.rights(), entries, options, true, a.file, outcome)) {
    case ImportResult::NotAllowed:
        throw CommandFailure{
            ExitNotAllowed, QStringLiteral("the account '%1' may not import entries").arg(session.account())};
    case ImportResult::Failed:
        throw CommandFailure{ExitStoreFailed, QStringLiteral("nothing was imported")};
    case ImportResult::Refused:
        // Each refused row is listed with its line in the file and its reason, before the count
        // goes into the error.
        for (const PlannedRow& row : outcome.plan.rows)
            if (row.status == RowStatus::Refused)
                err << "vorakeep: line " << row.line << ": " << row.reason << Qt::endl;
        throw CommandFailure{ExitRowsRefused,
                             QStringLiteral("%1 cannot be stored as they are; nothing was imported")
                                 .arg(plural(outcome.plan.count(RowStatus::Refused), "row", "rows"))};
    // No row to store still exits with ExitDone and prints "imported 0 entries" with the plan's
    // counts.
    case ImportResult::Nothing:
    case ImportResult::Imported:
        break;
    }
    // Example: "imported 3 entries from keep.csv: 1 renamed, 2 skipped, new categories: Bank,
    // Mail".
    out << "imported " << plural(outcome.imported, "entry", "entries") << " from "
        << QFileInfo(a.file).fileName() << ": " << outcome.plan.count(RowStatus::Renamed) << " renamed, "
        << outcome.plan.count(RowStatus::Skipped) << " skipped";
    if (!outcome.plan.newCategories.isEmpty())
        out << ", new categories: " << outcome.plan.newCategories.join(QStringLiteral(", "));
    out << Qt::endl;
    return ExitDone;
}

int runExport(const QStringList& args, QTextStream& out, QTextStream& err) {
    // Export takes no flags, so any bare option is unknown.
    const Arguments a =
        parse(args, {QStringLiteral("--site"), QStringLiteral("--user"), QStringLiteral("--format")}, {});
    const QString site = siteFolder(required(a, QStringLiteral("--site")));
    const QString user = required(a, QStringLiteral("--user"));
    const QString formatName = required(a, QStringLiteral("--format"));
    ExportFormat format = ExportFormat::Csv;
    if (formatName == QLatin1String("csv"))
        format = ExportFormat::Csv;
    else if (formatName == QLatin1String("keepass-xml"))
        format = ExportFormat::KeePassXml;
    else
        throw UsageError{QStringLiteral("--format takes csv or keepass-xml, not '%1'").arg(formatName)};

    // The role test is left to ExportEntries, which refuses before any entry is read.
    Session session(err, site, user);
    ExportOutcome outcome;
    switch (ExportEntries(session.ctx(), session.rights(), format, a.file, outcome)) {
    case ExportResult::NotAllowed:
        throw CommandFailure{ExitNotAllowed, QStringLiteral("only a system administrator may export entries; "
                                                            "'%1' is not one")
                                                 .arg(session.account())};
    case ExportResult::Failed:
        throw CommandFailure{ExitStoreFailed, QStringLiteral("nothing was exported")};
    // Covers both a file that could not be written and an entry the XML format cannot hold;
    // outcome.error says which.
    case ExportResult::NotWritten:
        throw CommandFailure{ExitFileProblem,
                             QStringLiteral("cannot write '%1': %2").arg(a.file, outcome.error)};
    case ExportResult::Written:
        break;
    }
    // The format is echoed as given. Unreadable rows are mentioned only when there were any, as in
    // "; 2 entries cannot be read and were left out".
    out << "exported " << plural(outcome.exported, "entry", "entries") << " to " << a.file << " ("
        << formatName << ")";
    if (outcome.unreadable > 0)
        out << "; "
            << plural(outcome.unreadable, "entry cannot be read and was", "entries cannot be read and were")
            << " left out";
    out << Qt::endl;
    return ExitDone;
}

} // namespace

bool isExchangeCommand(const QString& firstArgument) {
    // Only the exact lower-case words match.
    return firstArgument == QLatin1String("import") || firstArgument == QLatin1String("export");
}

QString commandUsage() {
    // The import usage, the export usage, then the long help; --help prints all of it.
    return ImportUsage + ExportUsage +
           QStringLiteral(
               "\n"
               "import  adds the entries of FILE to the site in DIR as the account NAME: CSV (the columns\n"
               "        Group, Title, Username, Password, URL, Notes that other credential stores export;\n"
               "        other columns are kept in the notes) or KeePass 2 XML (unencrypted). With\n"
               "        --category every entry goes into that category; without it each group becomes a\n"
               "        category (its last name). A missing category is created when the account may\n"
               "        create categories (as in the entry editor). An entry whose description is\n"
               "        taken is skipped, or stored with \" (2)\", \" (3)\", ... added (--on-clash suffix).\n"
               "        --private stores the entries private to NAME. All entries or none: when any row\n"
               "        cannot be stored as it is (no title, a value over 50 characters or with a line\n"
               "        break where one line is held), the rows and why go to standard error and nothing\n"
               "        is imported. Read-only accounts may not import, nor regular ones while the\n"
               "        administrator's options keep them from adding entries.\n"
               "export  writes the entries NAME may see to FILE, as CSV or KeePass 2 XML, for a system\n"
               "        administrator only. THE FILE HOLDS THE PASSWORDS IN PLAIN TEXT: it is written\n"
               "        readable by its owner only (mode 0600) and renamed into place.\n"
               "\n"
               "The account is taken from the site's user database by name, without its password, as the\n"
               "console signs a user in for the add-in: whoever may read the site's files and key may do\n"
               "this. A summary line goes to standard output; errors go to standard error.\n"
               "\n"
               "Exit codes: 0 done, 1 the database step failed (nothing changed), 2 wrong command line,\n"
               "3 no such account, 4 the account's role may not do this, 5 the file cannot be read or\n"
               "written (or is neither CSV nor KeePass 2 XML), 6 rows refused (nothing imported), 7 the\n"
               "folder holds no site.\n");
}

int runExchangeCommand(const QStringList& args, QTextStream& out, QTextStream& err) {
    // args.value(0) gives an empty command when args is empty, and that then fails as an unknown
    // command.
    const QString command = args.value(0);
    const QStringList rest = args.mid(1);
    // --help or -h anywhere after the command prints the whole usage and exits with ExitDone
    // before the command is checked, even for an unknown command.
    if (rest.contains(QStringLiteral("--help")) || rest.contains(QStringLiteral("-h"))) {
        out << commandUsage();
        out.flush();
        return ExitDone;
    }
    try {
        if (command == QLatin1String("import"))
            return runImport(rest, out, err);
        if (command == QLatin1String("export"))
            return runExport(rest, out, err);
        throw UsageError{QStringLiteral("unknown command '%1'").arg(command)};
    } catch (const UsageError& u) {
        // The usage shown matches the command: export's for export, import's for everything else.
        err << "vorakeep " << command << ": " << u.why << '\n'
            << (command == QLatin1String("export") ? ExportUsage : ImportUsage) << Qt::flush;
        return ExitUsage;
    } catch (const CommandFailure& f) {
        err << "vorakeep " << command << ": " << f.why << Qt::endl;
        return f.code;
    } catch (const Failure& f) {
        // A database step outside an operation's attempt (the site's files themselves).
        err << "vorakeep " << command << ": " << f.description() << Qt::endl;
        return ExitStoreFailed;
    }
}

} // namespace vk::exchange
