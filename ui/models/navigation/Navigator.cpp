/*
 * Keeps the section, settings tab and sync offer in memory and mirrors the first two to QSettings.
 * The setters store and write the new value before they signal, so a listener finds it in both
 * places.
 */
#include "ui/models/navigation/Navigator.h"

#include <QSettings>

namespace {

// Only a stored text counts; a list or any other type reads as no value.
QString storedText(const QSettings &settings, const QString &key)
{
    const QVariant value = settings.value(key);
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

} // namespace

Navigator::Navigator(QSettings *settings, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
{
    Q_ASSERT(m_settings);
    // A missing, non-text or unknown id falls back to the default, and the fallback is not written
    // back.
    m_section = sidebarSectionFromRawValue(storedText(*m_settings, defaultsKey))
                    .value_or(SidebarSection::overview);
    m_settingsTab = settingsTabFromRawValue(storedText(*m_settings, settingsTabKey))
                        .value_or(SettingsTab::general);
}

void Navigator::setSection(SidebarSection section)
{
    const bool changed = m_section != section;
    m_section = section;
    m_settings->setValue(defaultsKey, rawValue(section));
    if (changed)
        emit sectionChanged();
}

void Navigator::setSettingsTab(SettingsTab tab)
{
    const bool changed = m_settingsTab != tab;
    m_settingsTab = tab;
    m_settings->setValue(settingsTabKey, rawValue(tab));
    if (changed)
        emit settingsTabChanged();
}

void Navigator::setOffersSync(bool offersSync)
{
    if (m_offersSync != offersSync) {
        m_offersSync = offersSync;
        emit offersSyncChanged();
    }
    // Also checked when the offer was already false. Using the setter replaces the stored "icloud"
    // with "general" and signals the move.
    if (!offersSync && m_settingsTab == SettingsTab::icloud)
        setSettingsTab(SettingsTab::general);
}

#include "moc_Navigator.cpp"
