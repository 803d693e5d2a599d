#pragma once

#include "app/modes/Scene.h"

// Starts the automated mode the command line asks for, once the main window shows: the
// self-check, the sample renders, the demo screens or the assistant test server. Main thread
// only.
class AutomatedModes
{
public:
    AutomatedModes() = delete;

    // Returns at once; a started mode runs on the event loop and ends the process itself, but
    // for the assistant test server, which once ready runs until the app quits.
    static void start(const Scene &scene);
};
