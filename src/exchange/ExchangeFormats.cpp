/*
 * Turns import files into SourceEntry lists and turns entries back into export text.
 * readSourceFile picks the format: KeePass XML goes through parseKeePassXml, whose readGroup and
 * readEntry recurse down the group tree on a stack of open groups. CSV text goes through parseCsv,
 * then through guessMapping (or a user's mapping) and entriesFromCsv. For export, csvText writes
 * fully quoted CSV with extraNames supplying the extra columns, and keePassXml builds a GroupNode
 * tree from the group paths and writes it with writeGroup. xmlProblem reports values that
 * keePassXml could not write as they are; apart from the constant name tables, no state lives
 * between calls.
 */
#include "exchange/ExchangeFormats.h"

#include <QFile>
#include <QHash>
#include <QMap>
#include <QStringDecoder>
#include <QUuid>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <utility>

namespace vk::exchange {

namespace {

// csvText writes these as the first six CSV columns, in the order of its fields. Each name,
// lowercased, is also in useOfName's table, so an exported file maps back to the same fields.
const QStringList StandardHeader = {QStringLiteral("Group"),    QStringLiteral("Title"),
                                    QStringLiteral("Username"), QStringLiteral("Password"),
                                    QStringLiteral("URL"),      QStringLiteral("Notes")};

// The separator of a header line: the one of comma, semicolon and tab that occurs most outside quotes
// (comma when none does).
QChar separatorOf(QStringView text) {
    int comma = 0;
    int semicolon = 0;
    int tab = 0;
    bool quoted = false;
    // Counting stops at the first line break outside quotes, so only the header line decides the
    // separator. A separator inside a quoted header name is not counted.
    for (const QChar c : text) {
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (!quoted && (c == QLatin1Char('\n') || c == QLatin1Char('\r')))
            break;
        else if (!quoted && c == QLatin1Char(','))
            ++comma;
        else if (!quoted && c == QLatin1Char(';'))
            ++semicolon;
        else if (!quoted && c == QLatin1Char('\t'))
            ++tab;
    }
    // Ties go to comma: "a,b;c" counts one of each and gives comma. "a;b;c" gives semicolon, and
    // "a\tb\tc" gives tab.
    if (semicolon > comma && semicolon >= tab)
        return QLatin1Char(';');
    if (tab > comma && tab > semicolon)
        return QLatin1Char('\t');
    return QLatin1Char(',');
}

// parseCsv turns an empty line into a record of one empty field, and such records are dropped. A
// line of only separators (",,") is kept as a record of empty fields.
bool blankRecord(const QStringList& record) {
    return record.size() == 1 && record.first().isEmpty();
}

// Trimming and lowercasing let " URL " and "Url" both find the "url" key of useOfName's table.
QString normalName(const QString& header) {
    return header.trimmed().toLower();
}

ColumnUse useOfName(const QString& name) {
    static const QHash<QString, ColumnUse> names = {
        {QStringLiteral("group"), ColumnUse::Group},
        {QStringLiteral("folder"), ColumnUse::Group},
        {QStringLiteral("category"), ColumnUse::Group},
        {QStringLiteral("title"), ColumnUse::Title},
        {QStringLiteral("name"), ColumnUse::Title},
        {QStringLiteral("description"), ColumnUse::Title},
        {QStringLiteral("username"), ColumnUse::UserName},
        {QStringLiteral("user name"), ColumnUse::UserName},
        {QStringLiteral("user"), ColumnUse::UserName},
        {QStringLiteral("login"), ColumnUse::UserName},
        {QStringLiteral("login name"), ColumnUse::UserName},
        {QStringLiteral("password"), ColumnUse::Password},
        {QStringLiteral("pass"), ColumnUse::Password},
        {QStringLiteral("url"), ColumnUse::Url},
        {QStringLiteral("website"), ColumnUse::Url},
        {QStringLiteral("web site"), ColumnUse::Url},
        {QStringLiteral("address"), ColumnUse::Url},
        {QStringLiteral("notes"), ColumnUse::Notes},
        {QStringLiteral("note"), ColumnUse::Notes},
        {QStringLiteral("comments"), ColumnUse::Notes},
        {QStringLiteral("icon"), ColumnUse::Ignore},
        {QStringLiteral("last modified"), ColumnUse::Ignore},
        {QStringLiteral("created"), ColumnUse::Ignore},
    };
    // Any name not in the table, an empty header included, becomes Extra, so its values are kept
    // under their header.
    return names.value(normalName(name), ColumnUse::Extra);
}

// Stores one cell in the field its column is mapped to. A second column for the same field would
// overwrite the first, and entriesFromCsv's duplicate check prevents that.
void put(SourceEntry& e, ColumnUse use, const QString& header, const QString& value) {
    switch (use) {
    case ColumnUse::Ignore:
        return;
    case ColumnUse::Group:
        e.group = value;
        return;
    case ColumnUse::Title:
        e.title = value;
        return;
    case ColumnUse::UserName:
        e.userName = value;
        return;
    case ColumnUse::Password:
        e.password = value;
        return;
    case ColumnUse::Url:
        e.url = value;
        return;
    case ColumnUse::Notes:
        e.notes = value;
        return;
    case ColumnUse::Extra:
        // Empty extra cells are dropped, so an entry carries only the extra values it has. The
        // name is the header trimmed, with its case kept.
        if (!value.isEmpty())
            e.extra.append({header.trimmed(), value});
        return;
    }
}

// Quotes every field, even an empty one, and doubles inner quotes: say "hi" becomes "say ""hi""",
// which parseCsv reads back unchanged.
QString csvField(const QString& value) {
    QString out = value;
    out.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

// KeePass XML reading state: the groups open around the reader, by name, and whether one of them is the
// recycle bin.
struct XmlGroup {
    QString name;
    // Set only on the group whose UUID matches. Entries of nested groups are still left out
    // because readEntry checks every open group.
    bool recycleBin = false;
};

// Joins the names of the open groups from the outermost down: groups Database then Work give
// "Database/Work". The top group under Root is always the first part.
QString groupPath(const QList<XmlGroup>& groups) {
    QStringList names;
    for (const XmlGroup& g : groups)
        names.append(g.name);
    return names.join(QLatin1Char('/'));
}

// Reads one <String> element (the reader is on its start) into key and value.
bool readString(QXmlStreamReader& xml, QString& key, QString& value, QString* error) {
    // Walks the children of <String>, so the reader ends on the String's end tag. A missing Key or
    // Value leaves the caller's empty string.
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("Key")) {
            key = xml.readElementText();
        } else if (xml.name() == QLatin1String("Value")) {
            // The comparison ignores case, so "true" also fails the read. Any other value of
            // Protected, or none, reads the text as it is.
            if (xml.attributes()
                    .value(QLatin1String("Protected"))
                    .compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) {
                if (error)
                    *error = QStringLiteral("Line %1 holds a value encrypted inside the file. Export the "
                                            "database again as unencrypted XML.")
                                 .arg(xml.lineNumber());
                return false;
            }
            value = xml.readElementText();
        } else {
            xml.skipCurrentElement();
        }
    }
    return true;
}

bool readEntry(QXmlStreamReader& xml, const QList<XmlGroup>& groups, QList<SourceEntry>& entries,
               QString* error) {
    SourceEntry e;
    e.group = groupPath(groups);
    // The line of the Entry start tag, not of its Title, becomes the entry's line.
    e.line = static_cast<int>(xml.lineNumber());
    while (xml.readNextStartElement()) {
        if (xml.name() != QLatin1String("String")) {
            xml.skipCurrentElement(); // History included: old versions are not entries of their own
            continue;
        }
        QString key;
        QString value;
        if (!readString(xml, key, value, error))
            return false;
        // Keys match with their exact case. Any other key, such as a custom string, becomes an
        // extra value in file order when it is not empty.
        if (key == QLatin1String("Title"))
            e.title = value;
        else if (key == QLatin1String("UserName"))
            e.userName = value;
        else if (key == QLatin1String("Password"))
            e.password = value;
        else if (key == QLatin1String("URL"))
            e.url = value;
        else if (key == QLatin1String("Notes"))
            e.notes = value;
        else if (!value.isEmpty())
            e.extra.append({key, value});
    }
    // Checking every open group, not only the innermost one, also drops entries in subgroups of
    // the recycle bin.
    bool inBin = false;
    for (const XmlGroup& g : groups)
        inBin = inBin || g.recycleBin;
    if (!inBin)
        entries.append(e);
    return true;
}

bool readGroup(QXmlStreamReader& xml, const QString& recycleBin, QList<XmlGroup>& groups,
               QList<SourceEntry>& entries, QString* error) {
    // Pushes this group's frame before reading its children, so nested entries see it in their
    // path. The frame is popped once the group's end tag is reached.
    groups.append(XmlGroup{});
    while (xml.readNextStartElement()) {
        const auto name = xml.name();
        if (name == QLatin1String("Name")) {
            groups.last().name = xml.readElementText();
        } else if (name == QLatin1String("UUID")) {
            const QString uuid = xml.readElementText();
            // A group is the bin only when a non-empty bin UUID came from Meta. readMeta returns
            // empty when the bin is disabled, and then no group is excluded.
            groups.last().recycleBin = !recycleBin.isEmpty() && uuid == recycleBin;
        } else if (name == QLatin1String("Entry")) {
            if (!readEntry(xml, groups, entries, error))
                return false;
        } else if (name == QLatin1String("Group")) {
            // Nested groups recurse on the same stack. A failure at any depth returns false
            // straight up to parseKeePassXml.
            if (!readGroup(xml, recycleBin, groups, entries, error))
                return false;
        } else {
            xml.skipCurrentElement();
        }
    }
    groups.removeLast();
    return true;
}

// The recycle bin's UUID from Meta, when it is enabled and set.
QString readMeta(QXmlStreamReader& xml) {
    QString uuid;
    // RecycleBinEnabled counts as on unless its text is "False" in any letter case, so a Meta
    // without it still yields the bin's UUID.
    bool enabled = true;
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("RecycleBinUUID"))
            uuid = xml.readElementText();
        else if (xml.name() == QLatin1String("RecycleBinEnabled"))
            enabled = xml.readElementText().compare(QLatin1String("False"), Qt::CaseInsensitive) != 0;
        else
            xml.skipCurrentElement();
    }
    // Sixteen zero bytes: no recycle bin.
    if (!enabled || uuid == QLatin1String("AAAAAAAAAAAAAAAAAAAAAA=="))
        return {};
    return uuid;
}

