#pragma once

#include "app/modes/Scene.h"

// Starts the automated mode the command line asks for, once the main window shows: the
// self-check or the sample renders; the other modes are refused before the app starts
// (ProgramEntry). Main thread only.
class AutomatedModes
{
public:
    AutomatedModes() = delete;

    // Returns at once; a started mode runs on the event loop and ends the process itself.
    static void start(const Scene &scene);
};
