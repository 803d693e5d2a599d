#include "core/model/EmailTemplate.h"

#include "core/model/RecordValues.h"

namespace {

// Positions in the entity's attribute list of the current model.
enum class Attribute : int {
    uuid,
    modifiedAt,
    kindRaw,
    languageCode,
    subject,
    body,
};

constexpr int at(Attribute attribute)
{
    return static_cast<int>(attribute);
}

} // namespace

QUuid EmailTemplate::uuid() const
{
    return attributeValue(at(Attribute::uuid)).toUuid();
}

std::optional<QDateTime> EmailTemplate::modifiedAt() const
{
    return RecordValues::date(attributeValue(at(Attribute::modifiedAt)));
}

qint16 EmailTemplate::kindRaw() const
{
    return qint16(attributeValue(at(Attribute::kindRaw)).toInt());
}

QString EmailTemplate::languageCode() const
{
    return attributeValue(at(Attribute::languageCode)).toString();
}

QString EmailTemplate::subject() const
{
    return attributeValue(at(Attribute::subject)).toString();
}

QString EmailTemplate::body() const
{
    return attributeValue(at(Attribute::body)).toString();
}

void EmailTemplate::setUuid(const QUuid &uuid)
{
    setAttributeValue(at(Attribute::uuid), RecordValues::fromUuid(uuid));
}

void EmailTemplate::setModifiedAt(const std::optional<QDateTime> &modifiedAt)
{
    setAttributeValue(at(Attribute::modifiedAt), RecordValues::fromDate(modifiedAt));
}

void EmailTemplate::setKindRaw(qint16 kindRaw)
{
    setAttributeValue(at(Attribute::kindRaw), QVariant(int(kindRaw)));
}

void EmailTemplate::setLanguageCode(const QString &languageCode)
{
    setAttributeValue(at(Attribute::languageCode), QVariant(languageCode));
}

void EmailTemplate::setSubject(const QString &subject)
{
    setAttributeValue(at(Attribute::subject), QVariant(subject));
}

void EmailTemplate::setBody(const QString &body)
{
    setAttributeValue(at(Attribute::body), QVariant(body));
}
