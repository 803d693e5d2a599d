#include "core/model/Document.h"

#include "core/model/Client.h"
#include "core/model/Discount.h"
#include "core/model/Fee.h"
#include "core/model/LineItem.h"
#include "core/model/Payment.h"
#include "core/model/Project.h"
#include "core/model/QuietFetch.h"
#include "core/model/RecordValues.h"
#include "core/model/Reminder.h"
#include "core/model/Saturating.h"
#include "core/model/SortedParts.h"
#include "core/store/Context.h"
#include "core/store/FetchRequest.h"
#include "core/store/Predicate.h"
#include "core/store/StoreError.h"
#include "core/values/LocalizedSort.h"
#include "core/values/TextTrim.h"

#include <QSet>
#include <QTimeZone>

#include <algorithm>

namespace {

// Positions in the entity's attribute list of the current model.
enum class DocumentAttribute : int {
    uuid,
    createdAt,
    kindRaw,
    statusRaw,
    number,
    issueDate,
    dueDate,
    currencyCode,
    title,
    introText,
    outroText,
    languageCode,
    taxExempt,
    taxExemptNote,
    deliveryKindRaw,
    deliveryStart,
    deliveryEnd,
    validUntil,
    paymentTermsDays,
    cachedNetMinorUnits,
    cachedTotalMinorUnits,
    sentAt,
    paidAt,
    decidedAt,
    sourceDocumentID,
    tags,
    cachedPaidMinorUnits,
    cachedLateFeesMinorUnits,
    recurrenceUnitRaw,
    recurrenceInterval,
    recurrenceAnchorDay,
    nextIssueDate,
    recurrenceEndRaw,
    recurrenceEndCount,
    recurrenceEndDate,
    recurrenceCount,
    isPaused,
    recurringCreatesSent,
    billingPeriodRaw,
    madeBy,
};

constexpr int at(DocumentAttribute attribute)
{
    return static_cast<int>(attribute);
}

QStringList splitAtCommas(const QStringList &texts)
{
    QStringList pieces;
    for (const QString &text : texts)
        pieces.append(text.split(u',', Qt::SkipEmptyParts));
    return pieces;
}

// Absent dates are the earliest possible ones.
bool earlier(const std::optional<QDateTime> &a, const std::optional<QDateTime> &b)
{
    if (!a || !b)
        return !a && b;
    return *a < *b;
}

template<class T>
QList<T *> byDateThenCreation(QList<T *> records)
{
    records.removeIf([](const T *record) { return record->isDeleted(); });
    std::stable_sort(records.begin(), records.end(), [](const T *a, const T *b) {
        return Document::comesBefore(a->date(), a->createdAt(), b->date(), b->createdAt());
    });
    return records;
}

} // namespace

QUuid Document::uuid() const
{
    return attributeValue(at(DocumentAttribute::uuid)).toUuid();
}

std::optional<QDateTime> Document::createdAt() const
{
    return RecordValues::date(attributeValue(at(DocumentAttribute::createdAt)));
}

qint16 Document::kindRaw() const
{
    return qint16(attributeValue(at(DocumentAttribute::kindRaw)).toInt());
}

qint16 Document::statusRaw() const
{
    return qint16(attributeValue(at(DocumentAttribute::statusRaw)).toInt());
}

QString Document::number() const
{
    return attributeValue(at(DocumentAttribute::number)).toString();
}

std::optional<QDateTime> Document::issueDate() const
{
    return RecordValues::date(attributeValue(at(DocumentAttribute::issueDate)));
}

std::optional<QDateTime> Document::dueDate() const
{
    return RecordValues::date(attributeValue(at(DocumentAttribute::dueDate)));
}

QString Document::currencyCode() const
{
    return attributeValue(at(DocumentAttribute::currencyCode)).toString();
}

QString Document::title() const
{
    return attributeValue(at(DocumentAttribute::title)).toString();
}

QString Document::introText() const
{
    return attributeValue(at(DocumentAttribute::introText)).toString();
}

