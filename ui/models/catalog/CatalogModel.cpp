/*
 * Fetches catalog items from the context on demand, filters and sorts them for the screen, and
 * carries out creating, copying and deleting. No list of items is cached here; only the sort order
 * and the pending deletion are kept, and their setters signal just when the value changes.
 * Deleting takes two steps: `requestDelete` fills the pending list, and `confirmDelete` deletes
 * what is in it. Selection and search belong to the base class and are adjusted along with these
 * operations.
 */
#include "ui/models/catalog/CatalogModel.h"

#include "ui/models/records/RecordSorting.h"

#include "core/model/Business.h"
#include "core/model/CustomUnit.h"
#include "core/model/QuietFetch.h"
#include "core/model/TaxRate.h"
#include "core/store/ChangedEntities.h"
#include "core/store/Context.h"
#include "core/store/Store.h"

#include <QCollator>
#include <QHash>

namespace {

// Answers a negative number, zero or a positive one. Names follow the collator's language rules,
// while units compare by their stored text, not by the title shown.
int compare(
    const CatalogItem &a, const CatalogItem &b, CatalogSort::Key key, const QCollator &collator)
{
    switch (key) {
    case CatalogSort::Key::name:
        return collator.compare(a.name(), b.name());
    case CatalogSort::Key::unit:
        return QString::compare(a.unit(), b.unit());
    case CatalogSort::Key::price: {
        // Compared rather than subtracted, since a difference of two 64-bit amounts could overflow
        // or be cut short as an int.
        const qint64 left = a.unitPriceMinorUnits();
        const qint64 right = b.unitPriceMinorUnits();
        return left < right ? -1 : (left > right ? 1 : 0);
    }
    }
    return 0;
}

} // namespace

CatalogModel::CatalogModel(Context *context, Business *business, QLocale locale, QObject *parent)
    : RecordListModel(context, business, std::move(locale), parent)
{ }

bool CatalogModel::concernsCatalog(const ObjectChanges &changes)
{
    return touchesEntities(changes,
        {CatalogItem::entityName, TaxRate::entityName, CustomUnit::entityName,
            Business::entityName});
}

UnitLibrary CatalogModel::units() const
{
    return CustomUnit::library(context(), *business());
}

QList<CatalogItem *> CatalogModel::allItems() const
{
    return QuietFetch::all<CatalogItem>(context(), FetchRequest {});
}

CatalogItem *CatalogModel::item(const QUuid &uuid) const
{
    FetchRequest request;
    request.predicate = Predicate::equal(QStringLiteral("uuid"), uuid);
    return QuietFetch::first<CatalogItem>(context(), request);
}

// Throws what `units` throws, before any item is looked at.
QList<CatalogItem *> CatalogModel::visibleItems(const QList<CatalogItem *> &items) const
{
    const UnitLibrary library = units();
    QHash<QString, QString> unitTitles;
    QList<CatalogItem *> kept;
    kept.reserve(items.size());
    for (CatalogItem *item : items) {
        const QString unit = item->unit();
        // Each distinct unit's title is looked up once: 200 items sharing 3 units cost 3 lookups.
        // The iterator is used before the next insertion, which could invalidate it.
        auto title = unitTitles.constFind(unit);
        if (title == unitTitles.cend())
            title = unitTitles.insert(unit, library.title(unit));
        if (item->matches(searchText(), *title))
            kept.append(item);
    }
    RecordSorting::sort(kept, m_sortOrder, locale(), compare);
    return kept;
}

void CatalogModel::setSortOrder(const CatalogSortOrder &sortOrder)
{
    if (m_sortOrder == sortOrder)
        return;
    m_sortOrder = sortOrder;
    emit sortOrderChanged();
}

void CatalogModel::setPendingDeletion(const QList<CatalogItem *> &items)
{
    if (m_pendingDeletion == items)
        return;
    m_pendingDeletion = items;
    emit pendingDeletionChanged();
}

CatalogItem *CatalogModel::newItem()
{
    return makeNew([this] { return CatalogItem::create(context()); });
}

// Uuids without an item, and copies that can't be made, are skipped. If none succeeds, the
// selection ends up empty.
void CatalogModel::duplicate(const QSet<QUuid> &uuids)
{
    QSet<QUuid> copies;
    for (const QUuid &uuid : uuids) {
        if (const CatalogItem *original = item(uuid)) {
            if (const CatalogItem *copy = original->duplicate())
                copies.insert(copy->uuid());
        }
    }
    // The search that found the originals might hide the copies, so it is cleared before they are
    // selected.
    setSearchText(QString());
    setSelection(copies);
}

void CatalogModel::requestDelete(const QSet<QUuid> &uuids)
{
    setPendingDeletion(existingByName<CatalogItem>(uuids));
}

void CatalogModel::confirmDelete()
{
    // A copy: leaving the selection may delete the blank new item, which changes nothing
    // here, but the list itself must stay put while it is walked.
    const QList<CatalogItem *> pending = m_pendingDeletion;
    for (CatalogItem *item : pending) {
        // Leaving the selection comes first, while the item is still undeleted. As this may itself
        // delete a blank item, the check below has to follow it.
        deselect(item->uuid());
        // Skips an item that was deleted since the request or no longer belongs to this context,
        // so nothing is deleted twice.
        if (!item->isDeleted() && item->managedObjectContext() == context())
            context()->deleteObject(item);
    }
    setPendingDeletion({});
}

void CatalogModel::removeBlankItems()
{
    // `allItems` answers a separate list, so deleting doesn't disturb the walk; when the store
    // fails it is empty and nothing is deleted.
    for (CatalogItem *item : allItems()) {
        // One from another computer may be being filled in there right now.
        if (item->isBlank() && !context()->store()->wasImported(item->objectID()))
            context()->deleteObject(item);
    }
}

bool CatalogModel::isBlank(const Record &record) const
{
    // The cast is unchecked: callers must pass a catalog item, the only kind `record` hands out.
    return static_cast<const CatalogItem &>(record).isBlank();
}

#include "moc_CatalogModel.cpp"
