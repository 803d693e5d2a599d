#include "core/model/TimeEntry.h"

#include "core/model/Client.h"
#include "core/model/Project.h"
#include "core/model/RecordValues.h"

namespace {

// Positions in the entity's attribute list of the current model.
enum class Attribute : int {
    uuid,
    createdAt,
    start,
    end,
    note,
    isBillable,
    invoiceID,
};

constexpr int at(Attribute attribute)
{
    return static_cast<int>(attribute);
}

} // namespace

QUuid TimeEntry::uuid() const
{
    return attributeValue(at(Attribute::uuid)).toUuid();
}

std::optional<QDateTime> TimeEntry::createdAt() const
{
    return RecordValues::date(attributeValue(at(Attribute::createdAt)));
}

std::optional<QDateTime> TimeEntry::start() const
{
    return RecordValues::date(attributeValue(at(Attribute::start)));
}

std::optional<QDateTime> TimeEntry::end() const
{
    return RecordValues::date(attributeValue(at(Attribute::end)));
}

QString TimeEntry::note() const
{
    return attributeValue(at(Attribute::note)).toString();
}

bool TimeEntry::isBillable() const
{
    return attributeValue(at(Attribute::isBillable)).toBool();
}

QUuid TimeEntry::invoiceID() const
{
    return attributeValue(at(Attribute::invoiceID)).toUuid();
}

Client *TimeEntry::client() const
{
    return toOneAs<Client>(u"client");
}

Project *TimeEntry::project() const
{
    return toOneAs<Project>(u"project");
}

void TimeEntry::setUuid(const QUuid &uuid)
{
    setAttributeValue(at(Attribute::uuid), RecordValues::fromUuid(uuid));
}

void TimeEntry::setCreatedAt(const std::optional<QDateTime> &createdAt)
{
    setAttributeValue(at(Attribute::createdAt), RecordValues::fromDate(createdAt));
}

void TimeEntry::setStart(const std::optional<QDateTime> &start)
{
    setAttributeValue(at(Attribute::start), RecordValues::fromDate(start));
}

void TimeEntry::setEnd(const std::optional<QDateTime> &end)
{
    setAttributeValue(at(Attribute::end), RecordValues::fromDate(end));
}

void TimeEntry::setNote(const QString &note)
{
    setAttributeValue(at(Attribute::note), QVariant(note));
}

void TimeEntry::setIsBillable(bool isBillable)
{
    setAttributeValue(at(Attribute::isBillable), QVariant(isBillable));
}

void TimeEntry::setInvoiceID(const QUuid &invoiceID)
{
    setAttributeValue(at(Attribute::invoiceID), RecordValues::fromUuid(invoiceID));
}

void TimeEntry::setClient(Client *client)
{
    setToOne(u"client", client);
}

void TimeEntry::setProject(Project *project)
{
    setToOne(u"project", project);
}