QString Document::outroText() const
{
    return attributeValue(at(DocumentAttribute::outroText)).toString();
}

QString Document::languageCode() const
{
    return attributeValue(at(DocumentAttribute::languageCode)).toString();
}

bool Document::taxExempt() const
{
    return attributeValue(at(DocumentAttribute::taxExempt)).toBool();
}

QString Document::taxExemptNote() const
{
    return attributeValue(at(DocumentAttribute::taxExemptNote)).toString();
}

qint16 Document::deliveryKindRaw() const
{
    return qint16(attributeValue(at(DocumentAttribute::deliveryKindRaw)).toInt());
}

std::optional<QDateTime> Document::deliveryStart() const
{
    return RecordValues::date(attributeValue(at(DocumentAttribute::deliveryStart)));
}

std::optional<QDateTime> Document::deliveryEnd() const
{
    return RecordValues::date(attributeValue(at(DocumentAttribute::deliveryEnd)));
}

std::optional<QDateTime> Document::validUntil() const
{
    return RecordValues::date(attributeValue(at(DocumentAttribute::validUntil)));
}

qint16 Document::paymentTermsDays() const
{
    return qint16(attributeValue(at(DocumentAttribute::paymentTermsDays)).toInt());
}

qint64 Document::cachedNetMinorUnits() const
{
    return qint64(attributeValue(at(DocumentAttribute::cachedNetMinorUnits)).toLongLong());
}

qint64 Document::cachedTotalMinorUnits() const
{
    return qint64(attributeValue(at(DocumentAttribute::cachedTotalMinorUnits)).toLongLong());
}

std::optional<QDateTime> Document::sentAt() const
{
    return RecordValues::date(attributeValue(at(DocumentAttribute::sentAt)));
}

std::optional<QDateTime> Document::paidAt() const
{
    return RecordValues::date(attributeValue(at(DocumentAttribute::paidAt)));
}

std::optional<QDateTime> Document::decidedAt() const
{
    return RecordValues::date(attributeValue(at(DocumentAttribute::decidedAt)));
}

QUuid Document::sourceDocumentID() const
{
    return attributeValue(at(DocumentAttribute::sourceDocumentID)).toUuid();
}

QString Document::tags() const
{
    return attributeValue(at(DocumentAttribute::tags)).toString();
}

qint64 Document::cachedPaidMinorUnits() const
{
    return qint64(attributeValue(at(DocumentAttribute::cachedPaidMinorUnits)).toLongLong());
}

qint64 Document::cachedLateFeesMinorUnits() const
{
    return qint64(attributeValue(at(DocumentAttribute::cachedLateFeesMinorUnits)).toLongLong());
}

qint16 Document::recurrenceUnitRaw() const
{
    return qint16(attributeValue(at(DocumentAttribute::recurrenceUnitRaw)).toInt());
}

qint16 Document::recurrenceInterval() const
{
    return qint16(attributeValue(at(DocumentAttribute::recurrenceInterval)).toInt());
}

qint16 Document::recurrenceAnchorDay() const
{
    return qint16(attributeValue(at(DocumentAttribute::recurrenceAnchorDay)).toInt());
}

std::optional<QDateTime> Document::nextIssueDate() const
{
    return RecordValues::date(attributeValue(at(DocumentAttribute::nextIssueDate)));
}

qint16 Document::recurrenceEndRaw() const
{
    return qint16(attributeValue(at(DocumentAttribute::recurrenceEndRaw)).toInt());
}

qint16 Document::recurrenceEndCount() const
{
    return qint16(attributeValue(at(DocumentAttribute::recurrenceEndCount)).toInt());
}

std::optional<QDateTime> Document::recurrenceEndDate() const
{
    return RecordValues::date(attributeValue(at(DocumentAttribute::recurrenceEndDate)));
}

qint32 Document::recurrenceCount() const
{
    return qint32(attributeValue(at(DocumentAttribute::recurrenceCount)).toInt());
}

