#include "ui/views/editor/DocumentEditor.h"

#include "ui/views/editor/AdjustmentsSection.h"
#include "ui/views/editor/Binding.h"
#include "ui/views/editor/CatalogChooser.h"
#include "ui/views/editor/ClientChooser.h"
#include "ui/views/editor/CurrencyBanner.h"
#include "ui/views/editor/DocumentHeader.h"
#include "ui/views/editor/DocumentTextBlock.h"
#include "ui/views/editor/EditorToolbar.h"
#include "ui/views/editor/FocusRelay.h"
#include "ui/views/editor/LinesSection.h"
#include "ui/views/editor/TimeSheet.h"
#include "ui/views/editor/TaxExemptionSection.h"
#include "ui/views/main/ScreenHeader.h"
#include "ui/views/pdf/DocumentPreviewView.h"
#include "ui/views/widgets/FocusedEdit.h"
#include "ui/views/widgets/TabOrder.h"

#include "ui/models/documents/DocumentsModel.h"
#include "ui/pdf/DocumentPreview.h"
#include "ui/pdf/PDFExport.h"

#include "core/documents/DocumentSession.h"
#include "core/documents/RecurringTemplate.h"
#include "core/model/Business.h"
#include "core/model/Document.h"
#include "core/model/LineItem.h"
#include "core/print/TemplateSettings.h"
#include "core/store/Context.h"
#include "core/store/DelayTimer.h"
#include "core/store/UndoManager.h"
#include "core/values/PlainText.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>

