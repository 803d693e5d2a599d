#pragma once

#include "ui/models/update/AppUpdating.h"

// An updater that counts the checks asked of it; its answers are set by the test.
class FakeUpdater : public AppUpdating
{
public:
    bool checksAutomatically() const override { return automatic; }
    void setChecksAutomatically(bool on) override
    {
        automatic = on;
        emit checksAutomaticallyChanged();
    }
    bool canCheckForUpdates() const override { return canCheck; }
    void checkForUpdates() override { ++checks; }

    void setCanCheck(bool can)
    {
        canCheck = can;
        emit canCheckForUpdatesChanged();
    }

    bool automatic = true;
    bool canCheck = true;
    int checks = 0;
};