bool Document::isPaused() const
{
    return attributeValue(at(DocumentAttribute::isPaused)).toBool();
}

bool Document::recurringCreatesSent() const
{
    return attributeValue(at(DocumentAttribute::recurringCreatesSent)).toBool();
}

qint16 Document::billingPeriodRaw() const
{
    return qint16(attributeValue(at(DocumentAttribute::billingPeriodRaw)).toInt());
}

QString Document::madeBy() const
{
    return attributeValue(at(DocumentAttribute::madeBy)).toString();
}

QDateTime Document::createdAtForSorting() const
{
    return sortingDate(issueDate(), createdAt());
}

QDateTime Document::sortingDate(
    const std::optional<QDateTime> &issueDate, const std::optional<QDateTime> &createdAt)
{
    if (issueDate)
        return *issueDate;
    if (createdAt)
        return *createdAt;
    return QDateTime(QDate(1, 1, 1), QTime(0, 0), QTimeZone::utc());
}

Client *Document::client() const
{
    return toOneAs<Client>(u"client");
}

QList<LineItem *> Document::items() const
{
    return toManyAs<LineItem>(u"items");
}

QList<Discount *> Document::discounts() const
{
    return toManyAs<Discount>(u"discounts");
}

QList<Fee *> Document::fees() const
{
    return toManyAs<Fee>(u"fees");
}

Project *Document::project() const
{
    return toOneAs<Project>(u"project");
}

QList<Payment *> Document::payments() const
{
    return toManyAs<Payment>(u"payments");
}

QList<Reminder *> Document::reminders() const
{
    return toManyAs<Reminder>(u"reminders");
}

void Document::setUuid(const QUuid &uuid)
{
    setAttributeValue(at(DocumentAttribute::uuid), RecordValues::fromUuid(uuid));
}

void Document::setCreatedAt(const std::optional<QDateTime> &createdAt)
{
    setAttributeValue(at(DocumentAttribute::createdAt), RecordValues::fromDate(createdAt));
}

void Document::setKindRaw(qint16 kindRaw)
{
    setAttributeValue(at(DocumentAttribute::kindRaw), QVariant(int(kindRaw)));
}

void Document::setStatusRaw(qint16 statusRaw)
{
    setAttributeValue(at(DocumentAttribute::statusRaw), QVariant(int(statusRaw)));
}

void Document::setNumber(const QString &number)
{
    setAttributeValue(at(DocumentAttribute::number), QVariant(number));
}

void Document::setIssueDate(const std::optional<QDateTime> &issueDate)
{
    setAttributeValue(at(DocumentAttribute::issueDate), RecordValues::fromDate(issueDate));
}

void Document::setDueDate(const std::optional<QDateTime> &dueDate)
{
    setAttributeValue(at(DocumentAttribute::dueDate), RecordValues::fromDate(dueDate));
}

void Document::setCurrencyCode(const QString &currencyCode)
{
    setAttributeValue(at(DocumentAttribute::currencyCode), QVariant(currencyCode));
}

void Document::setTitle(const QString &title)
{
    setAttributeValue(at(DocumentAttribute::title), QVariant(title));
}

void Document::setIntroText(const QString &introText)
{
    setAttributeValue(at(DocumentAttribute::introText), QVariant(introText));
}

void Document::setOutroText(const QString &outroText)
{
    setAttributeValue(at(DocumentAttribute::outroText), QVariant(outroText));
}

void Document::setLanguageCode(const QString &languageCode)
{
    setAttributeValue(at(DocumentAttribute::languageCode), QVariant(languageCode));
}

void Document::setTaxExempt(bool taxExempt)
{
    setAttributeValue(at(DocumentAttribute::taxExempt), QVariant(taxExempt));
}

void Document::setTaxExemptNote(const QString &taxExemptNote)
{
    setAttributeValue(at(DocumentAttribute::taxExemptNote), QVariant(taxExemptNote));
}

