#pragma once

#include "core/model/DeliveryKind.h"
#include "core/model/DocumentKind.h"
#include "core/model/DocumentStatus.h"
#include "core/model/ReminderLevel.h"
#include "core/store/Record.h"
#include "core/values/DocumentLanguage.h"
#include "core/values/Money.h"

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

class Client;
class Context;
class Discount;
class Fee;
class LineItem;
class Payment;
class Project;
class Reminder;

// An invoice, quote, credit note or recurring template with its lines, discounts,
// fees, payments and reminders. The `...Raw` attributes hold enumerations' raw values;
// `sourceDocumentID` is the uuid of the document this one was made from.
class Document : public Record
{
public:
    static constexpr auto entityName = "Document";
    static constexpr auto className = "QMDocument";

    [[nodiscard]] QUuid uuid() const;
    [[nodiscard]] std::optional<QDateTime> createdAt() const;
    [[nodiscard]] qint16 kindRaw() const;
    [[nodiscard]] qint16 statusRaw() const;
    [[nodiscard]] QString number() const;
    [[nodiscard]] std::optional<QDateTime> issueDate() const;
    [[nodiscard]] std::optional<QDateTime> dueDate() const;
    [[nodiscard]] QString currencyCode() const;
    [[nodiscard]] QString title() const;
    [[nodiscard]] QString introText() const;
    [[nodiscard]] QString outroText() const;
    [[nodiscard]] QString languageCode() const;
    [[nodiscard]] bool taxExempt() const;
    [[nodiscard]] QString taxExemptNote() const;
    [[nodiscard]] qint16 deliveryKindRaw() const;
    [[nodiscard]] std::optional<QDateTime> deliveryStart() const;
    [[nodiscard]] std::optional<QDateTime> deliveryEnd() const;
    [[nodiscard]] std::optional<QDateTime> validUntil() const;
    [[nodiscard]] qint16 paymentTermsDays() const;
    [[nodiscard]] qint64 cachedNetMinorUnits() const;
    [[nodiscard]] qint64 cachedTotalMinorUnits() const;
    [[nodiscard]] std::optional<QDateTime> sentAt() const;
    [[nodiscard]] std::optional<QDateTime> paidAt() const;
    [[nodiscard]] std::optional<QDateTime> decidedAt() const;
    [[nodiscard]] QUuid sourceDocumentID() const;
    [[nodiscard]] QString tags() const;
    [[nodiscard]] qint64 cachedPaidMinorUnits() const;
    [[nodiscard]] qint64 cachedLateFeesMinorUnits() const;
    [[nodiscard]] qint16 recurrenceUnitRaw() const;
    [[nodiscard]] qint16 recurrenceInterval() const;
    [[nodiscard]] qint16 recurrenceAnchorDay() const;
    [[nodiscard]] std::optional<QDateTime> nextIssueDate() const;
    [[nodiscard]] qint16 recurrenceEndRaw() const;
    [[nodiscard]] qint16 recurrenceEndCount() const;
    [[nodiscard]] std::optional<QDateTime> recurrenceEndDate() const;
    [[nodiscard]] qint32 recurrenceCount() const;
    [[nodiscard]] bool isPaused() const;
    [[nodiscard]] bool recurringCreatesSent() const;
    [[nodiscard]] qint16 billingPeriodRaw() const;
    [[nodiscard]] QString madeBy() const;
    // The issue date, else the creation date, else a date before any real one: the
    // key by which lists sort documents by date.
    [[nodiscard]] QDateTime createdAtForSorting() const;
    [[nodiscard]] static QDateTime sortingDate(
        const std::optional<QDateTime> &issueDate, const std::optional<QDateTime> &createdAt);
    [[nodiscard]] Client *client() const;
    [[nodiscard]] QList<LineItem *> items() const;
    [[nodiscard]] QList<Discount *> discounts() const;
    [[nodiscard]] QList<Fee *> fees() const;
    [[nodiscard]] Project *project() const;
    [[nodiscard]] QList<Payment *> payments() const;
    [[nodiscard]] QList<Reminder *> reminders() const;

