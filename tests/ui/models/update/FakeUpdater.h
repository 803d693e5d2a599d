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
    QString automaticChecksUnavailableReason() const override { return unavailable; }
    bool canCheckForUpdates() const override { return canCheck; }
    void checkForUpdates() override { ++checks; }

    void setCanCheck(bool can)
    {
        canCheck = can;
        emit canCheckForUpdatesChanged();
    }

    bool automatic = true;
    bool canCheck = true;
    QString unavailable;
    int checks = 0;
};
