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
        make();
    if (!m_window)
        return;
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void SettingsWindowOpener::make()
{
    m_window = m_make();
    // Queued: the window goes only once the signal that told of the loss has returned.
    if (m_window)
        connect(m_window.get(), &SettingsWindow::businessLost, this,
            &SettingsWindowOpener::replaceLostWindow, Qt::QueuedConnection);
}

void SettingsWindowOpener::replaceLostWindow()
{
    if (!m_window || !m_window->hasLostItsBusiness())
        return;
    const bool shown = m_window->isVisible();
    const QPoint position = m_window->pos();
    m_window.reset();
    if (!shown)
        return;
    make();
    if (!m_window)
        return;
    m_window->move(position);
    m_window->show();
}

#include "moc_SettingsWindowOpener.cpp"
