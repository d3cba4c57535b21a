#pragma once

// The two file formats entries travel in between credential stores: CSV (the columns other stores write,
// or any header mapped to fields by the user) and KeePass 2 XML, unencrypted. Pure text work: reading a
// file's text into source entries and writing entries back, with no database and no widget.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace vk::exchange {

// One entry as another store holds it. group is the path of its groups, "/" between them ("Passwords/Work");
// extra holds the other named values (custom strings, columns beyond the known ones), in file order.
struct SourceEntry {
    QString group;
    QString title;
    QString userName;
    QString password;
    QString url;
    QString notes;
    QList<QPair<QString, QString>> extra;
    int line = 0; // where the entry starts in the file (1-based), for the preview's messages
    bool operator==(const SourceEntry&) const = default;
};

// A CSV file as read: its header and its records, each record with the line it starts on.
struct CsvTable {
    QStringList header;
    QList<QStringList> rows;
    QList<int> lines;
};

// Reads CSV text: fields separated by the header line's separator (comma, semicolon or tab, whichever the
// header holds most of outside quotes), fields in double quotes may hold separators, line breaks and
// doubled quotes; records end at LF or CR LF; a leading byte-order mark is dropped; blank lines are
// skipped. Returns false with error naming the line when a quoted field never ends or the text is empty.
bool parseCsv(const QString& text, CsvTable& table, QString* error);

// What a CSV column holds.
enum class ColumnUse { Ignore, Group, Title, UserName, Password, Url, Notes, Extra };

// The use of each header column, guessed from its name (without regard to letter case or surrounding
// blanks): the columns other stores write ("Group", "Title", "Username", "Password", "URL", "Notes"),
// common other names ("Name", "Login", "Website", ...), their time and icon columns ignored, any other
// column kept as an extra value under its header. Each field goes to the first column that names it.
QList<ColumnUse> guessMapping(const QStringList& header);

// The entries of a table under a mapping. Returns false with error when no column is the title, when two
// columns hold the same field (group, title, user name, password, URL or notes), or when the mapping has
// not one use per column. A record shorter than the header has empty values at the end; a
// longer one fails with error naming its line (its values cannot be told apart).
bool entriesFromCsv(const CsvTable& table, const QList<ColumnUse>& mapping, QList<SourceEntry>& entries,
                    QString* error);

// Reads KeePass 2 XML (an unencrypted export): every entry of every group under Root, nested groups
// giving the group path; History entries and the recycle bin's entries are left out. Values marked
// ProtectInMemory are plain text there and read as such; a value marked Protected (encrypted inside the
// file) fails the read, since it cannot be read without the file's inner key. Returns false with error
// for text that is not such a file.
bool parseKeePassXml(const QByteArray& xml, QList<SourceEntry>& entries, QString* error);

// Whether the text looks like KeePass 2 XML rather than CSV (its first element is KeePassFile).
bool looksLikeKeePassXml(const QByteArray& bytes);

// A file to import, read: KeePass 2 XML gives its entries at once; CSV gives its table, whose columns are
// then mapped (guessMapping, or the user's choice) to make the entries.
struct SourceFile {
    bool xml = false;
    CsvTable table;
    QList<SourceEntry> entries; // of an XML file
};

// Reads the file at path: KeePass 2 XML when it starts so, otherwise CSV in UTF-8. Returns false with
// error when the file cannot be read, is not UTF-8 (a byte that is not is never replaced silently) or does
// not parse.
bool readSourceFile(const QString& path, SourceFile& file, QString* error);

// CSV with the header "Group","Title","Username","Password","URL","Notes", then one column per name in
// extraColumns (an entry's extra value of that name, empty when it has none); every field in double
// quotes, quotes doubled, records ended by LF, UTF-8 without a byte-order mark.
QByteArray csvText(const QList<SourceEntry>& entries, const QStringList& extraColumns);

// The names of the extra values of the entries, each once, in the order they first occur.
QStringList extraNames(const QList<SourceEntry>& entries);

// Why the entries cannot be written as XML: a value holding a character XML 1.0 cannot hold (a control
// character other than tab and line breaks, U+FFFE, U+FFFF, half a surrogate pair), named by the entry's
// title and the value's name; empty when they can. Such a character would otherwise be lost unseen.
QString xmlProblem(const QList<SourceEntry>& entries);

// KeePass 2 XML: a root group named rootName, one group per distinct group path below it (nested by
// "/"), each entry's title, user name, password (ProtectInMemory), URL and notes, and its extra values as
// further strings.
QByteArray keePassXml(const QList<SourceEntry>& entries, const QString& rootName);

} // namespace vk::exchange
