/*
 * Builds the editor's row of buttons, turns clicks into calls on the documents model or the
 * session, and shows the state of the open document on the buttons. The document's kind decides
 * once, at construction, between the actions of a recurring template and those of the other kinds.
 * Calls that may close or replace the open document go through post, which delays them until the
 * click has been handled; the others run at once. State flows back through refresh, which reads
 * session and model anew, while the two menus are filled only when they are about to open.
 */
#include "ui/views/editor/EditorToolbar.h"

#include "ui/views/documents/StatusBadge.h"
#include "ui/views/widgets/Icons.h"

#include "ui/models/documents/DocumentsModel.h"

#include "core/documents/DisplayStatus.h"
#include "core/documents/DocumentSession.h"
#include "core/documents/Payments.h"
#include "core/documents/RecurringSchedule.h"
#include "core/documents/RecurringTemplate.h"
#include "core/documents/StatusAction.h"
#include "core/model/Document.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

namespace {

// Used here only for the hints in tooltips; no shortcut is set up from these values, so changing
// one changes just the text shown.
const QKeySequence saveKeys(Qt::CTRL | Qt::Key_S);
const QKeySequence emailKeys(Qt::CTRL | Qt::SHIFT | Qt::Key_M);
const QKeySequence previewKeys(Qt::CTRL | Qt::ALT | Qt::Key_P);
// Added to the badge's width in device-independent pixels.
constexpr int statusIndicatorRoom = 10;

QToolButton *toolButton(const QString &text, Icons::Symbol symbol, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setText(text);
    button->setAccessibleName(text);
    button->setIcon(Icons::symbol(symbol));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    return button;
}

// Changes the accessible name along with the text, so a button whose label flips, such as Pause
// and Resume, is read out as it looks.
void setText(QAbstractButton &button, const QString &text)
{
    if (button.text() == text)
        return;
    button.setText(text);
    button.setAccessibleName(text);
}

void showTip(QWidget &widget, const QString &tip)
{
    if (widget.toolTip() != tip)
        widget.setToolTip(tip);
}

// Asks isHidden and not isVisible: a child of a window not yet shown is not visible, though nobody
// has hidden it, and the comparison would then be wrong.
void setShown(QWidget &widget, bool shown)
{
    if (widget.isHidden() == shown)
        widget.setHidden(!shown);
}

// A new document counts as changed even before the first edit, so it can be saved as it stands.
bool changed(const DocumentSession &session)
{
    return session.isNew() || session.hasChanges();
}

} // namespace

