#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <array>

namespace vk::store {
class Engine;
}

namespace zuvo {

// One sample entry, in plain text, as a user would type it.
struct DemoEntry {
    std::array<QString, 6> fields; // description, fields 1 to 4, notes
    QString category;
    bool isPrivate;
    QString owner; // the account of the last change, and the owner of a private entry
};

// Public and private samples in every preset category; private ones belong to jsmith and ADMIN.
const QList<DemoEntry>& demoEntries();

// The last-change stamp as the add-in writes it: "MM/dd/yyyy hh:mm:ss am/pm", always month first.
QString entryStamp(const QDateTime& at);

// Inserts the samples into the site's data database at its data location (the folder, or its server),
// every value encoded with the site's key exactly as the add-in stores an entry.
void writeDemoEntries(vk::store::Engine& engine, const QString& folder, const QString& dataLocation);

} // namespace zuvo
