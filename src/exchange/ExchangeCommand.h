#pragma once

// The command-line forms of import and export, for administrators' scripts: no display, no session bus,
// no console running. The account is taken from the site's user database by name, as the console's
// launcher signs a user in, and the same rules hold as on the screens.
//
//   vorakeep import --site DIR --user NAME [--category NAME] [--on-clash skip|suffix] [--private] FILE
//   vorakeep export --site DIR --user NAME --format csv|keepass-xml FILE

#include <QString>
#include <QStringList>

class QTextStream;

namespace vk::exchange {

// Exit codes of the two commands.
enum CommandExit : int {
    ExitDone = 0,
    ExitStoreFailed = 1, // the database step failed (the reason on standard error); nothing changed
    ExitUsage = 2,       // a wrong command line
    ExitNoAccount = 3,   // the site has no such account
    ExitNotAllowed = 4,  // the account's role may not import (read-only) or export (not an administrator)
    ExitFileProblem = 5, // the file could not be read, is not CSV or KeePass 2 XML, or could not be written
    ExitRowsRefused = 6, // rows of the file cannot be stored as they are: nothing imported
    ExitNotASite = 7     // the folder holds no site
};

// Whether the first argument names one of the commands ("import", "export").
bool isExchangeCommand(const QString& firstArgument);

// The usage of both commands, as --help prints it.
QString commandUsage();

// Runs the command whose words are args (the command's name first). A QCoreApplication must exist (the
// console component is a plugin beside the program). The summary goes to out; errors and refused rows to
// err; no value of an entry goes to either.
int runExchangeCommand(const QStringList& args, QTextStream& out, QTextStream& err);

} // namespace vk::exchange
