#pragma once

#include "core/model/ReminderLevel.h"
#include "core/store/Record.h"

#include <QDateTime>
#include <QUuid>

#include <optional>

class Document;

// A payment reminder for a document, at a level, with an optional fee.
class Reminder : public Record
{
public:
    static constexpr auto entityName = "Reminder";
    static constexpr auto className = "QMReminder";

    [[nodiscard]] QUuid uuid() const;
    [[nodiscard]] std::optional<QDateTime> createdAt() const;
    [[nodiscard]] std::optional<QDateTime> date() const;
    [[nodiscard]] qint16 level() const;
    [[nodiscard]] qint64 feeMinorUnits() const;
    [[nodiscard]] std::optional<QDateTime> payBy() const;
    [[nodiscard]] Document *document() const;

    void setUuid(const QUuid &uuid);
    void setCreatedAt(const std::optional<QDateTime> &createdAt);
    void setDate(const std::optional<QDateTime> &date);
    void setLevel(qint16 level);
    void setFeeMinorUnits(qint64 feeMinorUnits);
    void setPayBy(const std::optional<QDateTime> &payBy);
    void setDocument(Document *document);

    // A stored 2 or 3 reads as `second` or `final`, anything else as `first`.
    [[nodiscard]] ReminderLevel reminderLevel() const;
    void setReminderLevel(ReminderLevel level);
};
