/*
 * Runs every database operation through one convention. attempt looks up a code's entry in a table
 * built once by buildTable from make, and runs the job until it succeeds, its attempts run out or
 * the shared lock-wait budget expires. After a failure it writes the code's log line through the
 * console component and shows the code's box, whose text messageText builds from the last error
 * that describe recorded. The open helpers choose between a file in a folder and a server's site
 * schema. readRetryLimit fills ctx.retryLimit, which later attempts read, from the console's
 * system database.
 */
#include "store/Retry.h"

#include "automation/ComponentRegistry.h"
#include "platform/Logging.h"
#include "store/Engine.h"
#include "store/Schema.h"

#include <QHash>
#include <cmath>
#include <limits>

namespace vk::store {

namespace {

using platform::Icon;

const QString Retrieve = QStringLiteral("Could not retrieve data from database.");
const QString Update = QStringLiteral("Could not update database.");
const QString DllLine = QStringLiteral("An incompatibility problem has been experienced with your DLL.");
const QString DllSuffix = QStringLiteral("\r\nYour ZUVOLIB.DLL file needs to be updated.");

// Fills the defaults that most codes keep: retries, a message box, the last error appended, no
// suffix and the error icon. Example: VK212 gets the title "VK212 : Update Failed" and the log
// line "ERROR: VK212 : Update Failed".
CodeInfo make(Code code, const char* id, const char* kind, const QString& message) {
    CodeInfo i{
        code,       QString::fromLatin1(id), QString::fromLatin1(kind), message, {}, {}, true, true, true, {},
        Icon::Error};
    i.title = i.id + QStringLiteral(" : ") + i.kind;
    i.logLine = QStringLiteral("ERROR: ") + i.title;
    return i;
}

// Every enumerator of Code gets an entry here, and codeInfo's lookup depends on that. The braced
// blocks change fields after make. title and logLine are not rebuilt afterwards, so a changed
// title leaves the log line make built.
QHash<Code, CodeInfo> buildTable() {
    QHash<Code, CodeInfo> t;
    auto add = [&t](const CodeInfo& i) { t.insert(i.code, i); };
    add(make(Code::VK200, "VK200", "Retrieval Error", Retrieve));
    add(make(Code::VK201, "VK201", "Retrieval Error", Retrieve));
    add(make(Code::VK202, "VK202", "Transfer Failed",
             QStringLiteral("Could not complete category transfer.")));
    add(make(Code::VK203, "VK203", "Update Failed", QStringLiteral("Could not not update from database.")));
    {
        // The only entry with the exclamation icon; the rest keep Icon::Error.
        auto i =
            make(Code::VK204, "VK204", "Conversion Error", QStringLiteral("Cannot modify template file."));
        i.icon = Icon::Exclamation;
        add(i);
    }
    add(make(Code::VK206, "VK206", "Retrieval Error", Retrieve));
    add(make(Code::VK207, "VK207", "Update Error", Update));
    {
        // Both the title and the log line are replaced here, so neither follows the id-and-kind
        // pattern.
        auto i = make(Code::VK208, "VK208", "Update Failed", Update);
        i.title = QStringLiteral("' VK208 : Update Failed");
        i.logLine = QStringLiteral("ERROR: ' VK208 : Update Failed");
        add(i);
    }
    add(make(Code::VK209, "VK209", "Retrieval Error",
             QStringLiteral("Could not retrieve data from the databases.")));
    {
        // A failed repair is tried once, whatever the retry limit.
        auto i = make(Code::VK210, "VK210", "Repair Failed", QStringLiteral("Could not repair databases."));
        i.retries = false;
        add(i);
    }
    add(make(Code::VK211, "VK211", "Retrieval Error", Retrieve));
    add(make(Code::VK212, "VK212", "Update Failed", Update));
    add(make(Code::VK213, "VK213", "Retrieval Error", Retrieve));
    add(make(Code::VK214, "VK214", "Retrieval Error", Retrieve));
    add(make(Code::VK215, "VK215", "Update Failed", Update));
    add(make(Code::VK216, "VK216", "Retrieval Error", Retrieve));
    add(make(Code::VK217, "VK217", "Retrieval Error", Retrieve));
    add(make(Code::VK218, "VK218", "Retrieval Error", Retrieve));
    add(make(Code::VK219, "VK219", "Retrieval Error", Retrieve));
    add(make(Code::VK220, "VK220", "Retrieval Error", Retrieve));
    add(make(Code::VK221, "VK221", "Retrieval Failed", Retrieve));
    add(make(Code::VK222, "VK222", "Retrieval Error", Retrieve));
    add(make(Code::VK223, "VK223", "Update Failed", Update));
    add(make(Code::VK224, "VK224", "Update Failed", Update));
    add(make(Code::VK225, "VK225", "Update Failed", Update));
    add(make(Code::VK226, "VK226", "Update Failed", Update));
    add(make(Code::VK227, "VK227", "Update Failed", QStringLiteral("Could not update database!")));
    add(make(Code::VK228, "VK228", "Retrieval Error", Retrieve));
    add(make(Code::VK229, "VK229", "Retrieval Error", Retrieve));
    add(make(Code::VK230, "VK230", "Retrieval Error", Retrieve));
    add(make(Code::VK231, "VK231", "Retrieval Error", Retrieve));
    add(make(Code::VK232, "VK232", "Retrieval Error", Retrieve));
    add(make(Code::VK233, "VK233", "Retrieval Failed", QStringLiteral("Could not load alert listing.")));
    {
        // Only the title changes; the log line stays "ERROR: VK234 : Update Failed".
        auto i = make(Code::VK234, "VK234", "Update Failed", QStringLiteral("Could not delete alert."));
        i.title = QStringLiteral("VK234 : Updated Failed");
        add(i);
    }
    add(make(Code::VK235, "VK235", "Retrieval Error", Retrieve));
    add(make(Code::VK236, "VK236", "Update Failed", QStringLiteral("Could not create alert.")));
    {
        // Shows the fixed text and suffix without the last error in brackets.
        auto i = make(Code::VK700, "VK700", "DLL Call Failure", DllLine);
        i.suffix = DllSuffix;
        i.withLastError = false;
        add(i);
    }
    add(make(Code::VK701, "VK701", "Retrieval Error",
             QStringLiteral("Could not retrieve key from Console.")));
    {
        // Same text as VK700, but the last error is still appended.
        auto i = make(Code::VK702, "VK702", "DLL Call Failure", DllLine);
        i.suffix = DllSuffix;
        add(i);
    }
    {
        // Logs only: with showsBox false, attempt never builds its empty message.
        auto i = make(Code::VK704, "VK704", "DLL Call Failure", {});
        i.showsBox = false;
        add(i);
    }
    return t;
}

} // namespace

const CodeInfo& codeInfo(Code code) {
    // Built on first use and shared by every caller after that.
    static const QHash<Code, CodeInfo> table = buildTable();
    return table.find(code).value();
}

// Example: VK702 with last error E gives DllLine, then DllSuffix, then "\r\n(E)".
QString messageText(const CodeInfo& info, const QString& lastError) {
    QString text = info.message + info.suffix;
    if (info.withLastError)
        text += QStringLiteral("\r\n(") + lastError + QLatin1Char(')');
    return text;
}

// Rethrows the caught exception so its type can be told apart. A Failure gives its own text; other
// standard exceptions get the "Vorakeep: -1: " prefix before their what() text.
QString describe(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const Failure& f) {
        return f.text();
    } catch (const std::exception& e) {
        return QStringLiteral("Vorakeep: -1: ") + QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("Vorakeep: -1: Unknown failure");
    }
}

