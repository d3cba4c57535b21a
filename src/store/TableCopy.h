#pragma once

// Rows copied between a site's data file and a site's schema on a server, as backup, restore and a
// move to a server do it: table by table, the entries' keys kept.

#include "store/Engine.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace vk::store {

// Every table of a database file with its columns in order, by name.
using TableColumns = QList<QPair<QString, QStringList>>;
TableColumns tablesOfFile(Database& file);

// Copies every row of table's columns from one database into the same table of another; the rows the
// target held stay unless the caller removed them. Numbers go bare (a server's integer columns take no
// text), every other value quoted. Returns the number of rows copied.
qint64 copyRows(Database& from, Database& to, const QString& table, const QStringList& columns);

qint64 countRows(Database& db, const QString& table);

// On a server whose entries were copied in with their keys: new entries are numbered after the last one.
void continueEntryKeys(Database& server);

} // namespace vk::store
