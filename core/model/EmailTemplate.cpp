/*
 * Gives typed access to the attributes of an e-mail template, which live in the Record base class
 * as QVariants addressed by position. An accessor turns an enumerator into its index with at(),
 * then converts between the QVariant there and a C++ type. Dates and UUIDs are written through
 * RecordValues, so an absent one ends up as an invalid QVariant.
 */
#include "core/model/EmailTemplate.h"

#include "core/model/RecordValues.h"

namespace {

// Positions in the entity's attribute list of the current model.
enum class EmailTemplateAttribute : int {
    // Counted from 0 in this order, so uuid is 0 and body is 5; inserting or moving an entry
    // shifts the index that the accessors below use.
    uuid,
    modifiedAt,
    kindRaw,
    languageCode,
    subject,
    body,
};

constexpr int at(EmailTemplateAttribute attribute)
{
    return static_cast<int>(attribute);
}

} // namespace

QUuid EmailTemplate::uuid() const
{
    return attributeValue(at(EmailTemplateAttribute::uuid)).toUuid();
}

std::optional<QDateTime> EmailTemplate::modifiedAt() const
{
    return RecordValues::date(attributeValue(at(EmailTemplateAttribute::modifiedAt)));
}

qint16 EmailTemplate::kindRaw() const
{
    // toInt() gives 0 when there is nothing to convert, so a missing kind can't be told from a
    // stored 0.
    return qint16(attributeValue(at(EmailTemplateAttribute::kindRaw)).toInt());
}

QString EmailTemplate::languageCode() const
{
    return attributeValue(at(EmailTemplateAttribute::languageCode)).toString();
}

QString EmailTemplate::subject() const
{
    return attributeValue(at(EmailTemplateAttribute::subject)).toString();
}

QString EmailTemplate::body() const
{
    return attributeValue(at(EmailTemplateAttribute::body)).toString();
}

void EmailTemplate::setUuid(const QUuid &uuid)
{
    // A null QUuid is written as an invalid QVariant, which the getter's toUuid() turns back into
    // a null QUuid.
    setAttributeValue(at(EmailTemplateAttribute::uuid), RecordValues::fromUuid(uuid));
}

void EmailTemplate::setModifiedAt(const std::optional<QDateTime> &modifiedAt)
{
    setAttributeValue(at(EmailTemplateAttribute::modifiedAt), RecordValues::fromDate(modifiedAt));
}

void EmailTemplate::setKindRaw(qint16 kindRaw)
{
    setAttributeValue(at(EmailTemplateAttribute::kindRaw), QVariant(int(kindRaw)));
}

void EmailTemplate::setLanguageCode(const QString &languageCode)
{
    setAttributeValue(at(EmailTemplateAttribute::languageCode), QVariant(languageCode));
}

void EmailTemplate::setSubject(const QString &subject)
{
    setAttributeValue(at(EmailTemplateAttribute::subject), QVariant(subject));
}

void EmailTemplate::setBody(const QString &body)
{
    setAttributeValue(at(EmailTemplateAttribute::body), QVariant(body));
}
