#pragma once

#include "ui/models/navigation/SettingsTab.h"
#include "ui/models/navigation/SidebarSection.h"

#include <QObject>

class QSettings;

// The one navigation state of the app: the main window's section and the settings window's tab,
// both kept in settings and restored at start, and whether the settings window offers the sync
// tab. Screens, menu commands and the self-check move the user by assigning these properties.
// Main thread only.
class Navigator final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(SidebarSection section READ section WRITE setSection NOTIFY sectionChanged)
    Q_PROPERTY(
        SettingsTab settingsTab READ settingsTab WRITE setSettingsTab NOTIFY settingsTabChanged)
    Q_PROPERTY(bool offersSync READ offersSync WRITE setOffersSync NOTIFY offersSyncChanged)

public:
    static inline const QString defaultsKey = QStringLiteral("sidebarSection");
    static inline const QString settingsTabKey = QStringLiteral("settingsTab");

    // `settings` must outlive the navigator. Nothing is written until the first assignment.
    explicit Navigator(QSettings *settings, QObject *parent = nullptr);

    [[nodiscard]] SidebarSection section() const { return m_section; }
    [[nodiscard]] SettingsTab settingsTab() const { return m_settingsTab; }
    [[nodiscard]] bool offersSync() const { return m_offersSync; }

    // Each assignment writes the id to settings, even when the value is unchanged, so the
    // stored value always reflects the last choice; the signal fires only on a change.
    void setSection(SidebarSection section);
    void setSettingsTab(SettingsTab tab);
    // Withdrawing the offer while the sync tab is shown moves the settings window to General.
    void setOffersSync(bool offersSync);

signals:
    void sectionChanged();
    void settingsTabChanged();
    void offersSyncChanged();

private:
    QSettings *const m_settings;
    SidebarSection m_section = SidebarSection::overview;
    SettingsTab m_settingsTab = SettingsTab::general;
    bool m_offersSync = true;
};
