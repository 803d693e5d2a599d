/*
 * Keeps one process-wide weak pointer to the opener, which turns null by itself when the opener is
 * destroyed.
 */
#include "ui/models/navigation/SettingsOpener.h"

namespace {

QPointer<SettingsOpener> &sharedOpener()
{
    static QPointer<SettingsOpener> opener;
    return opener;
}

} // namespace

QPointer<SettingsOpener> SettingsOpener::shared()
{
    return sharedOpener();
}

void SettingsOpener::setShared(SettingsOpener *opener)
{
    sharedOpener() = opener;
}

#include "moc_SettingsOpener.cpp"
