#include "ui/models/catalog/CatalogModel.h"

#include "core/model/Business.h"
#include "core/model/CustomUnit.h"
#include "core/model/QuietFetch.h"
#include "core/model/TaxRate.h"
#include "core/store/ChangedEntities.h"
#include "core/store/Context.h"
#include "core/values/LocalizedSort.h"

#include <QCollator>
#include <QHash>

#include <algorithm>

namespace {

int compare(
    const CatalogItem &a, const CatalogItem &b, CatalogSort::Key key, const QCollator &collator)
{
    switch (key) {
    case CatalogSort::Key::name:
        return collator.compare(a.name(), b.name());
    case CatalogSort::Key::unit:
        return QString::compare(a.unit(), b.unit());
    case CatalogSort::Key::price: {
        const qint64 left = a.unitPriceMinorUnits();
        const qint64 right = b.unitPriceMinorUnits();
        return left < right ? -1 : (left > right ? 1 : 0);
    }
    }
    return 0;
}

} // namespace

CatalogModel::CatalogModel(Context *context, Business *business, QLocale locale, QObject *parent)
    : QObject(parent)
    , m_context(context)
    , m_business(business)
    , m_locale(std::move(locale))
{
    Q_ASSERT(m_context && m_business);
}

bool CatalogModel::concernsCatalog(const ObjectChanges &changes)
{
    return touchesEntities(changes,
        {CatalogItem::entityName, TaxRate::entityName, CustomUnit::entityName,
            Business::entityName});
}

UnitLibrary CatalogModel::units() const
{
    return CustomUnit::library(m_context, *m_business);
}

QList<CatalogItem *> CatalogModel::allItems() const
{
    return QuietFetch::all<CatalogItem>(m_context, FetchRequest {});
}

CatalogItem *CatalogModel::item(const QUuid &uuid) const
{
    FetchRequest request;
    request.predicate = Predicate::equal(QStringLiteral("uuid"), uuid);
    return QuietFetch::first<CatalogItem>(m_context, request);
}

QList<CatalogItem *> CatalogModel::visibleItems(const QList<CatalogItem *> &items) const
{
    const UnitLibrary library = units();
    QHash<QString, QString> unitTitles;
    QList<CatalogItem *> kept;
    kept.reserve(items.size());
    for (CatalogItem *item : items) {
        const QString unit = item->unit();
        auto title = unitTitles.constFind(unit);
        if (title == unitTitles.cend())
            title = unitTitles.insert(unit, library.title(unit));
        if (item->matches(m_searchText, *title))
            kept.append(item);
    }

    const QCollator collator = LocalizedSort::standardCollator(m_locale);
    std::stable_sort(kept.begin(), kept.end(), [&](const CatalogItem *a, const CatalogItem *b) {
        for (const CatalogSort &sort : m_sortOrder) {
            const int order = compare(*a, *b, sort.key, collator);
            if (order != 0)
                return sort.ascending ? order < 0 : order > 0;
        }
        return false;
    });
    return kept;
}

void CatalogModel::setSelection(const QSet<QUuid> &selection)
{
    if (m_selection != selection) {
        m_selection = selection;
        emit selectionChanged();
    }
    discardBlankNewItem(m_selection);
}

void CatalogModel::setSearchText(const QString &searchText)
{
    if (m_searchText == searchText)
        return;
    m_searchText = searchText;
    emit searchTextChanged();
}

void CatalogModel::setSortOrder(const CatalogSortOrder &sortOrder)
{
    if (m_sortOrder == sortOrder)
        return;
    m_sortOrder = sortOrder;
    emit sortOrderChanged();
}

void CatalogModel::setShowsInspector(bool showsInspector)
{
    if (m_showsInspector == showsInspector)
        return;
    m_showsInspector = showsInspector;
    emit showsInspectorChanged();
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
    setSearchText(QString());
    CatalogItem *item = CatalogItem::create(m_context);
    // The previous new item is still marked here, so leaving it blank deletes it now.
    setSelection({item->uuid()});
    m_newItemID = item->uuid();
    setShowsInspector(true);
    ++m_focusNameRequest;
    emit focusNameRequestChanged();
    return item;
}

void CatalogModel::duplicate(const QSet<QUuid> &uuids)
{
    QSet<QUuid> copies;
    for (const QUuid &uuid : uuids) {
        if (const CatalogItem *original = item(uuid)) {
            if (const CatalogItem *copy = original->duplicate())
                copies.insert(copy->uuid());
        }
    }
    setSearchText(QString());
    setSelection(copies);
}

void CatalogModel::requestDelete(const QSet<QUuid> &uuids)
{
    QList<CatalogItem *> found;
    for (const QUuid &uuid : uuids) {
        if (CatalogItem *existing = item(uuid))
            found.append(existing);
    }
    const QCollator collator = LocalizedSort::standardCollator(m_locale);
    std::stable_sort(found.begin(), found.end(), [&](const CatalogItem *a, const CatalogItem *b) {
        return collator.compare(a->displayName(), b->displayName()) < 0;
    });
    setPendingDeletion(found);
}

void CatalogModel::confirmDelete()
{
    // A copy: leaving the selection may delete the blank new item, which changes nothing
    // here, but the list itself must stay put while it is walked.
    const QList<CatalogItem *> pending = m_pendingDeletion;
    for (CatalogItem *item : pending) {
        QSet<QUuid> selection = m_selection;
        selection.remove(item->uuid());
        setSelection(selection);
        if (!item->isDeleted() && item->managedObjectContext() == m_context)
            m_context->deleteObject(item);
    }
    setPendingDeletion({});
}

void CatalogModel::removeBlankItems()
{
    for (CatalogItem *item : allItems()) {
        if (item->isBlank())
            m_context->deleteObject(item);
    }
}

void CatalogModel::discardBlankNewItem(const QSet<QUuid> &keeping)
{
    if (!m_newItemID || keeping.contains(*m_newItemID))
        return;
    const QUuid left = *m_newItemID;
    m_newItemID.reset();
    if (CatalogItem *item = this->item(left); item && item->isBlank())
        m_context->deleteObject(item);
}

#include "moc_CatalogModel.cpp"