DocumentEditor::DocumentEditor(DocumentSession *session, DocumentsModel *model,
    DocumentEditorSetup setup, QWidget *parent)
    : QWidget(parent)
    , m_session(session)
    , m_model(model)
    , m_setup(std::move(setup))
    , m_undoManager(m_setup.undoManager)
    , m_header(new ScreenHeader(title(*session->document()), this))
    , m_toolbar(new EditorToolbar(session, model, m_setup.recordsPayments, m_header))
    , m_split(new QSplitter(Qt::Horizontal, this))
    , m_scroll(new QScrollArea(m_split))
    , m_column(new QWidget)
    , m_rows(new QVBoxLayout(m_column))
    , m_relay(new FocusRelay(this,
          FocusRelay::Model {
              [model] { return model->focusTarget(); },
              [session] { return session->document()->linesInOrder(); },
              [model](LineItem *line) { model->setFocusedLine(line); },
          }))
{
    setObjectName(QStringLiteral("documentEditor"));
    Document *document = session->document();
    const bool recurring = document->kind() == DocumentKind::recurring;

    m_header->setObjectName(QStringLiteral("editorHeader"));
    m_header->addToolbarWidget(m_toolbar);
    m_header->addLeadingWidget(m_toolbar->backButton());

    // The column: at most columnMaximumWidth wide, centred; the spacers on both sides take
    // what it leaves.
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("editorPage"));
    auto *pageLayout = new QHBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->addStretch(1);
    pageLayout->addWidget(m_column, 1000);
    pageLayout->addStretch(1);
    m_column->setObjectName(QStringLiteral("editorColumn"));
    m_column->setMaximumWidth(columnMaximumWidth);
    m_rows->setContentsMargins(columnPadding, columnPadding, columnPadding, columnPadding);
    m_rows->setSpacing(rowSpacing);

    auto add = [this](QWidget *row) {
        m_rows->addWidget(row);
    };
    if (m_setup.slotMakers.relatedDocumentsBanner) {
        m_related = m_setup.slotMakers.relatedDocumentsBanner(session, model);
        if (m_related)
            add(m_related);
    }
    m_documentHeader = new DocumentHeader(session, m_column);
    add(m_documentHeader);
    if (recurring && m_setup.slotMakers.recurringScheduleCard) {
        m_schedule = m_setup.slotMakers.recurringScheduleCard(session, model);
        if (m_schedule)
            add(m_schedule);
    }
    m_currencyBanner = new CurrencyBanner(session, m_column);
    add(m_currencyBanner);
    m_intro = new DocumentTextBlock(tr("Intro"), TextPresetKind::intro,
        changes(document, &Document::introText, &Document::setIntroText), session, model,
        m_setup.settingsOpener, m_column);
    m_intro->setObjectName(QStringLiteral("intro"));
    add(m_intro);
    m_lines = new LinesSection(session, model, m_relay, m_column);
    if (m_setup.timeSheet)
        m_lines->setTimeSheet(m_setup.timeSheet(m_lines, model));
    add(m_lines);
    m_adjustments = new AdjustmentsSection(session, m_column);
    add(m_adjustments);
    m_closing = new DocumentTextBlock(tr("Closing text"), TextPresetKind::outro,
        changes(document, &Document::outroText, &Document::setOutroText), session, model,
        m_setup.settingsOpener, m_column);
    m_closing->setObjectName(QStringLiteral("closing"));
    add(m_closing);
    m_exemption = new TaxExemptionSection(session, model, m_column);
    add(m_exemption);
    // The payments row goes here when it is first made.
    m_rows->addStretch(1);

    m_scroll->setObjectName(QStringLiteral("editorScroll"));
    // Scrolls to the focused control; a focus stop of its own would be an unnamed filler.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidget(page);
    // The rows' columns don't shrink, so the preview pane gives way before the rows get cut.
    m_scroll->setMinimumWidth(page->minimumSizeHint().width()
        + m_scroll->verticalScrollBar()->sizeHint().width() + 2 * m_scroll->frameWidth());

    m_split->setObjectName(QStringLiteral("editorSplit"));
    m_split->setChildrenCollapsible(false);
    m_split->addWidget(m_scroll);
    m_split->setStretchFactor(0, 1);
    connect(m_split, &QSplitter::splitterMoved, this, &DocumentEditor::previewPaneMoved);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Until a window takes the header into its title row.
    layout->addWidget(m_header);
    layout->addWidget(m_split, 1);

    connect(session, &DocumentSession::changed, this, &DocumentEditor::refresh);
    connect(model, &DocumentsModel::showsPreviewChanged, this, &DocumentEditor::refreshPreview);
    connect(model, &DocumentsModel::focusRequestChanged, m_relay, &FocusRelay::requestFocus);
    // The template settings of the business change the preview too.
    connect(model->context(), &Context::objectsDidChange, this,
        &DocumentEditor::refreshPreviewIdentity);
    installPendingEditCommit();
    refresh();
    refreshPreview();
}

void DocumentEditor::installPendingEditCommit()
{
    m_model->setPendingEditCommit(this, [editor = QPointer<DocumentEditor>(this)] {
        if (editor)
            editor->commitPendingEdit();
    });
}

void DocumentEditor::commitPendingEdit()
{
    FocusedEdit::finish(this);
}

DocumentEditor::~DocumentEditor()
{
    // The session ends with the editor; what its context could undo goes with it.
    if (m_session && m_session->context()->undoManager() == m_undoManager)
        m_session->context()->setUndoManager(nullptr);
    if (m_undoManager)
        m_undoManager->removeAllActions();
    // The header may sit in the window's title row by now.
    delete m_header;
}

QString DocumentEditor::title(const Document &document)
{
    if (document.kind() == DocumentKind::recurring)
        return RecurringTemplate::name(document);
    // A draft not yet numbered is its kind alone; a number is isolated, so that one of
    // right-to-left letters or with a direction mark keeps its place after the kind.
    if (document.number().isEmpty())
        return ::title(document.kind());
    return ::title(document.kind()) + u' ' + PlainText::isolated(document.number());
}

QString DocumentEditor::subtitle(const DocumentSession &session)
{
    if (session.isNew())
        return tr("Not saved yet");
    return session.hasChanges() ? tr("Edited") : tr("Saved");
}