bool attempt(StoreContext& ctx, Code code, const std::function<void()>& job) {
    const CodeInfo& info = codeInfo(code);
    // Example: a retry limit of 0 or less still allows one attempt, and a limit of 50 allows 50.
    // VK210 gets 1 either way.
    const int limit = info.retries ? std::max<int>(ctx.retryLimit, 1) : 1;
    qint16 failed = 0;
    {
        // The busy pointer while the operation may wait on a database; back before any message.
        platform::BusyScope busy(ctx.busy);
        // Every lock wait of every attempt comes out of one budget, so a file another workstation holds
        // costs seconds, not a retry limit's worth of waits.
        Engine::WaitScope wait(ctx.engine, ctx.waitBudget);
        // A new attempt starts as soon as the previous one fails. Besides the count, only the
        // shared wait budget ends the loop.
        for (;;) {
            try {
                job();
                // Returning here ends both scopes and writes no log line.
                return true;
            } catch (...) {
                // Whatever the job had open was closed as its scope unwound.
                ctx.lastError = describe(std::current_exception());
                ++failed;
            }
            // lastError keeps only the description of the final failure.
            if (failed >= limit || wait.expired())
                break;
        }
    }
    // Runs after the busy and wait scopes have closed, so the log write and the box are outside
    // the wait budget.
    logEvent(ctx, info.logLine);
    if (info.showsBox)
        ctx.messageBox.show(messageText(info, ctx.lastError), info.title, info.icon);
    return false;
}

