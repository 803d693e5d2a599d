#pragma once

#include "ui/views/editor/TimeSheet.h"
#include "ui/views/time/TimeInvoiceSheet.h"

#include "core/documents/DayCalendar.h"

#include <QDateTime>
#include <QPointer>

#include <functional>

class QWidget;

// The editor's tracked-time sheet: a time invoice sheet over a draft made from the request,
// its button worded for the ticked count. It answers once: what the user confirmed, or none
// for Cancel, Escape and any other closing (the lock ends the window's dialogs).
class TrackedTimeSheet final : public TimeSheet
{
public:
    using Clock = std::function<QDateTime()>;

    // The sheets open over `parent`'s window.
    TrackedTimeSheet(QWidget *parent, Clock clock, DayCalendar calendar);
    ~TrackedTimeSheet() override;

    void show(const TimeSheetRequest &request, Answer answer) override;

    // The sheet on screen, or null.
    [[nodiscard]] TimeInvoiceSheet *current() const { return m_current; }

private:
    const QPointer<QWidget> m_parent;
    const Clock m_clock;
    const DayCalendar m_calendar;
    QPointer<TimeInvoiceSheet> m_current;
};