QString newUuid() {
    // A random UUID as its 16 RFC 4122 bytes in base 64. Each export gets fresh UUIDs, so two
    // exports of the same entries differ there.
    return QString::fromLatin1(QUuid::createUuid().toRfc4122().toBase64());
}

void writeString(QXmlStreamWriter& xml, const QString& key, const QString& value, bool secret = false) {
    xml.writeStartElement(QStringLiteral("String"));
    xml.writeTextElement(QStringLiteral("Key"), key);
    xml.writeStartElement(QStringLiteral("Value"));
    // ProtectInMemory only asks a reader to guard the value in memory; the value itself is written
    // as plain text.
    if (secret)
        xml.writeAttribute(QStringLiteral("ProtectInMemory"), QStringLiteral("True"));
    xml.writeCharacters(value);
    xml.writeEndElement();
    xml.writeEndElement();
}

// The groups of an export as a tree: each node's entries and its child groups by name.
struct GroupNode {
    // Pointers into the list given to keePassXml, valid only while that call runs. Entries keep
    // their input order within a group.
    QList<const SourceEntry*> entries;
    // QMap keeps child groups sorted by name, and that is the order writeGroup writes them in.
    QMap<QString, GroupNode> children;
};

void writeGroup(QXmlStreamWriter& xml, const QString& name, const GroupNode& node) {
    xml.writeStartElement(QStringLiteral("Group"));
    xml.writeTextElement(QStringLiteral("UUID"), newUuid());
    xml.writeTextElement(QStringLiteral("Name"), name);
    // Entries come before child groups in each Group element. The five standard strings are
    // written even when empty, followed by the extras under their own keys.
    for (const SourceEntry* e : node.entries) {
        xml.writeStartElement(QStringLiteral("Entry"));
        xml.writeTextElement(QStringLiteral("UUID"), newUuid());
        writeString(xml, QStringLiteral("Title"), e->title);
        writeString(xml, QStringLiteral("UserName"), e->userName);
        writeString(xml, QStringLiteral("Password"), e->password, true);
        writeString(xml, QStringLiteral("URL"), e->url);
        writeString(xml, QStringLiteral("Notes"), e->notes);
        for (const auto& [key, value] : e->extra)
            writeString(xml, key, value);
        xml.writeEndElement();
    }
    for (auto it = node.children.cbegin(); it != node.children.cend(); ++it)
        writeGroup(xml, it.key(), it.value());
    xml.writeEndElement();
}

} // namespace

