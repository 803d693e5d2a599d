#include "core/assistant/MoneyOverview.h"

#include "core/assistant/AssistantActions.h"
#include "core/assistant/DocumentDetails.h"
#include "core/documents/DocumentFilter.h"
#include "core/documents/DocumentRow.h"
#include "core/documents/Payments.h"
#include "core/model/Client.h"
#include "core/model/Document.h"
#include "core/model/Saturating.h"
#include "core/store/Context.h"
#include "core/values/Money.h"

#include <QCollator>
#include <QMap>

#include <algorithm>

namespace MoneyOverview {

namespace {

// Per stored currency code, in plain code order.
using Sums = QMap<QString, int64_t>;

struct Overdue
{
    const DocumentRow *row;
    int64_t days;
};

struct ClientGroup
{
    QString name;
    Sums sums;
};

void addTo(Sums &sums, const DocumentRow &row)
{
    int64_t &sum = sums[row.currencyCode];
    sum = Saturating::add(sum, row.cachedAmountDueMinorUnits());
}

int64_t plainTotal(const Sums &sums)
{
    int64_t total = 0;
    for (int64_t sum : sums)
        total = Saturating::add(total, sum);
    return total;
}

QString moneyText(int64_t minorUnits, const QString &code)
{
    return Money(minorUnits, code).formatted(AssistantActions::locale());
}

QString spoken(const Sums &sums)
{
    if (sums.isEmpty())
        return QStringLiteral("nothing");
    QStringList parts;
    for (auto it = sums.cbegin(); it != sums.cend(); ++it)
        parts.append(moneyText(it.value(), it.key()));
    return parts.join(QStringLiteral(" + "));
}

JSON sumsJSON(const Sums &sums, const AssistantActions &runner)
{
    JSON::Object object;
    for (auto it = sums.cbegin(); it != sums.cend(); ++it)
        object.insert(it.key(), runner.money(it.value(), it.key()));
    return JSON(std::move(object));
}

QString clientName(const DocumentRow &row, const char *none)
{
    return row.hasClient ? Client::displayName(row.clientName) : QString::fromLatin1(none);
}

} // namespace

ToolResult overview(const AssistantActions &runner)
{
    const QDateTime today = runner.now();
    const DayCalendar &calendar = runner.calendar();
    const QList<DocumentRow> rows = DocumentRow::fetch(
        runner.context(), {DocumentKind::invoice}, QCollator(), std::nullopt, std::nullopt, false);

    DocumentFilter openFilter;
    openFilter.status = DocumentFilter::Status::open;
    const DocumentFilter::OnDay open(openFilter, today, calendar);
    Sums openSums, overdueSums, notDueSums;
    qsizetype openCount = 0, notDueCount = 0, drafts = 0;
    QList<Overdue> overdue;
    for (const DocumentRow &row : rows) {
        const std::optional<DocumentStatus> status = documentStatusFromRawValue(row.statusRaw);
        if (!status || *status == DocumentStatus::draft)
            ++drafts;
        if (!open.matches(row))
            continue;
        ++openCount;
        addTo(openSums, row);
        const int64_t days = Payments::daysOverdue(row.dueDate, today, calendar);
        if (days > 0) {
            overdue.append({&row, days});
            addTo(overdueSums, row);
        } else {
            ++notDueCount;
            addTo(notDueSums, row);
        }
    }
    std::stable_sort(overdue.begin(), overdue.end(),
        [](const Overdue &a, const Overdue &b) { return a.days > b.days; });

    QList<ClientGroup> groups;
    for (const Overdue &late : std::as_const(overdue)) {
        const QString name = clientName(*late.row, "No client");
        auto group = std::find_if(groups.begin(), groups.end(),
            [&name](const ClientGroup &candidate) { return candidate.name == name; });
        if (group == groups.end())
            group = groups.insert(groups.end(), ClientGroup {name, {}});
        addTo(group->sums, *late.row);
    }
    std::stable_sort(groups.begin(), groups.end(), [](const ClientGroup &a, const ClientGroup &b) {
        return plainTotal(a.sums) > plainTotal(b.sums);
    });

    QString text = QStringLiteral("Owed to you: ") + spoken(openSums) + QStringLiteral(" in ")
        + QString::number(openCount) + QStringLiteral(" invoices. That's overdue: ")
        + spoken(overdueSums) + QStringLiteral(" in ") + QString::number(overdue.size())
        + QStringLiteral(", and not due yet: ") + spoken(notDueSums) + QStringLiteral(" in ")
        + QString::number(notDueCount)
        + QStringLiteral(". Add nothing up: these totals are complete.");
    JSON::Array byClient;
    QStringList clientLines;
    for (const ClientGroup &group : std::as_const(groups)) {
        clientLines.append(
            QStringLiteral("- ") + group.name + QStringLiteral(": ") + spoken(group.sums));
        byClient.append(JSON::fromPairs({{QStringLiteral("client"), JSON(group.name)},
            {QStringLiteral("text"), JSON(spoken(group.sums))}}));
    }
    QStringList invoiceLines;
    JSON::Array briefs;
    const DocumentDetails details(runner);
    for (qsizetype i = 0; i < overdue.size() && i < 20; ++i) {
        const DocumentRow &row = *overdue[i].row;
        if (i < 10)
            invoiceLines.append(QStringLiteral("- ") + row.number + QStringLiteral(", ")
                + clientName(row, "no client") + QStringLiteral(": ")
                + moneyText(row.cachedAmountDueMinorUnits(), row.currencyCode)
                + QStringLiteral(", ") + QString::number(overdue[i].days)
                + QStringLiteral(" days late"));
        if (auto *document = static_cast<Document *>(runner.context()->existingObject(row.id)))
            briefs.append(details.brief(*document));
    }
    if (!overdue.isEmpty())
        text += QStringLiteral("\nOverdue by client:\n") + clientLines.join(u'\n')
            + QStringLiteral("\nOverdue invoices:\n") + invoiceLines.join(u'\n');
    if (drafts > 0)
        text += QStringLiteral("\nDrafts not sent yet: ") + QString::number(drafts) + u'.';

    ToolResult result {text};
    result.data = JSON::fromPairs({
        {QStringLiteral("open"), sumsJSON(openSums, runner)},
        {QStringLiteral("open_count"), JSON(openCount)},
        {QStringLiteral("overdue_total"), sumsJSON(overdueSums, runner)},
        {QStringLiteral("not_due_yet"), sumsJSON(notDueSums, runner)},
        {QStringLiteral("overdue_by_client"), JSON(std::move(byClient))},
        {QStringLiteral("overdue"), JSON(std::move(briefs))},
        {QStringLiteral("drafts"), JSON(drafts)},
    });
    return result;
}

} // namespace MoneyOverview
