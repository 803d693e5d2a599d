#pragma once

#include "ui/models/catalog/CatalogSort.h"

#include "core/model/CatalogItem.h"
#include "core/values/UnitLibrary.h"

#include <QList>
#include <QLocale>
#include <QMetaType>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

class Business;
class Context;
struct ObjectChanges;

// The state and operations of the catalog screen over the store's main context: which items
// are selected, the search, the sort order, whether the inspector shows, the items waiting for
// a delete confirmation and the request to focus a new item's name. Items are known by their
// uuid. Nothing here saves; the autosaver writes what changes.
//
// An item made by newItem() is "new" until the selection first leaves it; if it is still
// blank then, it is deleted, so an item the user never filled in doesn't linger. Every change
// of the selection goes through setSelection() so that this rule always runs.
//
// Main thread only.
class CatalogModel final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QSet<QUuid> selection READ selection WRITE setSelection NOTIFY selectionChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(CatalogSortOrder sortOrder READ sortOrder WRITE setSortOrder NOTIFY sortOrderChanged)
    Q_PROPERTY(bool showsInspector READ showsInspector WRITE setShowsInspector NOTIFY
            showsInspectorChanged)
    Q_PROPERTY(QList<CatalogItem *> pendingDeletion READ pendingDeletion WRITE setPendingDeletion
            NOTIFY pendingDeletionChanged)
    Q_PROPERTY(qint64 focusNameRequest READ focusNameRequest NOTIFY focusNameRequestChanged)

public:
    // Neither is owned; both must outlive the model. `locale` orders names.
    CatalogModel(Context *context, Business *business, QLocale locale = QLocale(),
        QObject *parent = nullptr);

    // Whether the changes touch what catalog screens show: items, tax rates, custom units or
    // the business (its currency, tax name and exemption).
    [[nodiscard]] static bool concernsCatalog(const ObjectChanges &changes);

    [[nodiscard]] Context *context() const { return m_context; }
    [[nodiscard]] Business *business() const { return m_business; }

    [[nodiscard]] const QSet<QUuid> &selection() const { return m_selection; }
    [[nodiscard]] const QString &searchText() const { return m_searchText; }
    [[nodiscard]] const CatalogSortOrder &sortOrder() const { return m_sortOrder; }
    [[nodiscard]] bool showsInspector() const { return m_showsInspector; }
    [[nodiscard]] const QList<CatalogItem *> &pendingDeletion() const { return m_pendingDeletion; }
    // Raised by newItem(); the item editor focuses its name field on every change.
    [[nodiscard]] qint64 focusNameRequest() const { return m_focusNameRequest; }

    // The units as the store holds them now. Throws StoreError: a failing store must not
    // turn every unit into "Deleted unit".
    [[nodiscard]] UnitLibrary units() const;
    // Every catalog item in store order; empty when the store fails.
    [[nodiscard]] QList<CatalogItem *> allItems() const;
    // The item with this uuid, or null (none, or the store failed).
    [[nodiscard]] CatalogItem *item(const QUuid &uuid) const;
    // The items that match the search (name, details and unit title), in the sort order.
    // Throws StoreError when the units can't be read.
    [[nodiscard]] QList<CatalogItem *> visibleItems(const QList<CatalogItem *> &items) const;

    void setSelection(const QSet<QUuid> &selection);
    void setSearchText(const QString &searchText);
    void setSortOrder(const CatalogSortOrder &sortOrder);
    void setShowsInspector(bool showsInspector);
    // The screen empties it to cancel a confirmation.
    void setPendingDeletion(const QList<CatalogItem *> &items);

    // Clears the search, makes an item, selects only it, shows the inspector and asks for
    // its name to be focused.
    CatalogItem *newItem();
    // Copies the items that exist (named "<name> Copy"), clears the search and selects the
    // copies.
    void duplicate(const QSet<QUuid> &uuids);
    // Puts the items that exist into pendingDeletion, by display name; deletes nothing.
    void requestDelete(const QSet<QUuid> &uuids);
    // Deletes every pending item, leaving the selection first, then empties the list.
    void confirmDelete();
    // Deletes every blank item: those left blank when the app last quit.
    void removeBlankItems();

signals:
    void selectionChanged();
    void searchTextChanged();
    void sortOrderChanged();
    void showsInspectorChanged();
    void pendingDeletionChanged();
    void focusNameRequestChanged();

private:
    void discardBlankNewItem(const QSet<QUuid> &keeping);

    Context *const m_context;
    Business *const m_business;
    const QLocale m_locale;
    QSet<QUuid> m_selection;
    QString m_searchText;
    CatalogSortOrder m_sortOrder {CatalogSort {}};
    bool m_showsInspector = true;
    QList<CatalogItem *> m_pendingDeletion; // records live as long as their context
    qint64 m_focusNameRequest = 0;
    // The item made by the last newItem() while the selection still holds it.
    std::optional<QUuid> m_newItemID;
};

Q_DECLARE_METATYPE(CatalogItem *)