bool parseCsv(const QString& source, CsvTable& table, QString* error) {
    // Clears the table first, so a failed parse leaves no rows from an earlier call.
    table = {};
    QStringView text(source);
    // A byte-order mark still present in the decoded text is dropped so it does not become part of
    // the first header name.
    if (text.startsWith(QChar(0xFEFF)))
        text = text.mid(1);
    if (text.trimmed().isEmpty()) {
        if (error)
            *error = QStringLiteral("The file is empty.");
        return false;
    }
    const QChar separator = separatorOf(text);
    QList<QStringList> records;
    QList<int> lines;
    QStringList record;
    QString field;
    // line counts physical lines, while recordLine keeps where the current record began. A record
    // whose quoted field spans lines therefore reports its first line.
    int line = 1;
    int recordLine = 1;
    bool quoted = false;
    bool wasQuoted = false;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (quoted) {
            // Inside quotes, a doubled quote is one literal quote and a single quote closes the
            // field. Characters after the closing quote are still appended to the same field.
            if (c == QLatin1Char('"')) {
                if (i + 1 < n && text[i + 1] == QLatin1Char('"')) {
                    field += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                // Only LF advances the count, so a CR LF inside a field counts as one line.
                if (c == QLatin1Char('\n'))
                    ++line;
                // A line break inside a field is a line break of the value, whatever the file's ending.
                if (c == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n'))
                    continue;
                field += c;
            }
            continue;
        }
        // A quote opens a quoted field only as the field's first character, so a"b keeps its
        // quote. wasQuoted also stops a quote that follows an empty "" from opening a second
        // quoted part.
        if (c == QLatin1Char('"') && field.isEmpty() && !wasQuoted) {
            quoted = true;
            wasQuoted = true;
        } else if (c == separator) {
            record.append(field);
            field.clear();
            wasQuoted = false;
        } else if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            // CR LF counts as one break, and a lone CR also ends a record.
            if (c == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n'))
                ++i;
            record.append(field);
            // A blank line is skipped, but line still advances, so later records keep their true
            // line numbers.
            if (!blankRecord(record)) {
                records.append(record);
                lines.append(recordLine);
            }
            record.clear();
            field.clear();
            wasQuoted = false;
            ++line;
            recordLine = line;
        } else {
            field += c;
        }
    }
    if (quoted) {
        if (error)
            *error = QStringLiteral("The quoted field that starts on line %1 never ends.").arg(recordLine);
        return false;
    }
    // The last record needs no trailing line break. A file that ends in a break leaves a blank
    // record here, and it is dropped.
    record.append(field);
    if (!blankRecord(record)) {
        records.append(record);
        lines.append(recordLine);
    }
    // The first non-blank record is the header. Its line is removed too, so lines[r] stays the
    // start of rows[r].
    table.header = records.takeFirst();
    lines.removeFirst();
    table.rows = std::move(records);
    table.lines = std::move(lines);
    return true;
}

// Each field is claimed by the first column that names it, and later ones become Extra. For
// example, the header Name, Title, Login gives Title, Extra, UserName, so the second title column
// is kept as an extra value named "Title".
QList<ColumnUse> guessMapping(const QStringList& header) {
    QList<ColumnUse> uses;
    QList<ColumnUse> taken;
    for (const QString& name : header) {
        ColumnUse use = useOfName(name);
        if (use != ColumnUse::Ignore && use != ColumnUse::Extra) {
            if (taken.contains(use))
                use = ColumnUse::Extra;
            else
                taken.append(use);
        }
        uses.append(use);
    }
    return uses;
}

bool entriesFromCsv(const CsvTable& table, const QList<ColumnUse>& mapping, QList<SourceEntry>& entries,
                    QString* error) {
    entries.clear();
    const auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (mapping.size() != table.header.size())
        return fail(QStringLiteral("The mapping does not give every column a use."));
    if (!mapping.contains(ColumnUse::Title))
        return fail(QStringLiteral("No column is mapped to the title."));
    // indexOf returns the first column with a use, so a second column with the same field fails
    // here and the message names both headers. Ignore and Extra may repeat.
    for (qsizetype c = 0; c < mapping.size(); ++c)
        if (mapping[c] != ColumnUse::Ignore && mapping[c] != ColumnUse::Extra &&
            mapping.indexOf(mapping[c]) != c)
            return fail(
                QStringLiteral("The columns %1 and %2 hold the same field; one of them would be lost.")
                    .arg(table.header.value(mapping.indexOf(mapping[c])), table.header.value(c)));
    for (qsizetype r = 0; r < table.rows.size(); ++r) {
        const QStringList& record = table.rows[r];
        const int line = table.lines.value(r);
        // A longer record fails the whole table, since its surplus values have no column. A
        // shorter one leaves the remaining fields empty, because put is never called for them.
        if (record.size() > mapping.size())
            return fail(QStringLiteral("Line %1 has %2 values where the header names %3 columns.")
                            .arg(line)
                            .arg(record.size())
                            .arg(mapping.size()));
        SourceEntry e;
        e.line = line;
        for (qsizetype c = 0; c < record.size(); ++c)
            put(e, mapping[c], table.header[c], record[c]);
        entries.append(e);
    }
    return true;
}

bool parseKeePassXml(const QByteArray& bytes, QList<SourceEntry>& entries, QString* error) {
    entries.clear();
    QXmlStreamReader xml(bytes);
    // Only the first element is checked here; the rest is checked as it is read.
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("KeePassFile")) {
        if (error)
            *error = QStringLiteral("The file is not KeePass 2 XML (it does not start with KeePassFile).");
        return false;
    }
    QString recycleBin;
    bool sawRoot = false;
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("Meta")) {
            // The bin UUID found here is passed to readGroup, so it takes effect only for Root
            // elements that come after Meta.
            recycleBin = readMeta(xml);
        } else if (xml.name() == QLatin1String("Root")) {
            sawRoot = true;
            // Only Group children of Root are read, and each top-level group starts with an empty
            // stack.
            while (xml.readNextStartElement()) {
                if (xml.name() == QLatin1String("Group")) {
                    QList<XmlGroup> groups;
                    if (!readGroup(xml, recycleBin, groups, entries, error))
                        return false;
                } else {
                    xml.skipCurrentElement();
                }
            }
        } else {
            xml.skipCurrentElement();
        }
    }
    // readNextStartElement returns false on a parse error just as at an element's end. The loops
    // above therefore simply stop, and the error is reported here.
    if (xml.hasError()) {
        if (error)
            *error = QStringLiteral("The XML is damaged at line %1: %2")
                         .arg(xml.lineNumber())
                         .arg(xml.errorString());
        return false;
    }
    // A well-formed KeePassFile without Root fails, but a Root with no groups or entries reads as
    // an empty list.
    if (!sawRoot) {
        if (error)
            *error = QStringLiteral("The file holds no Root group.");
        return false;
    }
    return true;
}

