#pragma once

#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <functional>

class Navigator;
class QLabel;
class QPushButton;
class QTimer;
class SettingsOpener;
class SyncModel;

// The sync line at the bottom of the sidebar: the status as a symbol and a title, the detail in
// its tooltip; a click opens Settings on the Sync tab. It holds nothing while sync is off: no
// space, nothing to read. While shown and on it redraws every 30 seconds.
class SidebarSyncStatus : public QWidget
{
    Q_OBJECT

public:
    using Clock = std::function<QDateTime()>;

    // How often the status is drawn again while shown.
    static constexpr int refreshIntervalMs = 30'000;

    // `model` and `navigator` must outlive the line; `opener` may be null (the click then only
    // picks the tab); `now` defaults to the system clock.
    SidebarSyncStatus(SyncModel *model, Navigator *navigator, QPointer<SettingsOpener> opener,
        Clock now = {}, QWidget *parent = nullptr);

    [[nodiscard]] QPushButton *button() const { return m_button; }
    [[nodiscard]] QLabel *symbolLabel() const { return m_symbol; }
    [[nodiscard]] QLabel *titleLabel() const { return m_title; }
    [[nodiscard]] QTimer *refreshTimer() const { return m_timer; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void showModel();
    void followTimer();

    SyncModel *const m_model;
    Navigator *const m_navigator;
    const QPointer<SettingsOpener> m_opener;
    const Clock m_now;
    QPushButton *const m_button;
    QLabel *m_symbol = nullptr;
    QLabel *m_title = nullptr;
    QTimer *const m_timer;
};
