#pragma once

#include "core/documents/DayCalendar.h"
#include "core/documents/TimeInvoicing.h"
#include "core/values/DocumentLanguage.h"
#include "core/values/Money.h"

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <functional>

class Business;
class Client;
class TimeEntry;

// Billing tracked time: a fixed list of one client's entries, which of them are ticked, how
// they become lines and at which hourly rate. Lines, total and billed time are worked out
// from the current choices on every read; nothing is cached and no record is changed. The
// choices are not kept anywhere: the next draft starts afresh. Main thread only; the entries
// and the client belong to the caller's context and must outlive the draft.
class TimeInvoiceDraft final : public QObject
{
    Q_OBJECT

public:
    using Clock = std::function<QDateTime()>;

    // What billing is priced and worded in, settled before the draft exists.
    struct Terms
    {
        Client *client = nullptr;
        int64_t hourlyRate = 0; // minor units of currencyCode
        QString currencyCode; // as stored; upper-cased only in money()
        int64_t roundingMinutes = 0; // 0 or less: no rounding
        DocumentLanguage language = DocumentLanguage::english;
        QLocale locale;
    };

    // The client's rate, currency and rounding as the business sets them. An empty
    // `currencyCode` means none given: the client's effective currency applies, or the
    // business's without a client. The rate is never converted.
    TimeInvoiceDraft(const QList<TimeEntry *> &candidates, Client *client,
        const Business &business, DocumentLanguage language, const QString &currencyCode,
        Clock clock, DayCalendar calendar, QObject *parent = nullptr);
    // Terms already settled by the caller (the editor's tracked-time request).
    TimeInvoiceDraft(const QList<TimeEntry *> &candidates, Terms terms, Clock clock,
        DayCalendar calendar, QObject *parent = nullptr);

    // Tells one draft from the next; a sheet is keyed by it.
    [[nodiscard]] const QUuid &id() const { return m_id; }
    // Earliest start first; entries without a start first, ties in the given order.
    [[nodiscard]] const QList<TimeEntry *> &candidates() const { return m_candidates; }
    // Null without one, and once the client was deleted.
    [[nodiscard]] Client *client() const;
    [[nodiscard]] const QString &currencyCode() const { return m_terms.currencyCode; }
    [[nodiscard]] int64_t roundingMinutes() const { return m_terms.roundingMinutes; }
    [[nodiscard]] DocumentLanguage language() const { return m_terms.language; }
    [[nodiscard]] const QLocale &locale() const { return m_terms.locale; }
    // The draft's clock and the calendar its days are cut in, for showing the candidates.
    [[nodiscard]] QDateTime now() const { return m_clock(); }
    [[nodiscard]] const DayCalendar &calendar() const { return m_calendar; }

    // Ids of the ticked candidates.
    [[nodiscard]] const QSet<QUuid> &chosen() const { return m_chosen; }
    void setChosen(const QSet<QUuid> &chosen);
    [[nodiscard]] TimeInvoicing::Grouping grouping() const { return m_grouping; }
    void setGrouping(TimeInvoicing::Grouping grouping);
    // Minor units of currencyCode per hour.
    [[nodiscard]] int64_t hourlyRate() const { return m_terms.hourlyRate; }
    void setHourlyRate(int64_t hourlyRate);

    // The lines of the ticked candidates that may still be billed (an entry billed or
    // deleted elsewhere meanwhile drops out). Empty when the store can't be read: see failure().
    [[nodiscard]] QList<TimeInvoicing::Line> lines() const;
    // Sum of the lines' amounts, stopping at the 64-bit limits.
    [[nodiscard]] int64_t total() const;
    // Sum of the rounded seconds of the entries the lines bill, stopping at the 64-bit limits.
    [[nodiscard]] int64_t billedSeconds() const;
    // The store's message when the entries couldn't be read; empty otherwise.
    [[nodiscard]] QString failure() const;

    [[nodiscard]] Money money(int64_t minorUnits) const;

signals:
    void chosenChanged();
    void groupingChanged();
    void hourlyRateChanged();

private:
    // Chosen candidates still billable now; these throw StoreError.
    [[nodiscard]] QList<TimeEntry *> billable() const;
    [[nodiscard]] QList<TimeInvoicing::Line> linesOrThrow() const;

    const QUuid m_id;
    const QList<TimeEntry *> m_candidates;
    Terms m_terms;
    QSet<QUuid> m_chosen;
    TimeInvoicing::Grouping m_grouping = TimeInvoicing::Grouping::byProject;
    const Clock m_clock;
    const DayCalendar m_calendar;
};
