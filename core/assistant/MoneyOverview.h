#pragma once

#include "core/assistant/ToolResult.h"
#include "core/store/FetchRequest.h"
#include "core/store/ObjectID.h"
#include "core/store/Store.h"

#include <QList>
#include <QMap>
#include <QCalendar>
#include <QDate>
#include <QString>
#include <QTimeZone>

#include <cstdint>
#include <optional>

class AssistantActions;

// get_money_overview: what invoices still owe, how much of it is overdue and by whom, and how
// many invoices are drafts, per currency and never converted. Invoices are the documents that
// are no quote, credit note or recurring template; open ones are sent, overdue ones due before
// the start of today. The figures come from grouped sums of the cached amounts in the store
// (pending changes of the call's context chain included) and one ordered read of the most
// overdue invoices, so a call costs the same at any size of library. A store that can't be
// read fails with its error rather than report nothing owed; sums are exact, then stop at the
// 64-bit limits.
namespace MoneyOverview {

// Totals per stored currency code, in plain code order; a code is present once an invoice in
// it counts.
using Sums = QMap<QString, ExactSum>;

// One of the most overdue invoices.
struct Late
{
    ObjectID id;
    QString number;
    // None when the invoice has no client.
    std::optional<QString> clientName;
    QString currencyCode;
    int64_t amountDue = 0;
    int64_t days = 0;

    bool operator==(const Late &) const = default;
};

struct Figures
{
    Sums open, overdue, notDueYet;
    qint64 openCount = 0, overdueCount = 0, notDueYetCount = 0, drafts = 0;
    // The overdue sums per client group name.
    QMap<QString, Sums> overdueByClient;
    // At most 20: most days first, equal days in store order.
    QList<Late> mostOverdue;

    bool operator==(const Figures &) const = default;
};

// How many of the most overdue invoices the figures keep.
constexpr qsizetype mostOverdueKept = 20;

// The client group of an invoice: its client's display name, or "No client".
[[nodiscard]] QString groupName(const std::optional<QString> &clientName);

// The last figures and answer and what they were worked out from, so that asking again over
// a store that hasn't changed since, on the same day, reads and builds nothing. Kept only when
// no context of the call's chain holds unsaved changes to documents or clients. Main thread
// only, like the runners that share it.
class Memo
{
public:
    struct Key
    {
        StoreStamp stamp;
        QDate today;
        QTimeZone timeZone;
        QString calendar;

        bool operator==(const Key &) const = default;
    };

    [[nodiscard]] const Figures *find(const Key &key) const
    {
        return m_key == key ? &m_figures : nullptr;
    }
    [[nodiscard]] const ToolResult *findAnswer(const Key &key) const
    {
        return m_key == key && m_answer ? &*m_answer : nullptr;
    }
    void keep(const Key &key, const Figures &figures)
    {
        m_key = key;
        m_figures = figures;
        m_answer.reset();
    }
    // The answer from the figures kept under `key`.
    void keepAnswer(const Key &key, const ToolResult &answer)
    {
        if (m_key == key)
            m_answer = answer;
    }

private:
    std::optional<Key> m_key;
    Figures m_figures;
    std::optional<ToolResult> m_answer;
};

// The figures, from `memo` when it holds them for the runner's store and day (and kept there).
[[nodiscard]] Figures figures(const AssistantActions &runner, Memo *memo = nullptr);
// The tool's answer from the figures.
[[nodiscard]] ToolResult answer(const Figures &figures, const AssistantActions &runner);
[[nodiscard]] ToolResult overview(const AssistantActions &runner, Memo *memo = nullptr);

} // namespace MoneyOverview