// The session must not be null, since its document names the back button and selects the actions;
// the model may be null, and the buttons that need it then do nothing.
EditorToolbar::EditorToolbar(
    DocumentSession *session, DocumentsModel *model, bool recordsPayments, QWidget *parent)
    : QWidget(parent)
    , m_session(session)
    , m_model(model)
    , m_recordsPayments(recordsPayments)
    , m_back(toolButton(listName(*session), Icons::Symbol::back, this))
    , m_revert(new QPushButton(tr("Revert"), this))
    , m_save(new QPushButton(tr("Save"), this))
{
    setObjectName(QStringLiteral("editorToolbar"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);

    m_back->setObjectName(QStringLiteral("back"));
    m_back->setToolTip(tr("Back to %1").arg(listName(*session)));
    connect(m_back, &QToolButton::clicked, this, [this] {
        post([](DocumentsModel &model) { model.requestClose(); });
    });
    layout->addWidget(m_back);

    if (session->document()->kind() == DocumentKind::recurring)
        addRecurringActions();
    else
        addDocumentActions();

    m_revert->setObjectName(QStringLiteral("revert"));
    m_revert->setAccessibleName(m_revert->text());
    m_revert->setToolTip(tr("Undo every change since the last save"));
    // In a dialog an auto-default button takes over the Enter key when focused; switching that off
    // leaves Enter with Save.
    m_revert->setAutoDefault(false);
    connect(m_revert, &QPushButton::clicked, this, [this] {
        if (m_session)
            m_session->discard();
    });
    layout->addWidget(m_revert);

    // The prominent button of the row.
    m_save->setObjectName(QStringLiteral("save"));
    m_save->setAccessibleName(m_save->text());
    m_save->setToolTip(quoting(tr("Save"), saveKeys));
    m_save->setDefault(true);
    connect(m_save, &QPushButton::clicked, this, [this] {
        // A failure is the window's to show.
        if (m_model)
            m_model->save();
    });
    layout->addWidget(m_save);

    // The one signal connected to refresh here. The session's own changes are not, so after an
    // edit the buttons keep their earlier state until refresh is called.
    if (m_model)
        connect(m_model, &DocumentsModel::showsPreviewChanged, this, &EditorToolbar::refresh);
    refresh();
}

QString EditorToolbar::quoting(const QString &text, const QKeySequence &shortcut)
{
    // On Windows or Linux, for example, "Save" with Ctrl+S becomes "Save (Ctrl+S)"; macOS shows
    // its own key symbols.
    return QStringLiteral("%1 (%2)").arg(text, shortcut.toString(QKeySequence::NativeText));
}

QString EditorToolbar::listName(const DocumentSession &session)
{
    // Credit notes have no list of their own in this naming and lead back to the invoices.
    switch (session.document()->kind()) {
    case DocumentKind::quote:
        return tr("Quotes");
    case DocumentKind::recurring:
        return tr("Recurring Invoices");
    case DocumentKind::invoice:
    case DocumentKind::creditNote:
        break;
    }
    return tr("Invoices");
}

void EditorToolbar::addDocumentActions()
{
    // The cast relies on the constructor having installed a QHBoxLayout already. Buttons are
    // appended in call order, which puts these between Back and Revert.
    auto *layout = static_cast<QHBoxLayout *>(this->layout());

    // The badge is drawn into the button's icon so that the button keeps its menu indicator
    // and takes the badge's size.
    m_status = new QToolButton(this);
    m_status->setObjectName(QStringLiteral("status"));
    m_status->setPopupMode(QToolButton::InstantPopup);
    m_status->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_status->setAutoRaise(true);
    m_statusMenu = new QMenu(m_status);
    m_status->setMenu(m_statusMenu);
    connect(m_statusMenu, &QMenu::aboutToShow, this, &EditorToolbar::fillStatusMenu);
    layout->addWidget(m_status);

    m_email = toolButton(tr("Email"), Icons::Symbol::envelope, this);
    m_email->setObjectName(QStringLiteral("email"));
    connect(m_email, &QToolButton::clicked, this, [this] {
        if (m_model)
            m_model->emailOpenDocument();
    });
    layout->addWidget(m_email);

    m_preview = toolButton(tr("Preview"), Icons::Symbol::preview, this);
    m_preview->setObjectName(QStringLiteral("preview"));
    connect(m_preview, &QToolButton::clicked, this, [this] {
        // Only flips the model's flag; the tooltip follows when showsPreviewChanged calls refresh.
        if (m_model)
            m_model->setShowsPreview(!m_model->showsPreview());
    });
    layout->addWidget(m_preview);

    m_more = toolButton(tr("More"), Icons::Symbol::more, this);
    m_more->setObjectName(QStringLiteral("more"));
    m_more->setToolTip(tr("Export, duplicate, convert or correct"));
    m_more->setPopupMode(QToolButton::InstantPopup);
    m_moreMenu = new QMenu(m_more);
    m_more->setMenu(m_moreMenu);
    connect(m_moreMenu, &QMenu::aboutToShow, this, &EditorToolbar::fillMoreMenu);
    layout->addWidget(m_more);
}

void EditorToolbar::addRecurringActions()
{
    auto *layout = static_cast<QHBoxLayout *>(this->layout());

    m_createInvoice = toolButton(tr("Create Invoice Now"), Icons::Symbol::newDocument, this);
    m_createInvoice->setObjectName(QStringLiteral("createInvoiceNow"));
    connect(m_createInvoice, &QToolButton::clicked, this, [this] {
        if (!m_session)
            return;
        // The id is read at the click and passed by value, so the delayed call holds no pointer to
        // the document.
        const QUuid id = m_session->document()->uuid();
        // The invoice made opens in place of the template.
        post([id](DocumentsModel &model) { model.createInvoiceNow(id, model.now()); });
    });
    layout->addWidget(m_createInvoice);

    m_pause = toolButton(tr("Pause"), Icons::Symbol::pause, this);
    m_pause->setObjectName(QStringLiteral("pause"));
    connect(m_pause, &QToolButton::clicked, this, &EditorToolbar::togglePause);
    layout->addWidget(m_pause);
}

void EditorToolbar::togglePause()
{
    if (!m_session || !m_model)
        return;
    Document *document = m_session->document();
    // The model's toggle finds its template by uuid, which takes a stored one; a new template is
    // therefore flipped in the session's document.
    if (m_session->isNew()) {
        // Nothing is stored yet: the flip is saved with the template.
        document->setIsPaused(!document->isPaused());
        // No model call is made on this path, so the Pause button's label and icon are updated by
        // hand.
        refresh();
        return;
    }
    m_model->togglePause(document->uuid());
}

// Runs the call in a later turn of the event loop, because it may close the editor and destroy
// this toolbar while the button's click is still being delivered. The timer is bound to this
// object, so the call is dropped if the toolbar goes first. It is also dropped when the model has
// moved on to another session: of two quick clicks on Back, the second does nothing once the first
// has closed the document.
void EditorToolbar::post(std::function<void(DocumentsModel &)> call)
{
    QTimer::singleShot(0, this, [model = m_model, session = m_session, call = std::move(call)] {
        if (model && session && model->session() == session)
            call(*model);
    });
}

void EditorToolbar::refresh()
{
    if (!m_session)
        return;
    const bool hasChanges = changed(*m_session);
    // Only edits still in the session's own context can be reverted: after a failed save of
    // the main context, the saved ones wait there for the next save.
    setShown(*m_revert, m_session->context()->hasChanges() && !m_session->isNew());
    if (m_save->isEnabled() != hasChanges)
        m_save->setEnabled(hasChanges);
    // Which buttons exist tells the kinds apart: the status button is built for documents and the
    // create button for recurring templates, so just one of the two refreshes runs.
    if (m_status)
        refreshStatus();
    if (m_createInvoice)
        refreshRecurring();
}

void EditorToolbar::refreshStatus()
{
    const Document &document = *m_session->document();
    const DocumentKind kind = document.kind();
    // The model's clock and calendar come first, so that the status agrees with the model's idea
    // of today; the system's serve when there is no model.
    const DisplayStatus status = m_model
        ? displayStatus(document, m_model->now(), m_model->calendar())
        : displayStatus(document, QDateTime::currentDateTimeUtc(), DayCalendar::system());
    const QString badge = StatusBadge::text(status, kind);
    // The icon-only style does not draw the text, so it serves as a record of which badge the icon
    // holds. The pixmap is painted again only when that text differs or there is no icon yet.
    if (m_status->text() != badge || m_status->icon().isNull()) {
        const QSize badgeSize = StatusBadge::size(status, kind, font());
        // Room at the trailing end, where the style draws the menu indicator.
        const QSize size = badgeSize + QSize(statusIndicatorRoom, 0);
        // The pixmap is sized in device pixels but painted in logical ones. A badge of 60 by 18
        // gets an icon size of 70 by 18 and, at a ratio of 2, a pixmap of 140 by 36; without the
        // ratio set on it, the badge would fill just a quarter of that.
        const qreal ratio = devicePixelRatioF();
        QPixmap pixmap(size * ratio);
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        // Painted into the badge's own rectangle, which leaves the added room at the right
        // transparent.
        StatusBadge::paint(painter, QRect(QPoint(), badgeSize), status, kind, palette(), font());
        painter.end();
        m_status->setIcon(QIcon(pixmap));
        m_status->setIconSize(size);
        m_status->setText(badge);
        // Read out with what it changes: the badge alone could be any label.
        m_status->setAccessibleName(tr("Status: %1").arg(badge));
    }
    showTip(*m_status,
        tr("Change the status (saves the %1)").arg(title(kind).toLower()));

    const bool hasChanges = changed(*m_session);
    showTip(*m_email,
        quoting(hasChanges ? tr("Save, then email it with the PDF attached")
                           : tr("Email it with the PDF attached"),
            emailKeys));
    // Without the e-mail sheet nothing could be written.
    const bool canEmail = m_model && m_model->canEmail();
    if (m_email->isEnabled() != canEmail)
        m_email->setEnabled(canEmail);
    const bool shows = m_model && m_model->showsPreview();
    showTip(*m_preview,
        quoting(shows ? tr("Hide the PDF preview") : tr("Show the PDF preview"), previewKeys));
}

void EditorToolbar::refreshRecurring()
{
    const Document &document = *m_session->document();
    const DayCalendar calendar = m_model ? m_model->calendar() : DayCalendar::system();
    // A schedule that has ended has no next invoice, so there is nothing to create, pause or
    // resume.
    const bool ended
        = RecurringTemplate::schedule(document).recurringState(calendar) == RecurringState::ended;
    m_createInvoice->setEnabled(!ended);
    m_pause->setEnabled(!ended);
    showTip(*m_createInvoice,
        changed(*m_session) ? tr("Save, then make the next invoice now and open it")
                            : tr("Make the next invoice now and open it"));

    // The button names what a click will do, not the present state: a paused template shows Resume
    // with the play symbol.
    const bool paused = document.isPaused();
    setText(*m_pause, paused ? tr("Resume") : tr("Pause"));
    m_pause->setIcon(Icons::symbol(paused ? Icons::Symbol::play : Icons::Symbol::pause));
    showTip(*m_pause,
        paused ? tr("Make invoices on schedule again") : tr("Stop making invoices until you resume"));
}

void EditorToolbar::fillStatusMenu()
{
    // Cleared before the session is checked, so that a vanished session leaves an empty menu and
    // not the actions of an earlier opening.
    m_statusMenu->clear();
    if (!m_session)
        return;
    const Document &document = *m_session->document();
    const QList<StatusAction> actions = statusActions(document);
    for (const StatusAction action : actions) {
        QAction *item = m_statusMenu->addAction(title(action, document.kind()));
        item->setObjectName(rawValue(action));
        // Captures the action alone; the model applies it to the document open at the time of the
        // click.
        connect(item, &QAction::triggered, this, [this, action] {
            if (m_model)
                m_model->applyToOpenDocument(action);
        });
    }
}

void EditorToolbar::fillMoreMenu()
{
    m_moreMenu->clear();
    if (!m_session)
        return;
    const Document &document = *m_session->document();
    const bool isNew = m_session->isNew();
    const QUuid id = document.uuid();

    QAction *exportPDF = m_moreMenu->addAction(tr("Export PDF…"));
    exportPDF->setObjectName(QStringLiteral("exportPDF"));
    connect(exportPDF, &QAction::triggered, this, [this] {
        if (m_model)
            m_model->exportOpenDocument();
    });

    // Documents that take no payments do not get these two entries at all; for the others an entry
    // that cannot be used now is shown disabled.
    if (document.acceptsPayments()) {
        m_moreMenu->addSeparator();
        QAction *record = m_moreMenu->addAction(tr("Record Payment…"));
        record->setObjectName(QStringLiteral("recordPayment"));
        // A payment needs a stored document, and the flag given at construction can rule out
        // recording altogether.
        record->setEnabled(!isNew && m_recordsPayments);
        connect(record, &QAction::triggered, this, [this] {
            if (m_model)
                m_model->recordPaymentForOpenDocument();
        });
        QAction *remind = m_moreMenu->addAction(tr("Send Reminder…"));
        remind->setObjectName(QStringLiteral("sendReminder"));
        // Needs both a document that may be reminded about and a model able to send e-mail.
        remind->setEnabled(Payments::canSendReminder(document) && m_model && m_model->canEmail());
        connect(remind, &QAction::triggered, this, [this] {
            if (m_model)
                m_model->remindOpenDocument();
        });
    }

    m_moreMenu->addSeparator();
    // The derived documents replace this one, so they are posted; each passes the
    // unsaved-changes guard in the model.
    auto derived = [&](const QString &text, const QString &name,
                       void (DocumentsModel::*derive)(const Document &)) {
        QAction *item = m_moreMenu->addAction(text);
        item->setObjectName(name);
        // Deriving starts from the stored document, which a new one does not have yet.
        item->setEnabled(!isNew);
        // The handler outlives this function, so it takes the id and the member pointer by value
        // and not the local references.
        connect(item, &QAction::triggered, this, [this, id, derive] {
            post([id, derive](DocumentsModel &model) {
                // Looked up by id only when the posted call runs, so that no reference is kept
                // across the delay; if the document is gone by then, nothing happens.
                if (const Document *saved = model.document(id))
                    (model.*derive)(*saved);
            });
        });
    };
    derived(tr("Duplicate"), QStringLiteral("duplicate"), &DocumentsModel::duplicate);
    // Duplicate is offered for each kind that has this menu, the next two entries for one kind
    // each; a credit note therefore gets Duplicate alone.
    if (document.kind() == DocumentKind::quote)
        derived(tr("Convert to Invoice"), QStringLiteral("convertToInvoice"),
            &DocumentsModel::convertToInvoice);
    if (document.kind() == DocumentKind::invoice)
        derived(tr("Create Credit Note"), QStringLiteral("createCreditNote"),
            &DocumentsModel::createCreditNote);
}

#include "moc_EditorToolbar.cpp"