void Document::setDeliveryKindRaw(qint16 deliveryKindRaw)
{
    setAttributeValue(at(DocumentAttribute::deliveryKindRaw), QVariant(int(deliveryKindRaw)));
}

void Document::setDeliveryStart(const std::optional<QDateTime> &deliveryStart)
{
    setAttributeValue(at(DocumentAttribute::deliveryStart), RecordValues::fromDate(deliveryStart));
}

void Document::setDeliveryEnd(const std::optional<QDateTime> &deliveryEnd)
{
    setAttributeValue(at(DocumentAttribute::deliveryEnd), RecordValues::fromDate(deliveryEnd));
}

void Document::setValidUntil(const std::optional<QDateTime> &validUntil)
{
    setAttributeValue(at(DocumentAttribute::validUntil), RecordValues::fromDate(validUntil));
}

void Document::setPaymentTermsDays(qint16 paymentTermsDays)
{
    setAttributeValue(at(DocumentAttribute::paymentTermsDays), QVariant(int(paymentTermsDays)));
}

void Document::setCachedNetMinorUnits(qint64 cachedNetMinorUnits)
{
    setAttributeValue(at(DocumentAttribute::cachedNetMinorUnits), QVariant(qlonglong(cachedNetMinorUnits)));
}

void Document::setCachedTotalMinorUnits(qint64 cachedTotalMinorUnits)
{
    setAttributeValue(
        at(DocumentAttribute::cachedTotalMinorUnits), QVariant(qlonglong(cachedTotalMinorUnits)));
}

void Document::setSentAt(const std::optional<QDateTime> &sentAt)
{
    setAttributeValue(at(DocumentAttribute::sentAt), RecordValues::fromDate(sentAt));
}

void Document::setPaidAt(const std::optional<QDateTime> &paidAt)
{
    setAttributeValue(at(DocumentAttribute::paidAt), RecordValues::fromDate(paidAt));
}

void Document::setDecidedAt(const std::optional<QDateTime> &decidedAt)
{
    setAttributeValue(at(DocumentAttribute::decidedAt), RecordValues::fromDate(decidedAt));
}

void Document::setSourceDocumentID(const QUuid &sourceDocumentID)
{
    setAttributeValue(at(DocumentAttribute::sourceDocumentID), RecordValues::fromUuid(sourceDocumentID));
}

void Document::setTags(const QString &tags)
{
    setAttributeValue(at(DocumentAttribute::tags), QVariant(tags));
}

void Document::setCachedPaidMinorUnits(qint64 cachedPaidMinorUnits)
{
    setAttributeValue(
        at(DocumentAttribute::cachedPaidMinorUnits), QVariant(qlonglong(cachedPaidMinorUnits)));
}

void Document::setCachedLateFeesMinorUnits(qint64 cachedLateFeesMinorUnits)
{
    setAttributeValue(
        at(DocumentAttribute::cachedLateFeesMinorUnits), QVariant(qlonglong(cachedLateFeesMinorUnits)));
}

void Document::setRecurrenceUnitRaw(qint16 recurrenceUnitRaw)
{
    setAttributeValue(at(DocumentAttribute::recurrenceUnitRaw), QVariant(int(recurrenceUnitRaw)));
}

void Document::setRecurrenceInterval(qint16 recurrenceInterval)
{
    setAttributeValue(at(DocumentAttribute::recurrenceInterval), QVariant(int(recurrenceInterval)));
}

void Document::setRecurrenceAnchorDay(qint16 recurrenceAnchorDay)
{
    setAttributeValue(at(DocumentAttribute::recurrenceAnchorDay), QVariant(int(recurrenceAnchorDay)));
}

void Document::setNextIssueDate(const std::optional<QDateTime> &nextIssueDate)
{
    setAttributeValue(at(DocumentAttribute::nextIssueDate), RecordValues::fromDate(nextIssueDate));
}

void Document::setRecurrenceEndRaw(qint16 recurrenceEndRaw)
{
    setAttributeValue(at(DocumentAttribute::recurrenceEndRaw), QVariant(int(recurrenceEndRaw)));
}

