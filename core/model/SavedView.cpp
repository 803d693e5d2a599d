#include "core/model/SavedView.h"

#include "core/model/QuietFetch.h"
#include "core/model/RecordValues.h"
#include "core/store/Context.h"

namespace {

// Positions in the entity's attribute list of the current model.
enum class Attribute : int {
    uuid,
    name,
    listKindRaw,
    status,
    period,
    tag,
    projectID,
    sortIndex,
};

constexpr int at(Attribute attribute)
{
    return static_cast<int>(attribute);
}

} // namespace

QUuid SavedView::uuid() const
{
    return attributeValue(at(Attribute::uuid)).toUuid();
}

QString SavedView::name() const
{
    return attributeValue(at(Attribute::name)).toString();
}

qint16 SavedView::listKindRaw() const
{
    return qint16(attributeValue(at(Attribute::listKindRaw)).toInt());
}

QString SavedView::status() const
{
    return attributeValue(at(Attribute::status)).toString();
}

QString SavedView::period() const
{
    return attributeValue(at(Attribute::period)).toString();
}

QString SavedView::tag() const
{
    return attributeValue(at(Attribute::tag)).toString();
}

QUuid SavedView::projectID() const
{
    return attributeValue(at(Attribute::projectID)).toUuid();
}

qint32 SavedView::sortIndex() const
{
    return qint32(attributeValue(at(Attribute::sortIndex)).toInt());
}

void SavedView::setUuid(const QUuid &uuid)
{
    setAttributeValue(at(Attribute::uuid), RecordValues::fromUuid(uuid));
}

void SavedView::setName(const QString &name)
{
    setAttributeValue(at(Attribute::name), QVariant(name));
}

void SavedView::setListKindRaw(qint16 listKindRaw)
{
    setAttributeValue(at(Attribute::listKindRaw), QVariant(int(listKindRaw)));
}

void SavedView::setStatus(const QString &status)
{
    setAttributeValue(at(Attribute::status), QVariant(status));
}

void SavedView::setPeriod(const QString &period)
{
    setAttributeValue(at(Attribute::period), QVariant(period));
}

void SavedView::setTag(const QString &tag)
{
    setAttributeValue(at(Attribute::tag), QVariant(tag));
}

void SavedView::setProjectID(const QUuid &projectID)
{
    setAttributeValue(at(Attribute::projectID), RecordValues::fromUuid(projectID));
}

void SavedView::setSortIndex(qint32 sortIndex)
{
    setAttributeValue(at(Attribute::sortIndex), QVariant(int(sortIndex)));
}

QList<SavedView *> SavedView::all(DocumentKind kind, Context *context)
{
    if (!context)
        return {};
    FetchRequest request;
    request.predicate = Predicate::equal(QStringLiteral("listKindRaw"), int(rawValue(kind)));
    request.sortDescriptors = {{QStringLiteral("sortIndex"), true}};
    return QuietFetch::all<SavedView>(context, request);
}
