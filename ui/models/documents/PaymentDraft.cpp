/*
 * Seeds a payment's editable values from a document once and reports later edits; after
 * construction nothing here reads the document again. Each setter returns early on an equal value,
 * so a two-way binding settles instead of looping.
 */
#include "ui/models/documents/PaymentDraft.h"

#include "core/documents/Payments.h"
#include "core/model/Document.h"
#include "core/values/PlainText.h"

#include <algorithm>

namespace {

QString draftTitle(const Document &document)
{
    return PaymentDraft::tr("Record Payment for %1 %2")
        .arg(title(document.kind()), PlainText::isolated(document.number()));
}

} // namespace

// With -500 due the amount starts at 0 while m_amountDue keeps -500; the clamp reads m_amountDue,
// so that member has to be declared before m_amount.
PaymentDraft::PaymentDraft(const Document &document, const QDateTime &date, QObject *parent)
    : QObject(parent)
    , m_id(QUuid::createUuid())
    , m_documentID(document.uuid())
    , m_title(draftTitle(document))
    , m_currencyCode(document.currencyCode())
    , m_amountDue(Payments::amountDueMinorUnits(document))
    , m_amount(std::max<int64_t>(m_amountDue, 0))
    , m_date(date)
{ }

void PaymentDraft::setAmount(int64_t amount)
{
    if (m_amount == amount)
        return;
    m_amount = amount;
    // Also announces isValid, which depends on the amount alone.
    emit amountChanged();
}

void PaymentDraft::setDate(const QDateTime &date)
{
    if (m_date == date)
        return;
    m_date = date;
    emit dateChanged();
}

void PaymentDraft::setMethod(PaymentMethod method)
{
    if (m_method == method)
        return;
    m_method = method;
    emit methodChanged();
}

void PaymentDraft::setNote(const QString &note)
{
    if (m_note == note)
        return;
    m_note = note;
    emit noteChanged();
}

#include "moc_PaymentDraft.cpp"