void logEvent(StoreContext& ctx, const QString& text) {
    try {
        // A new component is made for each line written.
        auto host = consoleComponent(ctx);
        host->ZuvoPath(ctx.console.paths.logPath());
        host->writeLog(text + QStringLiteral(" (Vorakeep)"), ctx.console.user.accountName());
    } catch (...) {
        // The log is a courtesy: its failure must never stop the operation that reports.
        platform::traceSwallowed("logEvent");
    }
}

// fileName is ignored for a server location: only the trimmed connection text is used.
Database openDatabase(Engine& engine, const QString& location, const QString& fileName, Database::Use use) {
    // On a server both databases are the site's one schema; in a folder each is its own file.
    if (isServerLocation(location))
        return Database(engine, location.trimmed(), ConnectString, use);
    return Database(engine, joinPath(location, fileName), ConnectString, use);
}

Database openDataDb(StoreContext& ctx, Database::Use use) {
    return openDatabase(ctx.engine, ctx.folders.dataLocation(), DataDbFile, use);
}

Database openSecurityDb(StoreContext& ctx) {
    // Same location as the data database; the use is always the default Shared.
    return openDatabase(ctx.engine, ctx.folders.dataLocation(), SecurityDbFile);
}

Database openPathsDb(StoreContext& ctx) {
    // Always the program folder from ctx.folders, whatever the data location.
    return Database(ctx.engine, joinPath(ctx.folders.programFolder, PathsDbFile));
}

Database openHostUserDb(StoreContext& ctx) {
    return Database(ctx.engine, joinPath(ctx.console.paths.hostUserDbFolder(), HostUserDbFile));
}

std::unique_ptr<automation::HostComponent> consoleComponent(const StoreContext& ctx) {
    auto host = ctx.components.createHost();
    host->setDTFormat(ctx.console.flags.dateFormat());
    return host;
}

// Only spaces and tabs are skipped, and only ASCII digits count. A trailing exponent is taken only
// when it has digits. Examples: "  12abc" gives 12, "-3.5e2x" gives -350, "1e" gives 1, ".5" gives
// 0.5, and "+" or "" give 0.
double leadingNumber(const QString& text) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t')))
        ++i;
    const qsizetype start = i;
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        ++i;
    qsizetype digits = 0;
    while (i < n && text[i].isDigit() && text[i].unicode() < 128) {
        ++i;
        ++digits;
    }
    if (i < n && text[i] == QLatin1Char('.')) {
        ++i;
        while (i < n && text[i].isDigit() && text[i].unicode() < 128) {
            ++i;
            ++digits;
        }
    }
    // A sign or point with no digit is not a number.
    if (digits == 0)
        return 0.0;
    qsizetype end = i;
    if (i < n && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        qsizetype j = i + 1;
        if (j < n && (text[j] == QLatin1Char('+') || text[j] == QLatin1Char('-')))
            ++j;
        qsizetype expDigits = 0;
        while (j < n && text[j].isDigit() && text[j].unicode() < 128) {
            ++j;
            ++expDigits;
        }
        if (expDigits > 0)
            end = j;
    }
    bool ok = false;
    const double v = text.mid(start, end - start).toDouble(&ok);
    return ok ? v : 0.0;
}

void readRetryLimit(StoreContext& ctx) {
    // Runs under VK701, with the retry limit in force before this read. If every attempt fails,
    // ctx.retryLimit keeps its previous value.
    attempt(ctx, Code::VK701, [&ctx] {
        Database db(ctx.engine, joinPath(ctx.console.paths.hostSystemDbFolder(), HostSystemDbFile));
        Recordset rs = db.openRecordset(QStringLiteral("Select [Value] from Keys where Key = 'Retry_Count'"));
        // Used when the Keys table has no Retry_Count row.
        qint16 limit = 50;
        if (!rs.eof()) {
            const Value v = rs.field(QStringLiteral("Value"));
            // Rounded to the nearest whole number, halves to the even neighbour.
            const double rounded = std::nearbyint(leadingNumber(v.toString()));
            // Example: "2.5" rounds to 2 and "3.5" to 4. A value such as "40000" throws; attempt
            // catches the throw, so the attempt is counted as a failure.
            if (rounded > std::numeric_limits<qint16>::max() || rounded < std::numeric_limits<qint16>::min())
                throw Failure(QStringLiteral("Vorakeep"), 6, QStringLiteral("Overflow"));
            limit = static_cast<qint16>(rounded);
        }
        rs.close();
        db.close();
        // Set only after the recordset and database are closed without a throw.
        ctx.retryLimit = limit;
    });
}

} // namespace vk::store
