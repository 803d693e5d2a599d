/*
 * Stores the settings of a saved list filter as attributes of a Record and fetches the filters
 * belonging to one document list. The accessors address attributes by position, whereas the fetch
 * names them as strings, so a renamed attribute has to be followed in both places. The filter
 * values are only kept here, as plain strings and numbers; nothing in this code interprets or
 * validates them.
 */
#include "core/model/SavedView.h"

#include "core/model/QuietFetch.h"
#include "core/model/RecordValues.h"
#include "core/store/Context.h"

namespace {

// Positions in the entity's attribute list of the current model.
enum class SavedViewAttribute : int {
    // The order is the contract with the model: uuid is position 0 and sortIndex position 7, and
    // at() passes these numbers on unchecked.
    uuid,
    name,
    listKindRaw,
    status,
    period,
    tag,
    projectID,
    sortIndex,
};

constexpr int at(SavedViewAttribute attribute)
{
    return static_cast<int>(attribute);
}

} // namespace

QUuid SavedView::uuid() const
{
    return attributeValue(at(SavedViewAttribute::uuid)).toUuid();
}

QString SavedView::name() const
{
    return attributeValue(at(SavedViewAttribute::name)).toString();
}

qint16 SavedView::listKindRaw() const
{
    // The raw number is returned as stored, even if no DocumentKind has it.
    return qint16(attributeValue(at(SavedViewAttribute::listKindRaw)).toInt());
}

QString SavedView::status() const
{
    return attributeValue(at(SavedViewAttribute::status)).toString();
}

QString SavedView::period() const
{
    return attributeValue(at(SavedViewAttribute::period)).toString();
}

QString SavedView::tag() const
{
    return attributeValue(at(SavedViewAttribute::tag)).toString();
}

QUuid SavedView::projectID() const
{
    // Without a stored value, toUuid() gives the null uuid, so callers test isNull() to see
    // whether a project is set.
    return attributeValue(at(SavedViewAttribute::projectID)).toUuid();
}

qint32 SavedView::sortIndex() const
{
    return qint32(attributeValue(at(SavedViewAttribute::sortIndex)).toInt());
}

void SavedView::setUuid(const QUuid &uuid)
{
    setAttributeValue(at(SavedViewAttribute::uuid), RecordValues::fromUuid(uuid));
}

void SavedView::setName(const QString &name)
{
    setAttributeValue(at(SavedViewAttribute::name), QVariant(name));
}

void SavedView::setListKindRaw(qint16 listKindRaw)
{
    setAttributeValue(at(SavedViewAttribute::listKindRaw), QVariant(int(listKindRaw)));
}

void SavedView::setStatus(const QString &status)
{
    setAttributeValue(at(SavedViewAttribute::status), QVariant(status));
}

void SavedView::setPeriod(const QString &period)
{
    setAttributeValue(at(SavedViewAttribute::period), QVariant(period));
}

void SavedView::setTag(const QString &tag)
{
    setAttributeValue(at(SavedViewAttribute::tag), QVariant(tag));
}

void SavedView::setProjectID(const QUuid &projectID)
{
    setAttributeValue(at(SavedViewAttribute::projectID), RecordValues::fromUuid(projectID));
}

void SavedView::setSortIndex(qint32 sortIndex)
{
    setAttributeValue(at(SavedViewAttribute::sortIndex), QVariant(int(sortIndex)));
}

QList<SavedView *> SavedView::all(DocumentKind kind, Context *context)
{
    // A missing context gives the same empty list as a failed fetch, so callers cannot tell either
    // from a list that has no views.
    if (!context)
        return {};
    FetchRequest request;
    // The kind is compared as an int, the same type setListKindRaw() stores.
    request.predicate = Predicate::equal(QStringLiteral("listKindRaw"), int(rawValue(kind)));
    request.sortDescriptors = {{QStringLiteral("sortIndex"), true}};
    return QuietFetch::all<SavedView>(context, request);
}
