#include "ui/views/catalog/CatalogInspector.h"

#include "ui/views/catalog/CatalogItemEditor.h"
#include "ui/views/widgets/Appearance.h"
#include "ui/views/widgets/ContentUnavailable.h"
#include "ui/views/widgets/Icons.h"

#include "ui/models/catalog/CatalogModel.h"
#include "ui/models/navigation/Navigator.h"
#include "ui/models/navigation/SettingsOpener.h"

#include "core/model/CatalogItem.h"
#include "core/store/Context.h"

#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

CatalogInspector::CatalogInspector(
    CatalogModel *model, Navigator *navigator, SettingsOpener *opener, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_navigator(navigator)
    , m_opener(opener)
    , m_pages(new QStackedWidget(this))
    , m_none(new ContentUnavailable(Icons::bundled(QStringLiteral("catalog")),
          tr("No Item Selected"), tr("Select an item to see and edit it."), m_pages))
    , m_several(new ContentUnavailable(
          Icons::bundled(QStringLiteral("catalog")), QString(), QString(), m_pages))
    , m_duplicate(m_several->addButton(QString()))
    , m_delete(m_several->addButton(QString()))
    , m_editorPage(new QScrollArea(m_pages))
{
    setObjectName(QStringLiteral("catalogInspector"));
    m_none->setObjectName(QStringLiteral("noItemSelected"));
    m_several->setObjectName(QStringLiteral("itemsSelected"));
    m_duplicate->setObjectName(QStringLiteral("duplicateItems"));
    m_delete->setObjectName(QStringLiteral("deleteItems"));
    QPalette destructive = m_delete->palette();
    destructive.setColor(QPalette::ButtonText, Appearance::errorColor());
    m_delete->setPalette(destructive);
    m_editorPage->setWidgetResizable(true);
    m_editorPage->setFrameShape(QFrame::NoFrame);
    m_editorPage->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    m_pages->addWidget(m_none);
    m_pages->addWidget(m_several);
    m_pages->addWidget(m_editorPage);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pages);

    connect(m_duplicate, &QPushButton::clicked, this,
        [this] { m_model->duplicate(m_model->selection()); });
    connect(m_delete, &QPushButton::clicked, this,
        [this] { m_model->requestDelete(m_model->selection()); });
    connect(m_model, &CatalogModel::selectionChanged, this, &CatalogInspector::showSelection);
    connect(m_model->context(), &Context::objectsDidChange, this, &CatalogInspector::follow);
    showSelection();
}

CatalogItemEditor *CatalogInspector::editor() const
{
    return m_editor;
}

QWidget *CatalogInspector::currentView() const
{
    return m_pages->currentWidget() == m_editorPage ? static_cast<QWidget *>(m_editor.data())
                                                    : m_pages->currentWidget();
}

void CatalogInspector::follow(const ObjectChanges &changes)
{
    // An item selected here may have been deleted or added elsewhere (another computer).
    if (!changes.deleted.isEmpty() || !changes.inserted.isEmpty() || !changes.refreshed.isEmpty())
        showSelection();
}

void CatalogInspector::dropEditor()
{
    // Later: the change may come from one of the editor's own buttons.
    if (QWidget *old = m_editorPage->takeWidget()) {
        old->hide();
        old->deleteLater();
    }
}

void CatalogInspector::showSelection()
{
    const QSet<QUuid> &selection = m_model->selection();
    CatalogItem *item = selection.size() == 1 ? m_model->item(*selection.cbegin()) : nullptr;

    if (item) {
        if (!m_editor || m_editor->item() != item) {
            dropEditor();
            m_editor = new CatalogItemEditor(item, m_model, m_navigator, m_opener);
            m_editorPage->setWidget(m_editor);
        }
        m_pages->setCurrentWidget(m_editorPage);
        return;
    }

    dropEditor();
    if (selection.size() < 2) {
        m_pages->setCurrentWidget(m_none);
        return;
    }
    const auto count = selection.size();
    m_several->setTitle(tr("%1 Items Selected").arg(count));
    const QString duplicate = tr("Duplicate %1 Items").arg(count);
    const QString remove = tr("Delete %1 Items…").arg(count);
    if (m_duplicate->text() != duplicate) {
        m_duplicate->setText(duplicate);
        m_duplicate->setAccessibleName(duplicate);
    }
    if (m_delete->text() != remove) {
        m_delete->setText(remove);
        m_delete->setAccessibleName(remove);
    }
    m_pages->setCurrentWidget(m_several);
}

#include "moc_CatalogInspector.cpp"
