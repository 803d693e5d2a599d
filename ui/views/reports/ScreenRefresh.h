#pragma once

#include "core/documents/DayCalendar.h"

#include <QDateTime>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <functional>

// Rebuilds a report screen at most once per turn of the event loop, however many of its
// inputs changed in that turn, and again when the day changes, so that "today" stays right.
// While the screen is hidden a request only marks it stale, and showing it rebuilds: reports
// are read afresh each time, too costly to build for a screen nobody sees.
class ScreenRefresh final : public QObject
{
    Q_OBJECT

public:
    using Clock = std::function<QDateTime()>;

    // `rebuild` gets the moment of the rebuild. `screen` is the widget rebuilt, also the
    // parent.
    ScreenRefresh(QWidget *screen, Clock clock, DayCalendar calendar,
        std::function<void(const QDateTime &)> rebuild);

    [[nodiscard]] QDateTime now() const { return m_clock(); }
    [[nodiscard]] const DayCalendar &calendar() const { return m_calendar; }
    // Rebuilds on the next turn; requests until then make one rebuild.
    void request();
    // Rebuilds now, dropping a pending request.
    void rebuildNow();
    [[nodiscard]] bool isPending() const { return m_pending; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *const m_screen;
    const Clock m_clock;
    const DayCalendar m_calendar;
    const std::function<void(const QDateTime &)> m_rebuild;
    QTimer m_midnight;
    bool m_pending = false;
    bool m_stale = true;
};
