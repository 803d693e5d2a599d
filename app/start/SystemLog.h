#pragma once

#include <QString>

// Start-up failures that the user is not shown go to the system log (syslog), and also to
// standard error when that is a terminal, so that someone starting the app by hand sees them.
class SystemLog
{
public:
    SystemLog() = delete;

    // `message` is the whole line, e.g. "Quillmoor: assistants can't connect: …".
    static void write(const QString &message);
};
