/*
 * Keeps one of three stacked pages in view by the model's selection: nothing to show, one record's
 * editor in a scroll area, or several records. The model's selection signal and the context's
 * object changes both end in showSelection(), which picks the page and keeps or replaces the
 * editor through dropEditor() and makeEditor(). The constructor doesn't call it, since
 * makeEditor() and showCount() are pure virtual at that point, so a subclass makes the first call.
 */
#include "ui/views/widgets/RecordInspector.h"

#include "ui/views/widgets/Appearance.h"
#include "ui/views/widgets/ContentUnavailable.h"

#include "ui/models/records/RecordListModel.h"

#include "core/store/Context.h"
#include "core/store/Record.h"

#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

RecordInspector::RecordInspector(RecordListModel *model, const Pages &pages, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_pages(new QStackedWidget(this))
    , m_none(new ContentUnavailable(
          pages.noneIcon, pages.noneTitle, pages.noneDescription, m_pages))
    , m_several(new ContentUnavailable(pages.severalIcon, QString(), QString(), m_pages))
    , m_editorPage(new QScrollArea(m_pages))
{
    // Scrolls to the focused control; a focus stop of its own would be an unnamed filler.
    m_editorPage->setFocusPolicy(Qt::NoFocus);
    m_editorPage->setWidgetResizable(true);
    m_editorPage->setFrameShape(QFrame::NoFrame);
    m_editorPage->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    m_pages->addWidget(m_none);
    m_pages->addWidget(m_several);
    m_pages->addWidget(m_editorPage);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pages);

    connect(m_model, &RecordListModel::selectionChanged, this, &RecordInspector::showSelection);
    connect(m_model->context(), &Context::objectsDidChange, this, &RecordInspector::follow);
}

QWidget *RecordInspector::currentView() const
{
    return m_pages->currentWidget() == m_editorPage ? m_editor.data() : m_pages->currentWidget();
}

QPushButton *RecordInspector::addBulkButton()
{
    // Starts without text; the subclass words it in showCount(), through setButtonText().
    return m_several->addButton(QString());
}

QPushButton *RecordInspector::addDeleteButton()
{
    Q_ASSERT(!m_delete);
    m_delete = addBulkButton();
    Appearance::setDestructive(*m_delete);
    // The selection is read at the click, so the button needs no update when the selection
    // changes.
    connect(m_delete, &QPushButton::clicked, this,
        [this] { m_model->requestDelete(m_model->selection()); });
    return m_delete;
}

void RecordInspector::setButtonText(QPushButton *button, const QString &text)
{
    if (button->text() == text)
        return;
    button->setText(text);
    button->setAccessibleName(text);
}

void RecordInspector::follow(const ObjectChanges &changes)
{
    // A record selected here may have been deleted or added elsewhere (another computer).
    if (!changes.deleted.isEmpty() || !changes.inserted.isEmpty() || !changes.refreshed.isEmpty())
        showSelection();
}

void RecordInspector::dropEditor()
{
    // With this null, the next record shown gets a new editor even while m_editor still points to
    // the old one, which lives until its deferred deletion.
    m_editorRecord = nullptr;
    // Later: the change may come from one of the editor's own buttons.
    if (QWidget *old = m_editorPage->takeWidget()) {
        old->hide();
        // takeWidget() gave up the scroll area's ownership, so the widget has to be deleted here.
        old->deleteLater();
    }
}

void RecordInspector::showSelection()
{
    const QSet<QUuid> &selection = m_model->selection();
    Record *record = selection.size() == 1 ? m_model->record(*selection.cbegin()) : nullptr;
    if (record && record->isDeleted())
        record = nullptr;

    if (record) {
        // The same record keeps its editor, so a change elsewhere doesn't take the focus or the
        // cursor from the user.
        if (!m_editor || m_editorRecord != record) {
            dropEditor();
            m_editor = makeEditor(record);
            m_editorRecord = record;
            m_editorPage->setWidget(m_editor);
        }
        m_pages->setCurrentWidget(m_editorPage);
        return;
    }

    dropEditor();
    // One selected id whose record is gone also lands here: size 1 shows the empty page, size 3
    // goes on to showCount(3).
    if (selection.size() < 2) {
        m_pages->setCurrentWidget(m_none);
        return;
    }
    showCount(selection.size());
    m_pages->setCurrentWidget(m_several);
}

#include "moc_RecordInspector.cpp"