bool looksLikeKeePassXml(const QByteArray& bytes) {
    // The first element must start within the first 4096 bytes. The cut-off tail is never reached,
    // because parsing stops at that element.
    QXmlStreamReader xml(bytes.left(4096));
    return xml.readNextStartElement() && xml.name() == QLatin1String("KeePassFile");
}

bool readSourceFile(const QString& path, SourceFile& file, QString* error) {
    file = {};
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("The file cannot be read: %1").arg(in.errorString());
        return false;
    }
    const QByteArray bytes = in.readAll();
    // XML is tried first. Any other file, including XML whose first element is not KeePassFile, is
    // taken as CSV.
    if (looksLikeKeePassXml(bytes)) {
        file.xml = true;
        return parseKeePassXml(bytes, file.entries, error);
    }
    // The whole file is decoded before hasError is checked, so one invalid byte anywhere fails the
    // file.
    QStringDecoder decode(QStringDecoder::Utf8);
    const QString text = decode(bytes);
    if (decode.hasError()) {
        if (error)
            *error = QStringLiteral("The file is neither KeePass 2 XML nor CSV in UTF-8.");
        return false;
    }
    return parseCsv(text, file.table, error);
}

// Keeps names in first-seen order; names that differ only in letter case stay separate columns.
QStringList extraNames(const QList<SourceEntry>& entries) {
    QStringList names;
    for (const SourceEntry& e : entries)
        for (const auto& extra : e.extra)
            if (!names.contains(extra.first))
                names.append(extra.first);
    return names;
}

