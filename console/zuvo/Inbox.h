#pragma once

#include <QString>

class QTextStream;

namespace vk::store {
class Engine;
}

namespace zuvo {

// Writes the alerts delivered to an account and the reminders it made, oldest first, from the site's
// user database.
void printInbox(vk::store::Engine& engine, const QString& folder, const QString& account, QTextStream& out);

} // namespace zuvo
