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

} // namespace

void printInbox(vk::store::Engine& engine, const QString& folder, const QString& account, QTextStream& out) {
    using vk::store::quoted;
    vk::store::Database db(engine, vk::store::joinPath(folder, vk::store::HostUserDbFile));

    int count = 0;
    out << "Alerts for " << account << ":\n";
    {
        auto rs = db.openRecordset(
            QStringLiteral("Select * from zAlerts where alAccount = %1 order by alID").arg(quoted(account)));
        for (; !rs.eof(); rs.moveNext()) {
            const auto f = [&rs](const char* name) { return rs.field(QLatin1String(name)).toString(); };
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
        auto rs =
            db.openRecordset(QStringLiteral("Select * from zReminders where rmAccount = %1 order by rmID")
                                 .arg(quoted(account)));
        for (; !rs.eof(); rs.moveNext()) {
            const auto f = [&rs](const char* name) { return rs.field(QLatin1String(name)).toString(); };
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
