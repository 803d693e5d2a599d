#pragma once

#include "ui/models/catalog/CatalogSort.h"
#include "ui/models/records/RecordListModel.h"

#include "core/model/CatalogItem.h"
#include "core/values/UnitLibrary.h"

#include <QList>
#include <QLocale>
#include <QMetaType>
#include <QSet>
#include <QString>
#include <QUuid>

class Business;
class Context;
struct ObjectChanges;

// The state and operations of the catalog screen over the store's main context: besides what
// every record list holds (selection, search, inspector, the name-focus request and the rule
// that drops a new item left blank), the sort order and the items waiting for a delete
// confirmation. Nothing here saves; the autosaver writes what changes. Main thread only.
class CatalogModel final : public RecordListModel
{
    Q_OBJECT
    Q_PROPERTY(CatalogSortOrder sortOrder READ sortOrder WRITE setSortOrder NOTIFY sortOrderChanged)
    Q_PROPERTY(QList<CatalogItem *> pendingDeletion READ pendingDeletion WRITE setPendingDeletion
            NOTIFY pendingDeletionChanged)

public:
    // Neither is owned; both must outlive the model. `locale` orders names.
    CatalogModel(Context *context, Business *business, QLocale locale = QLocale(),
        QObject *parent = nullptr);

    // Whether the changes touch what catalog screens show: items, tax rates, custom units or
    // the business (its currency, tax name and exemption).
    [[nodiscard]] static bool concernsCatalog(const ObjectChanges &changes);

    [[nodiscard]] const CatalogSortOrder &sortOrder() const { return m_sortOrder; }
    [[nodiscard]] const QList<CatalogItem *> &pendingDeletion() const { return m_pendingDeletion; }

    // The units as the store holds them now. Throws StoreError: a failing store must not
    // turn every unit into "Deleted unit".
    [[nodiscard]] UnitLibrary units() const;
    // Every catalog item in store order; empty when the store fails.
    [[nodiscard]] QList<CatalogItem *> allItems() const;
    // The item with this uuid, or null (none, or the store failed).
    [[nodiscard]] CatalogItem *item(const QUuid &uuid) const;
    [[nodiscard]] Record *record(const QUuid &uuid) const override { return item(uuid); }
    [[nodiscard]] bool isBlank(const Record &record) const override;
    // The items that match the search (name, details and unit title), in the sort order.
    // Throws StoreError when the units can't be read.
    [[nodiscard]] QList<CatalogItem *> visibleItems(const QList<CatalogItem *> &items) const;

    void setSortOrder(const CatalogSortOrder &sortOrder);
    // The screen empties it to cancel a confirmation.
    void setPendingDeletion(const QList<CatalogItem *> &items);

    // Clears the search, makes an item, selects only it, shows the inspector and asks for
    // its name to be focused.
    CatalogItem *newItem();
    // Copies the items that exist (named "<name> Copy"), clears the search and selects the
    // copies.
    void duplicate(const QSet<QUuid> &uuids);
    // Puts the items that exist into pendingDeletion, by display name; deletes nothing.
    void requestDelete(const QSet<QUuid> &uuids) override;
    // Deletes every pending item, leaving the selection first, then empties the list.
    void confirmDelete();
    // Deletes every blank item: those left blank when the app last quit.
    void removeBlankItems();

signals:
    void sortOrderChanged();
    void pendingDeletionChanged();

private:
    CatalogSortOrder m_sortOrder {CatalogSort {}};
    QList<CatalogItem *> m_pendingDeletion; // records live as long as their context
};

Q_DECLARE_METATYPE(CatalogItem *)