void Document::setRecurrenceEndCount(qint16 recurrenceEndCount)
{
    setAttributeValue(at(DocumentAttribute::recurrenceEndCount), QVariant(int(recurrenceEndCount)));
}

void Document::setRecurrenceEndDate(const std::optional<QDateTime> &recurrenceEndDate)
{
    setAttributeValue(at(DocumentAttribute::recurrenceEndDate), RecordValues::fromDate(recurrenceEndDate));
}

void Document::setRecurrenceCount(qint32 recurrenceCount)
{
    setAttributeValue(at(DocumentAttribute::recurrenceCount), QVariant(int(recurrenceCount)));
}

void Document::setIsPaused(bool isPaused)
{
    setAttributeValue(at(DocumentAttribute::isPaused), QVariant(isPaused));
}

void Document::setRecurringCreatesSent(bool recurringCreatesSent)
{
    setAttributeValue(at(DocumentAttribute::recurringCreatesSent), QVariant(recurringCreatesSent));
}

void Document::setBillingPeriodRaw(qint16 billingPeriodRaw)
{
    setAttributeValue(at(DocumentAttribute::billingPeriodRaw), QVariant(int(billingPeriodRaw)));
}

void Document::setMadeBy(const QString &madeBy)
{
    setAttributeValue(at(DocumentAttribute::madeBy), QVariant(madeBy));
}

void Document::setClient(Client *client)
{
    setToOne(u"client", client);
}

void Document::addToItems(LineItem *item)
{
    addToMany(u"items", item);
}

void Document::removeFromItems(LineItem *item)
{
    removeFromMany(u"items", item);
}

void Document::addToDiscounts(Discount *discount)
{
    addToMany(u"discounts", discount);
}

void Document::removeFromDiscounts(Discount *discount)
{
    removeFromMany(u"discounts", discount);
}

void Document::addToFees(Fee *fee)
{
    addToMany(u"fees", fee);
}

void Document::removeFromFees(Fee *fee)
{
    removeFromMany(u"fees", fee);
}

void Document::setProject(Project *project)
{
    setToOne(u"project", project);
}

void Document::addToPayments(Payment *payment)
{
    addToMany(u"payments", payment);
}

void Document::removeFromPayments(Payment *payment)
{
    removeFromMany(u"payments", payment);
}

void Document::addToReminders(Reminder *reminder)
{
    addToMany(u"reminders", reminder);
}

void Document::removeFromReminders(Reminder *reminder)
{
    removeFromMany(u"reminders", reminder);
}

DocumentKind Document::kind() const
{
    return documentKindFromRawValue(kindRaw()).value_or(DocumentKind::invoice);
}

void Document::setKind(DocumentKind kind)
{
    setKindRaw(rawValue(kind));
}

DocumentStatus Document::status() const
{
    return documentStatusFromRawValue(statusRaw()).value_or(DocumentStatus::draft);
}

void Document::setStatus(DocumentStatus status)
{
    setStatusRaw(rawValue(status));
}

DeliveryKind Document::deliveryKind() const
{
    return deliveryKindFromRawValue(deliveryKindRaw()).value_or(DeliveryKind::none);
}

void Document::setDeliveryKind(DeliveryKind kind)
{
    setDeliveryKindRaw(rawValue(kind));
}

DocumentLanguage Document::language() const
{
    return documentLanguageFromRawValue(languageCode()).value_or(DocumentLanguage::english);
}

void Document::setLanguage(DocumentLanguage language)
{
    setLanguageCode(rawValue(language));
}

QList<LineItem *> Document::sortedItems() const
{
    QList<LineItem *> topLevel = items();
    topLevel.removeIf([](const LineItem *line) { return line->parent() != nullptr; });
    return SortedParts::bySortIndex(topLevel);
}