QByteArray csvText(const QList<SourceEntry>& entries, const QStringList& extraColumns) {
    QString out;
    QStringList header;
    // The header is quoted like every field, so a custom column name holding a comma or quote
    // survives.
    for (const QString& h : StandardHeader + extraColumns)
        header.append(csvField(h));
    out += header.join(QLatin1Char(',')) + QLatin1Char('\n');
    for (const SourceEntry& e : entries) {
        QStringList fields = {csvField(e.group),    csvField(e.title), csvField(e.userName),
                              csvField(e.password), csvField(e.url),   csvField(e.notes)};
        for (const QString& name : extraColumns) {
            QString value;
            // Only the first extra value with a given name is exported. An entry without one gets
            // an empty quoted field, so the columns stay aligned.
            for (const auto& extra : e.extra)
                if (extra.first == name) {
                    value = extra.second;
                    break;
                }
            fields.append(csvField(value));
        }
        out += fields.join(QLatin1Char(',')) + QLatin1Char('\n');
    }
    return out.toUtf8();
}

namespace {

bool xmlCanHold(const QString& value) {
    // Checks UTF-16 code units. A high surrogate must be followed by a low one, and the pair is
    // skipped together; a lone low surrogate, a C0 control other than tab, LF or CR, U+FFFE or
    // U+FFFF fails.
    for (qsizetype i = 0; i < value.size(); ++i) {
        const char16_t c = value[i].unicode();
        if (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r')
            return false;
        if (c == 0xFFFE || c == 0xFFFF)
            return false;
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 >= value.size() || !value[i + 1].isLowSurrogate())
                return false;
            ++i;
        } else if (QChar::isLowSurrogate(c)) {
            return false;
        }
    }
    return true;
}

} // namespace

