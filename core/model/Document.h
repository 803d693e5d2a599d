#pragma once

#include "core/store/Record.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

class Client;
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
};