QList<LineItem *> Document::linesInOrder() const
{
    const QList<LineItem *> top = sortedItems();
    Context *context = managedObjectContext();
    if (!context || top.isEmpty())
        return top;
    // The sub-lines fetched by parent (a sub-line need not name the document), many parents a
    // query: asked line by line, a long document cost a query per line. Up to 500 values the
    // store lists them in the query, where its index on the parent serves; more would be
    // looked for in every line of the library. A parent's sub-lines come in the order its own
    // relationship gives them, so equal places keep theirs.
    constexpr qsizetype parentsPerQuery = 500;
    QHash<const LineItem *, QList<LineItem *>> below;
    for (qsizetype first = 0; first < top.size(); first += parentsPerQuery) {
        QVariantList parents;
        for (const LineItem *line : top.mid(first, parentsPerQuery))
            parents.append(QVariant::fromValue(line->objectID()));
        FetchRequest request;
        request.predicate = Predicate::in(QStringLiteral("parent"), parents);
        for (LineItem *child : context->fetchAs<LineItem>(request))
            below[child->parent()].append(child);
    }
    QList<LineItem *> lines;
    lines.reserve(top.size());
    for (LineItem *line : top) {
        lines.append(line);
        if (const auto found = below.constFind(line); found != below.cend())
            lines.append(SortedParts::bySortIndex(*found));
    }
    return lines;
}

QList<Discount *> Document::sortedDiscounts() const
{
    return SortedParts::bySortIndex(discounts());
}

QList<Fee *> Document::sortedFees() const
{
    return SortedParts::bySortIndex(fees());
}

Money Document::money(qint64 minorUnits) const
{
    return Money(minorUnits, currencyCode().toUpper());
}

Document *Document::documentSharingNumber() const
{
    const QString trimmed = TextTrim::spacesAndTabs(number());
    if (trimmed.isEmpty() || !managedObjectContext())
        return nullptr;
    const QVariantList group = kind() == DocumentKind::quote
        ? QVariantList {int(rawValue(DocumentKind::quote))}
        : QVariantList {
            int(rawValue(DocumentKind::invoice)), int(rawValue(DocumentKind::creditNote))};
    // At most one other document besides this one.
    FetchRequest request;
    request.predicate = Predicate::equal(QStringLiteral("number"), trimmed)
        && Predicate::in(QStringLiteral("kindRaw"), group);
    request.fetchLimit = 2;
    for (Document *other : QuietFetch::all<Document>(managedObjectContext(), request)) {
        if (other != this)
            return other;
    }
    return nullptr;
}

Document *Document::sourceDocument() const
{
    const QUuid source = sourceDocumentID();
    if (source.isNull() || !managedObjectContext())
        return nullptr;
    FetchRequest request;
    request.predicate = Predicate::equal(QStringLiteral("uuid"), source);
    return QuietFetch::first<Document>(managedObjectContext(), request);
}

QList<Document *> Document::derivedDocuments() const
{
    const QUuid own = uuid();
    if (own.isNull() || !managedObjectContext())
        return {};
    FetchRequest request;
    request.predicate = Predicate::equal(QStringLiteral("sourceDocumentID"), own);
    request.sortDescriptors = {{QStringLiteral("createdAt"), true}};
    return QuietFetch::all<Document>(managedObjectContext(), request);
}

QStringList Document::tagList() const
{
    return cleanTags(tags().split(u',', Qt::SkipEmptyParts));
}

void Document::setTagList(const QStringList &tagList)
{
    setTags(cleanTags(splitAtCommas(tagList)).join(QStringLiteral(", ")));
}

QStringList Document::cleanTags(const QStringList &tags)
{
    QStringList kept;
    QSet<QString> seen;
    for (const QString &tag : tags) {
        const QString trimmed = TextTrim::whiteSpaceAndLineBreaks(tag);
        if (trimmed.isEmpty())
            continue;
        const QString folded = trimmed.toLower();
        if (seen.contains(folded))
            continue;
        seen.insert(folded);
        kept.append(trimmed);
    }
    return kept;
}

