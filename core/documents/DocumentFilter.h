#pragma once

#include "core/documents/DayCalendar.h"
#include "core/model/DocumentKind.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>
#include <QUuid>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

class Document;
class SavedView;
struct DocumentRow;

// The filter bar of a document list: display statuses, a period of the issue date,
// a project and a tag. Saved views store it field by field.
struct DocumentFilter
{
    enum class Status : uint8_t { all, drafts, open, overdue, paid, accepted, declined, expired };
    enum class Period : uint8_t {
        all,
        thisMonth,
        lastMonth,
        thisQuarter,
        lastQuarter,
        thisYear,
        lastYear
    };

    // Half-open: start included, end excluded.
    struct Range
    {
        QDateTime start;
        QDateTime end;

        bool operator==(const Range &) const = default;
    };

    static constexpr std::array<Status, 8> allStatuses {Status::all, Status::drafts, Status::open,
        Status::overdue, Status::paid, Status::accepted, Status::declined, Status::expired};
    static constexpr std::array<Period, 7> allPeriods {Period::all, Period::thisMonth,
        Period::lastMonth, Period::thisQuarter, Period::lastQuarter, Period::thisYear,
        Period::lastYear};

    Status status = Status::all;
    Period period = Period::all;
    QUuid projectID; // null: any project
    QString tag; // empty: any tag

    bool operator==(const DocumentFilter &) const = default;

    // The filter on one day, with the day's bounds worked out once for a long list.
    class OnDay
    {
    public:
        OnDay(const DocumentFilter &filter, const QDateTime &today, const DayCalendar &calendar);

        [[nodiscard]] bool matches(const Document &document) const;
        [[nodiscard]] bool matches(const DocumentRow &row) const;

    private:
        template<class Item>
        [[nodiscard]] bool passes(const Item &item) const;

        Status m_status;
        QUuid m_projectID;
        QString m_tag;
        DayCalendar m_calendar;
        QDateTime m_startOfToday;
        std::optional<Range> m_range;
    };

    [[nodiscard]] bool isEmpty() const { return *this == DocumentFilter(); }
    [[nodiscard]] bool matches(
        const Document &document, const QDateTime &today, const DayCalendar &calendar) const;
    [[nodiscard]] bool matches(
        const DocumentRow &row, const QDateTime &today, const DayCalendar &calendar) const;

    // The status choices of a list: the quote list's, or the invoice list's for
    // every other kind.
    [[nodiscard]] static QList<Status> choices(DocumentKind kind);
    // None for `all`.
    [[nodiscard]] static std::optional<Range> range(
        Period period, const QDateTime &today, const DayCalendar &calendar);

    // Per stored currency code, from the cached figures: what sent invoices still
    // owe (when at least 1), and the totals of all documents given.
    // Sums saturate.
    [[nodiscard]] static QHash<QString, int64_t> amountsDue(const QList<Document *> &documents);
    [[nodiscard]] static QHash<QString, int64_t> amountsDue(const QList<DocumentRow> &rows);
    [[nodiscard]] static QHash<QString, int64_t> totals(const QList<Document *> &documents);
    [[nodiscard]] static QHash<QString, int64_t> totals(const QList<DocumentRow> &rows);
    // Both, in one pass over the rows.
    struct Sums
    {
        QHash<QString, int64_t> totals;
        QHash<QString, int64_t> amountsDue;
    };
    [[nodiscard]] static Sums sums(const QList<DocumentRow> &rows);
    // The same of the rows at `positions`.
    [[nodiscard]] static Sums sums(
        const QList<DocumentRow> &rows, const std::vector<qsizetype> &positions);

    // A saved view's fields; texts that name no case read as `all`.
    [[nodiscard]] static DocumentFilter reading(const SavedView &view);
    // Writes the four fields; the view's name, list and order stay.
    void store(SavedView &view) const;
};

[[nodiscard]] QString rawValue(DocumentFilter::Status status);
[[nodiscard]] QString rawValue(DocumentFilter::Period period);
[[nodiscard]] std::optional<DocumentFilter::Status> filterStatusFromRawValue(QStringView rawValue);
[[nodiscard]] std::optional<DocumentFilter::Period> filterPeriodFromRawValue(QStringView rawValue);
[[nodiscard]] QString title(DocumentFilter::Status status);
[[nodiscard]] QString title(DocumentFilter::Period period);

[[nodiscard]] inline size_t qHash(const DocumentFilter &filter, size_t seed = 0)
{
    return qHashMulti(seed, static_cast<int>(filter.status), static_cast<int>(filter.period),
        filter.projectID, filter.tag);
}
