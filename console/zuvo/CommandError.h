#pragma once

#include <QString>

namespace zuvo {

// A command that cannot go on: the message for the user and the exit code.
struct CommandError {
    QString message;
    int exitCode = 1;
};

} // namespace zuvo
