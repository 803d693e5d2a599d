#pragma once

#include "ui/models/navigation/SettingsTab.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

class AppLock;
class Business;
class DialogPresenter;
class LockView;
class Navigator;
class QButtonGroup;
class QStackedWidget;
class QToolButton;
class StoreErrorView;

// The app's one settings window: a row of tabs over one pane at a time, the selection bound
// both ways to the navigator's settings tab, and the window taking the selected pane's fixed
// size. While the shared app lock is locked it shows only the lock screen; when the business
// record couldn't be made it shows why. Questions and failures of the panes go through the
// window's own presenter.
//
// Panes plug in through setPane(), or setPaneMaker() to be made when their tab first shows (a
// pane reads its records as it is made); until then a tab shows what it will hold.
class SettingsWindow : public QWidget
{
    Q_OBJECT

public:
    static constexpr QSize lockSize {520, 320};
    // Makes a tab's pane; the window takes ownership.
    using PaneMaker = std::function<QWidget *()>;

    // `navigator` is not owned and must outlive the window; `business` (in the store's main
    // context) is null exactly when `storeError` holds the reason. The window follows the
    // shared app lock as it is when the window is made.
    SettingsWindow(Navigator *navigator, Business *business,
        std::optional<QString> storeError = std::nullopt, QWidget *parent = nullptr);
    ~SettingsWindow() override;

    // The fixed size of the tab's pane.
    [[nodiscard]] static QSize paneSize(SettingsTab tab);

    // The tab's pane in place of what it showed; the window takes ownership.
    void setPane(SettingsTab tab, QWidget *pane);
    // The tab's pane made once the tab first shows, or pane() asks for it.
    void setPaneMaker(SettingsTab tab, PaneMaker make);
    // For the tabs over a model of their own (sync, backups, assistants): the pane, or
    // without the model (null) Backups and AI say that they need the database and the Sync
    // tab leaves the row. The Sync tab also shows only while the navigator offers sync.
    void setModelPane(SettingsTab tab, QWidget *pane);
    void setModelPaneMaker(SettingsTab tab, PaneMaker make);
    // The tab's pane, made now if it waited for its tab to show.
    [[nodiscard]] QWidget *pane(SettingsTab tab) const;
    [[nodiscard]] bool isTabShown(SettingsTab tab) const;
    [[nodiscard]] QToolButton *tabButton(SettingsTab tab) const;
    // The tab whose pane shows (the navigator's, or General when that one isn't shown).
    [[nodiscard]] SettingsTab shownTab() const;

    [[nodiscard]] DialogPresenter *presenter() const { return m_presenter; }
    // What the window shows now: the tabs, the lock screen or the store error.
    [[nodiscard]] QWidget *currentContent() const;
    [[nodiscard]] QWidget *tabsPage() const { return m_tabsPage; }
    // Null until the window was first locked.
    [[nodiscard]] LockView *lockView() const { return m_lockView; }
    [[nodiscard]] StoreErrorView *storeErrorView() const { return m_storeError; }
    // True once the business the panes were made over left its context (the duplicate
    // clean-up merged it into another computer's); the panes then change nothing.
    [[nodiscard]] bool hasLostItsBusiness() const;

signals:
    // After the save or merge in which the business left its context (see above).
    void businessLost();

private:
    static constexpr size_t tabCount = allSettingsTabs.size();

    void followModel(SettingsTab tab, bool present);
    void makePane(SettingsTab tab) const;
    void showContent();
    void showTab();
    void showWindowTitle();
    void showTabButtons();
    void fitToContent();

    const QPointer<Navigator> m_navigator;
    const QPointer<AppLock> m_lock;
    QWidget *const m_tabBar;
    QButtonGroup *const m_tabButtons;
    QStackedWidget *const m_content;
    QWidget *const m_tabsPage;
    QStackedWidget *const m_panes;
    // One fixed-size holder per tab, holding its pane.
    std::array<QWidget *, tabCount> m_holders {};
    // The panes shown so far, or placeholders; a pane still to be made has its maker.
    mutable std::array<QWidget *, tabCount> m_tabPanes {};
    mutable std::array<PaneMaker, tabCount> m_makers {};
    std::array<QToolButton *, tabCount> m_buttons {};
    // Set once the Sync tab is told it has no model.
    bool m_syncAbsent = false;
    StoreErrorView *m_storeError = nullptr;
    LockView *m_lockView = nullptr;
    DialogPresenter *const m_presenter;
    Business *const m_business;
};
