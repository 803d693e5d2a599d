#include "core/backup/DataArchive.h"

#include "core/model/DataModel.h"
#include "core/store/Context.h"
#include "core/store/FetchRequest.h"
#include "core/store/Record.h"

#include <QUuid>

namespace DataArchive {

QString dateText(const QDateTime &moment)
{
    return moment.toUTC().toString(Qt::ISODateWithMs);
}

JSON encodedValue(const QVariant &value, AttributeType type)
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (type) {
    case AttributeType::uuid: {
        const QUuid uuid = value.toUuid();
        return uuid.isNull() ? JSON() : JSON(uuid.toString(QUuid::WithoutBraces).toUpper());
    }
    case AttributeType::date: {
        const QDateTime moment = value.toDateTime();
        return moment.isValid() ? JSON(dateText(moment)) : JSON();
    }
    case AttributeType::binary:
        return JSON(QString::fromLatin1(value.toByteArray().toBase64()));
    case AttributeType::string:
        return JSON(value.toString());
    case AttributeType::integer16:
    case AttributeType::integer32:
    case AttributeType::integer64:
        return JSON(value.toLongLong());
    case AttributeType::boolean:
        return JSON(value.toBool());
    }
    return {};
}

JSON::Object encodedRecord(const Record &record)
{
    JSON::Object members;
    const EntityDescription &entity = record.entity();
    for (const AttributeDescription &attribute : entity.attributes) {
        JSON encoded = encodedValue(record.value(attribute.name), attribute.type);
        if (encoded.type() != JSON::Type::null)
            members.insert(attribute.name, std::move(encoded));
    }
    for (const RelationshipDescription &relationship : entity.relationships) {
        if (relationship.toMany)
            continue;
        const Record *target = record.toOne(relationship.name);
        if (!target)
            continue;
        const QUuid uuid = target->uuidValue(u"uuid");
        if (!uuid.isNull())
            members.insert(relationship.name, uuid.toString(QUuid::WithoutBraces).toUpper());
    }
    return members;
}

QByteArray exportArchive(Context &context, const QString &appVersion, const QDateTime &now)
{
    JSON::Object records;
    for (const EntityDescription &entity : DataModel::model().entities()) {
        if (entity.name.isEmpty())
            continue;
        FetchRequest request;
        request.entityName = entity.name;
        if (entity.attribute(u"createdAt"))
            request.sortDescriptors = {{QStringLiteral("createdAt"), true}};
        JSON::Array encoded;
        for (const Record *record : context.fetch(request))
            encoded.append(JSON(encodedRecord(*record)));
        records.insert(entity.name, JSON(std::move(encoded)));
    }
    const JSON::Object archive {
        {QStringLiteral("app"), JSON(appVersion)},
        {QStringLiteral("exportedAt"), JSON(dateText(now))},
        {QStringLiteral("format"), JSON(format.toString())},
        {QStringLiteral("modelVersion"), JSON(DataModel::currentVersion)},
        {QStringLiteral("records"), JSON(std::move(records))},
        {QStringLiteral("version"), JSON(version)},
    };
    return JSON(archive).encoded(true);
}

} // namespace DataArchive