QStringList Document::allTags(Context *context, const QLocale &locale)
{
    if (!context)
        return {};
    FetchRequest request;
    request.entityName = QString::fromLatin1(entityName);
    request.predicate = Predicate::notEqual(QStringLiteral("tags"), QString());
    QVariantList values;
    try {
        values = context->fetchValues(request, QStringLiteral("tags"));
    } catch (const StoreError &) {
        return {};
    }
    QStringList pieces;
    for (const QVariant &value : values) {
        if (value.typeId() == QMetaType::QString)
            pieces.append(value.toString().split(u',', Qt::SkipEmptyParts));
    }
    QStringList result = cleanTags(pieces);
    const QCollator collator = LocalizedSort::standardCollator(locale);
    std::stable_sort(result.begin(), result.end(),
        [&collator](const QString &a, const QString &b) { return collator.compare(a, b) < 0; });
    return result;
}

bool Document::anyTags(Context *context)
{
    if (!context)
        return false;
    FetchRequest request;
    request.entityName = QString::fromLatin1(entityName);
    request.predicate = Predicate::notEqual(QStringLiteral("tags"), QString());
    request.fetchLimit = 1;
    try {
        return !context->fetchValues(request, QStringLiteral("tags")).isEmpty();
    } catch (const StoreError &) {
        return false;
    }
}

QList<Payment *> Document::sortedPayments() const
{
    return byDateThenCreation(payments());
}

bool Document::comesBefore(const std::optional<QDateTime> &date,
    const std::optional<QDateTime> &createdAt, const std::optional<QDateTime> &otherDate,
    const std::optional<QDateTime> &otherCreatedAt)
{
    if (earlier(date, otherDate))
        return true;
    if (earlier(otherDate, date))
        return false;
    return earlier(createdAt, otherCreatedAt);
}

QList<Reminder *> Document::sortedReminders() const
{
    return byDateThenCreation(reminders());
}

qint64 Document::paidMinorUnits() const
{
    qint64 sum = 0;
    for (const Payment *payment : payments()) {
        if (!payment->isDeleted())
            sum = Saturating::add(sum, payment->amountMinorUnits());
    }
    return sum;
}

qint64 Document::lateFeesMinorUnits() const
{
    qint64 sum = 0;
    for (const Reminder *reminder : reminders()) {
        if (!reminder->isDeleted())
            sum = Saturating::add(sum, reminder->feeMinorUnits());
    }
    return sum;
}

qint64 Document::cachedAmountDueMinorUnits() const
{
    return Saturating::subtract(
        Saturating::add(cachedTotalMinorUnits(), cachedLateFeesMinorUnits()),
        cachedPaidMinorUnits());
}

bool Document::isPartlyPaid() const
{
    return cachedPaidMinorUnits() >= 1 && cachedAmountDueMinorUnits() > 0;
}

bool Document::acceptsPayments() const
{
    return kind() == DocumentKind::invoice;
}

std::optional<ReminderLevel> Document::lastReminderLevel() const
{
    std::optional<ReminderLevel> highest;
    for (const Reminder *reminder : reminders()) {
        if (reminder->isDeleted())
            continue;
        const ReminderLevel level = reminder->reminderLevel();
        if (!highest || rawValue(level) > rawValue(*highest))
            highest = level;
    }
    return highest;
}

ReminderLevel Document::nextReminderLevel() const
{
    // The stored level counts here, not its typed view: a stored 7 reads as a
    // first reminder yet is past the final one.
    int highest = 0;
    for (const Reminder *reminder : reminders()) {
        if (!reminder->isDeleted())
            highest = std::max(highest, int(reminder->level()));
    }
    const int next = highest + 1;
    if (next <= 1)
        return ReminderLevel::first;
    if (next == 2)
        return ReminderLevel::second;
    return ReminderLevel::final;
}

void Document::awakeFromInsert()
{
    Record::awakeFromInsert();
    setIssueDate(createdAt());
}