DocumentSession *DocumentEditor::session() const
{
    return m_session;
}

ScreenHeader *DocumentEditor::header() const
{
    return m_header;
}

DocumentPreview *DocumentEditor::preview() const
{
    return m_preview;
}

bool DocumentEditor::showsPayments() const
{
    return m_payments && !m_payments->isHidden();
}

void DocumentEditor::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_session)
        m_session->attachUndoManager(m_undoManager);
    // The editor on screen is the one whose fields are typed into.
    installPendingEditCommit();
}

void DocumentEditor::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Nothing else: the session keeps its changes while another screen shows.
    if (m_session)
        m_session->context()->setUndoManager(nullptr);
}

void DocumentEditor::refresh()
{
    if (!m_session)
        return;
    m_header->setTitle(title(*m_session->document()));
    m_header->setSubtitle(subtitle(*m_session));
    m_toolbar->refresh();
    m_currencyBanner->refresh();
    refreshPayments();
    refreshPreviewIdentity();
}

void DocumentEditor::refreshPayments()
{
    const bool shown = m_session->document()->acceptsPayments() && !m_session->isNew();
    if (!m_payments) {
        if (!shown || !m_setup.slotMakers.paymentsSection)
            return;
        m_payments = m_setup.slotMakers.paymentsSection(m_session, m_model);
        if (!m_payments)
            return;
        // Last, before the stretch that keeps the rows at the top.
        m_rows->insertWidget(m_rows->count() - 1, m_payments);
        TabOrder::follow(*m_column);
    }
    if (m_payments->isHidden() == shown)
        m_payments->setHidden(!shown);
}

void DocumentEditor::refreshPreview()
{
    const bool shown
        = m_model->showsPreview() && m_session->document()->kind() != DocumentKind::recurring;
    if (shown == bool(m_previewPane))
        return;
    if (!shown) {
        // Later: the pane may be closing from its own splitter handle's drag.
        m_previewPane->hide();
        m_previewPane->deleteLater();
        m_preview->deleteLater();
        m_previewPane = nullptr;
        m_preview = nullptr;
        return;
    }
    m_preview = new DocumentPreview([this] { return renderPreview(); }, nullptr, {}, this);
    m_previewPane = new DocumentPreviewView(m_preview, m_split);
    m_previewPane->setObjectName(QStringLiteral("previewPane"));
    m_previewPane->setMinimumWidth(previewMinimumWidth);
    m_previewPane->setMaximumWidth(previewMaximumWidth);
    m_split->addWidget(m_previewPane);
    m_split->setStretchFactor(1, 0);
    // The pane may be dragged shut, which closes it like the toolbar does.
    m_split->setCollapsible(1, true);
    const int total = std::max(m_split->width(), previewDefaultWidth * 2);
    m_split->setSizes({total - previewDefaultWidth, previewDefaultWidth});
    refreshPreviewIdentity();
}

void DocumentEditor::refreshPreviewIdentity()
{
    if (!m_preview || !m_session)
        return;
    m_preview->setIdentity(DocumentPreview::identity(
        static_cast<uint64_t>(m_session->revision()), TemplateSettings::read(*m_model->business())));
}

void DocumentEditor::previewPaneMoved()
{
    if (m_previewPane && m_split->sizes().value(1) == 0)
        m_model->setShowsPreview(false);
}

QCoro::Task<QByteArray> DocumentEditor::renderPreview()
{
    DocumentSession *session = m_session;
    // The app's own business, where settings are saved: refreshing the session's copy instead
    // counted as a change of the document, whose new revision asked for the next render, so
    // the preview rendered on and on and every other PDF waited behind it.
    const Business &business = *m_model->business();
    if (m_setup.render)
        return m_setup.render(*session->document(), business);
    return PDFExport::render(*session->document(), business);
}

#include "moc_DocumentEditor.cpp"
