#include "core/model/Project.h"

#include "core/model/Document.h"
#include "core/model/RecordValues.h"
#include "core/model/TimeEntry.h"

namespace {

// Positions in the entity's attribute list of the current model.
enum class Attribute : int {
    uuid,
    createdAt,
    name,
    isArchived,
};

constexpr int at(Attribute attribute)
{
    return static_cast<int>(attribute);
}

} // namespace

QUuid Project::uuid() const
{
    return attributeValue(at(Attribute::uuid)).toUuid();
}

std::optional<QDateTime> Project::createdAt() const
{
    return RecordValues::date(attributeValue(at(Attribute::createdAt)));
}

QString Project::name() const
{
    return attributeValue(at(Attribute::name)).toString();
}

bool Project::isArchived() const
{
    return attributeValue(at(Attribute::isArchived)).toBool();
}

QList<Document *> Project::documents() const
{
    return toManyAs<Document>(u"documents");
}

QList<TimeEntry *> Project::timeEntries() const
{
    return toManyAs<TimeEntry>(u"timeEntries");
}

void Project::setUuid(const QUuid &uuid)
{
    setAttributeValue(at(Attribute::uuid), RecordValues::fromUuid(uuid));
}

void Project::setCreatedAt(const std::optional<QDateTime> &createdAt)
{
    setAttributeValue(at(Attribute::createdAt), RecordValues::fromDate(createdAt));
}

void Project::setName(const QString &name)
{
    setAttributeValue(at(Attribute::name), QVariant(name));
}

void Project::setIsArchived(bool isArchived)
{
    setAttributeValue(at(Attribute::isArchived), QVariant(isArchived));
}

void Project::addToDocuments(Document *document)
{
    addToMany(u"documents", document);
}

void Project::removeFromDocuments(Document *document)
{
    removeFromMany(u"documents", document);
}

void Project::addToTimeEntries(TimeEntry *timeEntry)
{
    addToMany(u"timeEntries", timeEntry);
}

void Project::removeFromTimeEntries(TimeEntry *timeEntry)
{
    removeFromMany(u"timeEntries", timeEntry);
}
