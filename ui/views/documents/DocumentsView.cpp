#include "ui/views/documents/DocumentsView.h"

#include "ui/views/main/ScreenHeader.h"
#include "ui/views/main/SectionPlaceholder.h"
#include "ui/views/widgets/QuietFocus.h"
#include "ui/views/widgets/TabOrder.h"

#include "ui/models/commands/CommandTargets.h"
#include "ui/models/documents/DocumentsModel.h"

#include "core/documents/DocumentSession.h"
#include "core/model/Document.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

DocumentsView::DocumentsView(
    DocumentsModel *model, DocumentKind kind, EditorMaker makeEditor, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_kind(kind)
    , m_makeEditor(std::move(makeEditor))
    , m_pages(new QStackedWidget(this))
    , m_headers(new QStackedWidget(this))
    , m_listHeader(new ScreenHeader(title(CommandTargets::section(kind)), m_headers))
{
    setObjectName(QStringLiteral("documentsView"));
    m_pages->setObjectName(QStringLiteral("documentPages"));
    m_headers->setObjectName(QStringLiteral("documentHeaders"));
    m_listHeader->setObjectName(QStringLiteral("listHeader"));
    m_headers->addWidget(m_listHeader);
    m_list = new SectionPlaceholder(CommandTargets::section(kind), m_pages);
    m_pages->addWidget(m_list);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Until a window takes the header into its title row.
    layout->addWidget(m_headers);
    layout->addWidget(m_pages, 1);

    connect(model, &DocumentsModel::sessionChanged, this, &DocumentsView::showSession);
    showSession();
}

DocumentsView::~DocumentsView()
{
    (void)dropEditor();
}

bool DocumentsView::owns(DocumentKind kind, DocumentKind documentKind)
{
    return CommandTargets::section(kind) == CommandTargets::section(documentKind);
}

QWidget *DocumentsView::header() const
{
    return m_headers;
}

QWidget *DocumentsView::currentPage() const
{
    return m_pages->currentWidget();
}

void DocumentsView::setList(QWidget *list)
{
    QWidget *old = m_list;
    const bool wasCurrent = m_pages->currentWidget() == old;
    m_pages->insertWidget(0, list);
    m_pages->removeWidget(old);
    delete old;
    m_list = list;
    if (wasCurrent)
        m_pages->setCurrentWidget(list);
}

void DocumentsView::setListMaker(std::function<QWidget *()> make)
{
    m_makeList = std::move(make);
    if (m_makeList && isVisible())
        setList(std::exchange(m_makeList, nullptr)());
}

void DocumentsView::prepareList()
{
    if (m_makeList)
        setList(std::exchange(m_makeList, nullptr)());
}

void DocumentsView::showEvent(QShowEvent *event)
{
    if (m_makeList)
        setList(std::exchange(m_makeList, nullptr)());
    QWidget::showEvent(event);
}

bool DocumentsView::deleteSelection()
{
    auto *list = dynamic_cast<SelectionDeleting *>(m_list);
    return list && currentPage() == m_list && list->deleteSelection();
}

void DocumentsView::showSession()
{
    DocumentSession *session = m_model ? m_model->session() : nullptr;
    const bool owned = session && owns(m_kind, session->document()->kind());
    if (owned && session == m_editorSession && m_editor)
        return;
    // At once, not later: the editor's sections point into the session, which the model
    // destroys right after telling.
    bool focusWent = dropEditor();
    if (owned && m_makeEditor) {
        // The list hides behind the editor: Qt would hand the focus in it along the chain first.
        if (holdsFocus(m_list) || holdsFocus(m_listHeader)) {
            if (QWidget *focus = window()->focusWidget())
                QuietFocus::clear(*focus);
            focusWent = true;
        }
        const Editor made = m_makeEditor(session);
        m_editor = made.screen;
        m_editorHeader = made.header;
        m_editorSession = session;
        if (m_editorHeader && m_headers) {
            m_headers->addWidget(m_editorHeader);
            m_headers->setCurrentWidget(m_editorHeader);
        }
        if (m_editor) {
            m_pages->addWidget(m_editor);
            m_pages->setCurrentWidget(m_editor);
            // Or nothing has it (Quick Open let go of it for the document it opened). The
            // editor may have put it on its line to edit as it showed: it stays there.
            const QWidget *now = window()->focusWidget();
            if ((focusWent || !now || !now->isVisible()) && m_editor->isVisible()
                && !(now && now->isVisible() && m_editor->isAncestorOf(now))) {
                if (QWidget *stop = TabOrder::firstShownStop(*m_editor))
                    stop->setFocus(Qt::OtherFocusReason);
            }
            return;
        }
    }
    if (m_headers)
        m_headers->setCurrentWidget(m_listHeader);
    m_pages->setCurrentWidget(m_list);
    // After the turn: a section change closes the editor before the window shows the other
    // section, which takes the focus then; the list, shown only for that moment, would have a
    // reader hear it.
    if (focusWent) {
        QTimer::singleShot(0, this, [this] {
            const QWidget *now = window()->focusWidget();
            if (!now || !now->isVisible())
                focusList();
        });
    }
}

bool DocumentsView::holdsFocus(const QWidget *widget)
{
    if (!widget)
        return false;
    for (QWidget *focus : {QApplication::focusWidget(), widget->window()->focusWidget()}) {
        if (focus && (focus == widget || widget->isAncestorOf(focus)))
            return true;
    }
    return false;
}

void DocumentsView::focusList()
{
    if (!m_list || !m_list->isVisible())
        return;
    // The list's rows, where the document just closed is the selected one.
    for (QAbstractItemView *rows : m_list->findChildren<QAbstractItemView *>()) {
        if (rows->isVisible() && rows->isEnabled() && (rows->focusPolicy() & Qt::TabFocus)) {
            rows->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    if (QWidget *stop = TabOrder::firstShownStop(*m_list))
        stop->setFocus(Qt::OtherFocusReason);
}

bool DocumentsView::dropEditor()
{
    m_editorSession = nullptr;
    // Deleted with the focus in it, the editor would leave the window with none (its back
    // button pressed), or Qt would hand it on along the chain, to controls hidden behind the
    // editor too. Let go of it before anything goes; the caller puts it where the screen goes.
    bool focusWent = false;
    for (QWidget *leaving : {m_editor, m_editorHeader}) {
        if (!focusWent && holdsFocus(leaving)) {
            if (QWidget *focus = leaving->window()->focusWidget())
                QuietFocus::clear(*focus);
            focusWent = true;
        }
    }
    // The editor may own its header and delete it itself.
    const QPointer<QWidget> header = m_editorHeader;
    m_editorHeader = nullptr;
    if (m_editor) {
        QWidget *editor = m_editor;
        m_editor = nullptr;
        m_pages->removeWidget(editor);
        delete editor;
    }
    if (header) {
        if (m_headers)
            m_headers->removeWidget(header);
        delete header;
    }
    if (m_headers)
        m_headers->setCurrentWidget(m_listHeader);
    m_pages->setCurrentWidget(m_list);
    return focusWent;
}

#include "moc_DocumentsView.cpp"