QString xmlProblem(const QList<SourceEntry>& entries) {
    for (const SourceEntry& e : entries) {
        QList<QPair<QString, QString>> values = {{QStringLiteral("title"), e.title},
                                                 {QStringLiteral("user name"), e.userName},
                                                 {QStringLiteral("password"), e.password},
                                                 {QStringLiteral("URL"), e.url},
                                                 {QStringLiteral("notes"), e.notes}};
        // Extra values are checked by key as well as by value, since keePassXml writes each key as
        // the text of a Key element.
        values += e.extra;
        // The first failing value ends the search. The message names the entry by its trimmed
        // title in capitals, and the value by its field's name or extra key.
        for (const auto& [name, value] : values)
            if (!xmlCanHold(value) || !xmlCanHold(name))
                return QStringLiteral(
                           "A character of the %1 of the entry %2 cannot be written in XML; export as "
                           "CSV instead.")
                    .arg(name, e.title.trimmed().toUpper());
    }
    return {};
}

QByteArray keePassXml(const QList<SourceEntry>& entries, const QString& rootName) {
    GroupNode root;
    for (const SourceEntry& e : entries) {
        GroupNode* node = &root;
        // Empty parts are skipped, so "Work//Mail" and "/Work/Mail/" both land in Work/Mail. An
        // entry with an empty group sits directly in the root group.
        for (const QString& part : e.group.split(QLatin1Char('/'), Qt::SkipEmptyParts))
            node = &node->children[part];
        // node->children[part] creates a missing child. The pointer to e stays valid because
        // entries is not changed while the tree is in use.
        node->entries.append(&e);
    }
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    // A negative indent makes QXmlStreamWriter indent with one tab per level.
    xml.setAutoFormattingIndent(-1);
    xml.writeStartDocument(QStringLiteral("1.0"), true);
    xml.writeStartElement(QStringLiteral("KeePassFile"));
    xml.writeStartElement(QStringLiteral("Meta"));
    xml.writeTextElement(QStringLiteral("Generator"), QStringLiteral("Vorakeep"));
    xml.writeStartElement(QStringLiteral("MemoryProtection"));
    xml.writeTextElement(QStringLiteral("ProtectPassword"), QStringLiteral("True"));
    xml.writeEndElement();
    // With the bin disabled, parseKeePassXml leaves no group of this file out when it reads it
    // back.
    xml.writeTextElement(QStringLiteral("RecycleBinEnabled"), QStringLiteral("False"));
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("Root"));
    // All entries sit below one group named rootName. Reading the export back therefore gives
    // paths that begin with rootName, or are just rootName for entries that had no group.
    writeGroup(xml, rootName, root);
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

} // namespace vk::exchange