    void setUuid(const QUuid &uuid);
    void setCreatedAt(const std::optional<QDateTime> &createdAt);
    void setKindRaw(qint16 kindRaw);
    void setStatusRaw(qint16 statusRaw);
    void setNumber(const QString &number);
    void setIssueDate(const std::optional<QDateTime> &issueDate);
    void setDueDate(const std::optional<QDateTime> &dueDate);
    void setCurrencyCode(const QString &currencyCode);
    void setTitle(const QString &title);
    void setIntroText(const QString &introText);
    void setOutroText(const QString &outroText);
    void setLanguageCode(const QString &languageCode);
    void setTaxExempt(bool taxExempt);
    void setTaxExemptNote(const QString &taxExemptNote);
    void setDeliveryKindRaw(qint16 deliveryKindRaw);
    void setDeliveryStart(const std::optional<QDateTime> &deliveryStart);
    void setDeliveryEnd(const std::optional<QDateTime> &deliveryEnd);
    void setValidUntil(const std::optional<QDateTime> &validUntil);
    void setPaymentTermsDays(qint16 paymentTermsDays);
    void setCachedNetMinorUnits(qint64 cachedNetMinorUnits);
    void setCachedTotalMinorUnits(qint64 cachedTotalMinorUnits);
    void setSentAt(const std::optional<QDateTime> &sentAt);
    void setPaidAt(const std::optional<QDateTime> &paidAt);
    void setDecidedAt(const std::optional<QDateTime> &decidedAt);
    void setSourceDocumentID(const QUuid &sourceDocumentID);
    void setTags(const QString &tags);
    void setCachedPaidMinorUnits(qint64 cachedPaidMinorUnits);
    void setCachedLateFeesMinorUnits(qint64 cachedLateFeesMinorUnits);
    void setRecurrenceUnitRaw(qint16 recurrenceUnitRaw);
    void setRecurrenceInterval(qint16 recurrenceInterval);
    void setRecurrenceAnchorDay(qint16 recurrenceAnchorDay);
    void setNextIssueDate(const std::optional<QDateTime> &nextIssueDate);
    void setRecurrenceEndRaw(qint16 recurrenceEndRaw);
    void setRecurrenceEndCount(qint16 recurrenceEndCount);
    void setRecurrenceEndDate(const std::optional<QDateTime> &recurrenceEndDate);
    void setRecurrenceCount(qint32 recurrenceCount);
    void setIsPaused(bool isPaused);
    void setRecurringCreatesSent(bool recurringCreatesSent);
    void setBillingPeriodRaw(qint16 billingPeriodRaw);
    void setMadeBy(const QString &madeBy);
    void setClient(Client *client);
    void addToItems(LineItem *item);
    void removeFromItems(LineItem *item);
    void addToDiscounts(Discount *discount);
    void removeFromDiscounts(Discount *discount);
    void addToFees(Fee *fee);
    void removeFromFees(Fee *fee);
    void setProject(Project *project);
    void addToPayments(Payment *payment);
    void removeFromPayments(Payment *payment);
    void addToReminders(Reminder *reminder);
    void removeFromReminders(Reminder *reminder);

    // Typed views of the stored codes; an unknown code reads as the first case
    // (an unknown language as English).
    [[nodiscard]] DocumentKind kind() const;
    void setKind(DocumentKind kind);
    [[nodiscard]] DocumentStatus status() const;
    void setStatus(DocumentStatus status);
    [[nodiscard]] DeliveryKind deliveryKind() const;
    void setDeliveryKind(DeliveryKind kind);
    [[nodiscard]] DocumentLanguage language() const;
    void setLanguage(DocumentLanguage language);

    // The top-level lines by sort index.
    [[nodiscard]] QList<LineItem *> sortedItems() const;
    // Each top-level line followed by its own sub-lines; deeper lines are not listed.
    [[nodiscard]] QList<LineItem *> linesInOrder() const;
    [[nodiscard]] QList<Discount *> sortedDiscounts() const;
    [[nodiscard]] QList<Fee *> sortedFees() const;

    // The amount in the document's currency (code upper-cased).
    [[nodiscard]] Money money(qint64 minorUnits) const;

    // Another document of the same number group (quotes; invoices with credit notes
    // and recurring templates) whose stored number equals this one's, trimmed of
    // spaces and tabs. None for an empty number, a record outside a context or a
    // failed fetch.
    [[nodiscard]] Document *documentSharingNumber() const;

    // The document this one was made from, and the ones made from it (oldest first).
    [[nodiscard]] Document *sourceDocument() const;
    [[nodiscard]] QList<Document *> derivedDocuments() const;

    // Tags: `tags` split at commas and cleaned. Writing splits every given tag at its
    // commas too, so that what is written reads back the same, and stores the clean
    // list joined by ", ".
    [[nodiscard]] QStringList tagList() const;
    void setTagList(const QStringList &tags);
    // Trimmed of white space and line breaks, empty ones dropped, and later repeats
    // that differ only in letter case dropped; the order is kept.
    [[nodiscard]] static QStringList cleanTags(const QStringList &tags);
    // Every tag in use, once, in the locale's standard order. Loads no records.
    [[nodiscard]] static QStringList allTags(Context *context, const QLocale &locale = QLocale());
    // Whether any document of the context carries a tag: one row read, not all of them;
    // false when the store can't tell.
    [[nodiscard]] static bool anyTags(Context *context);

    // Payments and reminders not deleted, by date and then creation time (absent
    // dates first).
    [[nodiscard]] QList<Payment *> sortedPayments() const;
    // The order of sortedPayments() and sortedReminders(), for the same records read as
    // plain values: by date, a missing one first, then by creation.
    [[nodiscard]] static bool comesBefore(const std::optional<QDateTime> &date,
        const std::optional<QDateTime> &createdAt, const std::optional<QDateTime> &otherDate,
        const std::optional<QDateTime> &otherCreatedAt);
    [[nodiscard]] QList<Reminder *> sortedReminders() const;
    // Sums saturate at the 64-bit limits.
    [[nodiscard]] qint64 paidMinorUnits() const;
    [[nodiscard]] qint64 lateFeesMinorUnits() const;
    // From the caches alone: total + late fees - paid.
    [[nodiscard]] qint64 cachedAmountDueMinorUnits() const;
    [[nodiscard]] bool isPartlyPaid() const;
    // Invoices (and unknown kinds, which read as invoices).
    [[nodiscard]] bool acceptsPayments() const;
    [[nodiscard]] std::optional<ReminderLevel> lastReminderLevel() const;
    // One above the highest stored level; stays final after a final notice.
    [[nodiscard]] ReminderLevel nextReminderLevel() const;

    // A fresh uuid, and the creation and issue date set to now.
    void awakeFromInsert() override;
};
