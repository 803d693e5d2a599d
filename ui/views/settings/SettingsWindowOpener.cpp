#include "ui/views/settings/SettingsWindowOpener.h"

#include "ui/views/settings/SettingsWindow.h"

SettingsWindowOpener::SettingsWindowOpener(Make make, QObject *parent)
    : SettingsOpener(parent)
    , m_make(std::move(make))
{ }

SettingsWindowOpener::~SettingsWindowOpener() = default;

void SettingsWindowOpener::openSettings()
{
    // Panes over a business merged away since are made anew over the one that is left.
    if (m_window && m_window->hasLostItsBusiness())
        m_window.reset();
    if (!m_window)
        m_window = m_make();
    if (!m_window)
        return;
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

#include "moc_SettingsWindowOpener.cpp"
