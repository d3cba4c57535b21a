#pragma once

// The one attempt-and-retry convention every database operation follows, with the table of codes.

#include "store/Engine.h"
#include "store/StoreContext.h"

#include <QString>
#include <functional>
#include <memory>

namespace vk::automation {
class HostComponent;
}

namespace vk::store {

enum class Code {
    VK200,
    VK201,
    VK202,
    VK203,
    VK204,
    VK206,
    VK207,
    VK208,
    VK209,
    VK210,
    VK211,
    VK212,
    VK213,
    VK214,
    VK215,
    VK216,
    VK217,
    VK218,
    VK219,
    VK220,
    VK221,
    VK222,
    VK223,
    VK224,
    VK225,
    VK226,
    VK227,
    VK228,
    VK229,
    VK230,
    VK231,
    VK232,
    VK233,
    VK234,
    VK235,
    VK236,
    VK700,
    VK701,
    VK702,
    VK704
};

struct CodeInfo {
    Code code;
    QString id;      // "VK212"
    QString kind;    // "Update Failed"
    QString message; // first line of the message; empty where no box is shown
    QString title;   // title of the message box
    QString logLine; // line handed to LogEvent
    bool retries;    // false: one attempt whatever the retry limit
    bool showsBox;   // false: log line only
    bool withLastError;
    QString suffix; // text after the first line (before the last error)
    platform::Icon icon;
};

const CodeInfo& codeInfo(Code code);
QString messageText(const CodeInfo& info, const QString& lastError);

// Runs job up to max(RetryLimit, 1) times (once for codes without retry) until it returns without
// throwing. A failure sets LastError; after the last one the log line is written and the message box shown.
// Returns whether the job succeeded.
bool attempt(StoreContext& ctx, Code code, const std::function<void()>& job);

// LastError from whatever was caught.
QString describe(const std::exception_ptr& failure);

// Writes a line to the console's log through the console component; never fails.
void logEvent(StoreContext& ctx, const QString& text);

// The database fileName of a data location, opened for one attempt: the file in the folder, or the site's
// schema on the server the location names (isServerLocation), which holds the tables of both the data and
// the security database. Every open of a site's databases goes through here.
Database openDatabase(Engine& engine, const QString& location, const QString& fileName,
                      Database::Use use = Database::Use::Shared);

// The active location's data and security databases, opened for one attempt.
Database openDataDb(StoreContext& ctx, Database::Use use = Database::Use::Shared);
Database openSecurityDb(StoreContext& ctx);
// The paths database beside the program.
Database openPathsDb(StoreContext& ctx);
// The console's accounts.
Database openHostUserDb(StoreContext& ctx);

// The console component set to the console's date picture: one per operation attempt.
std::unique_ptr<automation::HostComponent> consoleComponent(const StoreContext& ctx);

// RetryLimit from the console's system database (code VK701).
void readRetryLimit(StoreContext& ctx);

// Text-to-number reading: leading blanks skipped, the longest numeric prefix taken; 0 when there is none.
double leadingNumber(const QString& text);

} // namespace vk::store
