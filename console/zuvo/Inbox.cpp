#include "Inbox.h"

#include "store/Engine.h"
#include "store/Schema.h"

#include <QTextStream>

namespace zuvo {

namespace {

const QString Indent = QStringLiteral("      ");

// A message of several lines keeps its lines, each indented under its heading.
QString indented(QString text) {
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return Indent + text.split(QLatin1Char('\n')).join(QLatin1Char('\n') + Indent);
}

// Whether a stored account is the one asked for: trimmed, letter case folded in every script (the
// engine's own comparison folds ASCII letters only, and alerts arrive with the name upper-cased).
bool sameAccount(const QString& stored, const QString& account) {
    return stored.trimmed().toCaseFolded() == account.trimmed().toCaseFolded();
}

} // namespace

void printInbox(vk::store::Engine& engine, const QString& folder, const QString& account, QTextStream& out) {
    vk::store::Database db(engine, vk::store::joinPath(folder, vk::store::HostUserDbFile));

    int count = 0;
    out << "Alerts for " << account << ":\n";
    {
        auto rs = db.openRecordset(QStringLiteral("Select * from zAlerts order by alID"));
        for (; !rs.eof(); rs.moveNext()) {
            const auto f = [&rs](const char* name) { return rs.field(QLatin1String(name)).toString(); };
            if (!sameAccount(f("alAccount"), account))
                continue;
            out << "  [" << ++count << "] due " << f("alDue") << ", priority " << f("alPriority") << ", from "
                << f("alSender") << " through " << f("alFrom") << " (" << f("alCreated") << ")\n";
            out << indented(f("alMessage")) << '\n';
            if (!f("alItem").isEmpty())
                out << Indent << "item: " << f("alItem") << '\n';
        }
        rs.close();
    }
    if (count == 0)
        out << "  none\n";

    count = 0;
    out << "Reminders for " << account << ":\n";
    {
        auto rs = db.openRecordset(QStringLiteral("Select * from zReminders order by rmID"));
        for (; !rs.eof(); rs.moveNext()) {
            const auto f = [&rs](const char* name) { return rs.field(QLatin1String(name)).toString(); };
            if (!sameAccount(f("rmAccount"), account))
                continue;
            out << "  [" << ++count << "] due " << f("rmDue") << " (made " << f("rmCreated")
                << "): " << f("rmItem") << '\n';
        }
        rs.close();
    }
    if (count == 0)
        out << "  none\n";
    db.close();
}

} // namespace zuvo
