/*
 * Supplies the catalog's part of the inspector: makeEditor() creates the editor for one record,
 * and showCount() words the title and the bulk buttons for several. Both are overrides for the
 * base class to call.
 */
#include "ui/views/catalog/CatalogInspector.h"

#include "ui/views/catalog/CatalogItemEditor.h"
#include "ui/views/widgets/ContentUnavailable.h"
#include "ui/views/widgets/Icons.h"

#include "ui/models/catalog/CatalogModel.h"
#include "ui/models/navigation/Navigator.h"
#include "ui/models/navigation/SettingsOpener.h"

#include "core/model/CatalogItem.h"

#include <QPushButton>

CatalogInspector::CatalogInspector(
    CatalogModel *model, Navigator *navigator, SettingsOpener *opener, QWidget *parent)
    : RecordInspector(model,
          {Icons::bundled(QStringLiteral("catalog")), tr("No Item Selected"),
              tr("Select an item to see and edit it."), Icons::bundled(QStringLiteral("catalog"))},
          parent)
    , m_model(model)
    , m_navigator(navigator)
    , m_opener(opener)
    , m_duplicate(addBulkButton())
{
    setObjectName(QStringLiteral("catalogInspector"));
    noSelectionView()->setObjectName(QStringLiteral("noItemSelected"));
    severalView()->setObjectName(QStringLiteral("itemsSelected"));
    m_duplicate->setObjectName(QStringLiteral("duplicateItems"));
    addDeleteButton()->setObjectName(QStringLiteral("deleteItems"));
    // The selection is read at the click, not when the button is made.
    connect(m_duplicate, &QPushButton::clicked, this,
        [this] { m_model->duplicate(m_model->selection()); });
    // Left to this constructor because, while the base's runs, virtual calls don't reach the
    // overrides here and m_duplicate isn't set.
    showSelection();
}

CatalogItemEditor *CatalogInspector::editor() const
{
    return qobject_cast<CatalogItemEditor *>(shownEditor());
}

QWidget *CatalogInspector::makeEditor(Record *record)
{
    // The cast is unchecked, so the inspector must only be given CatalogItem records.
    return new CatalogItemEditor(
        static_cast<CatalogItem *>(record), m_model, m_navigator, m_opener);
}

void CatalogInspector::showCount(qsizetype count)
{
    severalView()->setTitle(tr("%1 Items Selected").arg(count));
    setButtonText(m_duplicate, tr("Duplicate %1 Items").arg(count));
    setButtonText(deleteButton(), tr("Delete %1 Items…").arg(count));
}

#include "moc_CatalogInspector.cpp"
