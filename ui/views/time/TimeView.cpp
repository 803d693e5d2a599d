/*
 * Builds the time screen and keeps it in step with the tracker, which holds the filters, the
 * selection and the open drafts. Control runs in a circle: a click calls a tracker method, the
 * tracker or the table model signals a change, and showFilters or showEntries sets the widgets
 * again from the tracker's state. Sheets and alerts go another way: present() registers providers
 * that read the tracker, and four of its signals tell the presenter to refresh. Confirming an
 * invoice passes the draft's client and lines to the documents model, then clears the draft and
 * the selection.
 */
#include "ui/views/time/TimeView.h"

#include "ui/models/documents/DocumentsModel.h"
#include "ui/models/time/TimeEntryDraft.h"
#include "ui/models/time/TimeInvoiceDraft.h"
#include "ui/models/time/TimeTableModel.h"
#include "ui/models/time/TimeTracker.h"
#include "ui/views/main/DialogPresenter.h"
#include "ui/views/main/ScreenHeader.h"
#include "ui/views/time/TimeEntrySheet.h"
#include "ui/views/time/TimeFooter.h"
#include "ui/views/time/TimeInvoiceSheet.h"
#include "ui/views/time/TimePickers.h"
#include "ui/views/time/TimeTable.h"
#include "ui/views/time/TimerBar.h"
#include "ui/views/widgets/ContentUnavailable.h"
#include "ui/views/widgets/Icons.h"
#include "ui/views/widgets/StackPages.h"

#include "core/model/Client.h"
#include "core/store/ChangedEntities.h"
#include "core/store/Context.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

} // namespace

// The clock parameter is moved into m_clock, so the model is given m_clock, not the emptied
// parameter. That relies on m_clock being declared before m_model in the class, since members are
// initialised in declaration order. The body builds the widgets, fills them through showFilters,
// and only then connects the signals, so the first fill runs with no handler attached.
TimeView::TimeView(TimeTracker *tracker, DocumentsModel *documents, Context *context,
    DialogPresenter *presenter, Clock clock, QWidget *parent)
    : QWidget(parent)
    , m_tracker(tracker)
    , m_documents(documents)
    , m_context(context)
    , m_presenter(presenter)
    , m_clock(std::move(clock))
    , m_header(new ScreenHeader(tr("Time"), this))
    , m_model(new TimeTableModel(tracker, m_clock, QLocale(), this))
{
    setObjectName(QStringLiteral("timeView"));
    m_createInvoice = new QToolButton(m_header);
    m_createInvoice->setObjectName(QStringLiteral("createInvoice"));
    m_createInvoice->setText(tr("Create Invoice…"));
    m_createInvoice->setAccessibleName(m_createInvoice->text());
    m_createInvoice->setToolTip(tr("Turn the selected time into an invoice"));
    m_createInvoice->setIcon(Icons::symbol(Icons::Symbol::newDocument));
    m_createInvoice->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_addEntry = new QToolButton(m_header);
    m_addEntry->setObjectName(QStringLiteral("addTimeEntry"));
    m_addEntry->setText(tr("Add Time Entry"));
    m_addEntry->setAccessibleName(m_addEntry->text());
    m_addEntry->setToolTip(tr("Add time you've worked"));
    m_addEntry->setIcon(Icons::symbol(Icons::Symbol::plus));
    m_addEntry->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_header->addToolbarWidget(m_createInvoice);
    m_header->addToolbarWidget(m_addEntry);

    m_bar = new TimerBar(tracker, context, this);

    // The filter row: billed, client and period, their labels spoken only.
    auto *filters = new QWidget(this);
    filters->setObjectName(QStringLiteral("filters"));
    auto *filterRow = new QHBoxLayout(filters);
    filterRow->setContentsMargins(16, 8, 16, 8);
    filterRow->setSpacing(12);
    auto *billed = new QWidget(filters);
    billed->setAccessibleName(tr("Billed"));
    auto *segments = new QHBoxLayout(billed);
    segments->setContentsMargins(0, 0, 0, 0);
    segments->setSpacing(0);
    m_billed = new QButtonGroup(this);
    m_billed->setExclusive(true);
    // Each button's id is its filter's integer value, so the idClicked handler can cast the id
    // back to a BilledFilter and showFilters can find the button from the tracker's filter.
    for (const TimeTracker::BilledFilter filter : TimeTracker::allBilledFilters) {
        auto *button = new QToolButton(billed);
        button->setText(title(filter));
        button->setAccessibleName(title(filter));
        button->setCheckable(true);
        button->setAutoRaise(false);
        segments->addWidget(button);
        m_billed->addButton(button, int(filter));
    }
    m_client = new QComboBox(filters);
    m_client->setObjectName(QStringLiteral("clientFilter"));
    // The timer bar above has its own "Client".
    m_client->setAccessibleName(tr("Filter by client"));
    m_client->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_period = new QComboBox(filters);
    m_period->setObjectName(QStringLiteral("periodFilter"));
    m_period->setAccessibleName(tr("Period"));
    // The period travels as an int in the item data: the activated handler casts it back, and
    // showFilters looks it up with findData, so neither depends on the order of the items.
    for (const DocumentFilter::Period period : DocumentFilter::allPeriods)
        m_period->addItem(title(period), int(period));
    filterRow->addWidget(billed);
    filterRow->addWidget(m_client);
    filterRow->addWidget(m_period);
    filterRow->addStretch(1);

    m_table = new TimeTable(tracker, m_model, this);
    m_empty = new ContentUnavailable(Icons::symbol(Icons::Symbol::timer), QString(),
        tr("Start the timer above or from the system tray, or add time you've already worked. "
           "Then turn it into an invoice."),
        this);
    m_empty->setObjectName(QStringLiteral("emptyState"));
    QPushButton *add = m_empty->addButton(tr("Add Time Entry…"));
    add->setObjectName(QStringLiteral("addTimeEntryEmpty"));
    m_content = new QStackedWidget(this);
    m_content->addWidget(m_table);
    m_content->addWidget(m_empty);
    m_footer = new TimeFooter(m_model, this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_header);
    layout->addWidget(m_bar);
    layout->addWidget(divider(this));
    layout->addWidget(filters);
    layout->addWidget(divider(this));
    // Only the content stack stretches; the bars, filters and footer keep their own heights as the
    // window grows.
    layout->addWidget(m_content, 1);
    layout->addWidget(divider(this));
    layout->addWidget(m_footer);

    // Fills the client picker too.
    showFilters();

    // Shared by the header's button and the empty state's. The clock is read at the click, so the
    // new entry gets the time of asking rather than the time the screen was built.
    const auto addEntry = [this] {
        m_tracker->addEntry(m_clock());
    };
    connect(m_addEntry, &QToolButton::clicked, this, addEntry);
    connect(add, &QPushButton::clicked, this, addEntry);
    connect(m_createInvoice, &QToolButton::clicked, m_tracker, &TimeTracker::invoiceSelection);
    // idClicked comes from a click and not from setChecked, so showFilters can check a button
    // without setting the filter a second time.
    connect(m_billed, &QButtonGroup::idClicked, this,
        [this](int id) { m_tracker->setBilledFilter(TimeTracker::BilledFilter(id)); });
    // activated reports the user's choice only, unlike currentIndexChanged. Refilling the picker
    // from fillClients or moving the period picker from showFilters therefore never writes back to
    // the tracker.
    connect(m_client, &QComboBox::activated, this, [this](int index) {
        m_tracker->setClientFilter(m_client->itemData(index).value<QUuid>());
    });
    connect(m_period, &QComboBox::activated, this, [this](int index) {
        m_tracker->setPeriod(DocumentFilter::Period(m_period->itemData(index).toInt()));
    });
    // One loop serves all three because the signals have the same type; a signal with other
    // parameters would not fit in this list and needs its own connect.
    for (const auto signal : {&TimeTracker::clientFilterChanged, &TimeTracker::billedFilterChanged,
             &TimeTracker::periodChanged}) {
        connect(m_tracker, signal, this, &TimeView::showFilters);
    }
    // The count, the page shown and the Create Invoice button depend on how many rows there are
    // and on the selection, so a change within a row needs no handler here.
    connect(m_model, &QAbstractItemModel::modelReset, this, &TimeView::showEntries);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &TimeView::showEntries);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &TimeView::showEntries);
    connect(m_tracker, &TimeTracker::selectionChanged, this, &TimeView::showEntries);
    connect(m_context, &Context::objectsDidChange, this, &TimeView::follow);
    present();
    // Live only while on screen.
    m_model->setLive(isVisible());
}

TimeView::~TimeView() = default;

QString TimeView::subtitle(qsizetype count)
{
    // Nothing at all is shown for 0, rather than "0 entries"; 1 gives "1 entry", and every other
    // count takes the plural.
    if (count == 0)
        return {};
    return tr("%1 %2").arg(count).arg(
        count == 1 ? QStringLiteral("entry") : QStringLiteral("entries"));
}

QString TimeView::invoiceTitle(const TimeTracker &tracker)
{
    const TimeInvoiceDraft *draft = tracker.invoicing();
    const Client *client = draft ? draft->client() : nullptr;
    return QStringLiteral("Invoice Time for ") + (client ? client->displayName() : QString());
}

QToolButton *TimeView::billedButton(int index) const
{
    // The index is a BilledFilter's integer value, the id given in the constructor, not a position
    // in the row. An id no button has gives null.
    return qobject_cast<QToolButton *>(m_billed->button(index));
}

QWidget *TimeView::currentContent() const
{
    return m_content->currentWidget();
}

bool TimeView::deleteSelection()
{
    // isVisible() is also false when a parent is hidden, so a delete command sent while another
    // screen is in front does nothing. The second test covers the empty state standing in for the
    // table.
    if (!isVisible() || currentContent() != m_table)
        return false;
    return m_table->deleteListedSelection();
}

void TimeView::showEntries()
{
    const qsizetype count = m_model->rowCount();
    m_header->setSubtitle(subtitle(count));
    // One filter off its default is enough: with no client chosen and the billed filter at all, a
    // narrower period alone makes an empty list read "No Matching Time". With all three at their
    // defaults it reads "No Time Yet".
    const bool filtered = !m_tracker->clientFilter().isNull()
        || m_tracker->billedFilter() != TimeTracker::BilledFilter::all
        || m_tracker->period() != DocumentFilter::Period::all;
    m_empty->setTitle(filtered ? tr("No Matching Time") : tr("No Time Yet"));
    // The first entry, from the timer, the tray or elsewhere, takes the focus on the empty
    // state's button straight to the table.
    StackPages::show(*m_content, count == 0 ? static_cast<QWidget &>(*m_empty) : *m_table);
    // This follows the tracker's whole selection and not the rows listed, which is why
    // selectionChanged leads here as well as the model's signals.
    m_createInvoice->setEnabled(!m_tracker->selection().isEmpty());
}

void TimeView::showFilters()
{
    // The group is exclusive, so checking this button unchecks the one before it.
    if (QAbstractButton *button = m_billed->button(int(m_tracker->billedFilter())))
        button->setChecked(true);
    fillClients();
    // findData gives -1 when no item holds the period, and the picker then shows no choice.
    const int period = m_period->findData(int(m_tracker->period()));
    if (m_period->currentIndex() != period)
        m_period->setCurrentIndex(period);
    // Needed even when the rows stay the same, because the empty state's title depends on the
    // filters.
    showEntries();
}

void TimeView::fillClients()
{
    // The items carry the client's uuid, the value the picker's activated handler turns back into
    // the tracker's filter. Changing one side means changing the other.
    const QUuid &filter = m_tracker->clientFilter();
    TimePickers::setClients(
        *m_client, m_context, tr("Any Client"),
        [](const Client &client) { return QVariant::fromValue(client.uuid()); },
        filter.isNull() ? QVariant(QString()) : QVariant::fromValue(filter));
}

void TimeView::showEvent(QShowEvent *event)
{
    // Pairs with hideEvent, so the model is live from show to hide. Dropping either call would
    // leave it running behind another screen or still when this one returns.
    m_model->setLive(true);
    QWidget::showEvent(event);
}

void TimeView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_model->setLive(false);
}

void TimeView::follow(const ObjectChanges &changes)
{
    // A client added, renamed or removed changes the picker's items. The entries reach the screen
    // through the model, so other changes are passed over here.
    if (touchesEntities(changes, {Client::entityName}))
        fillClients();
}

void TimeView::present()
{
    // Without a presenter the screen still works on the tracker, but no sheet or alert is
    // registered.
    if (!m_presenter)
        return;
    // The lambdas below stay with the presenter, which may outlive the view. Each tests this
    // pointer before it touches the tracker, because the tracker is only promised to outlive the
    // view.
    const QPointer<TimeView> view = this;
    TimeTracker *tracker = m_tracker;
    // One of the tracker's texts in an alert with OK, shown while it is set; any dismissal
    // clears it.
    const auto textAlert = [view, tracker](const QString &key, const QString &title,
                               const QString &(TimeTracker::*text)() const,
                               void (TimeTracker::*clear)(const QString &)) {
        // Captures by copy: the key and title are references to temporaries that are gone by the
        // time the presenter calls this.
        return [=]() -> std::optional<PendingAlert> {
            if (!view || (tracker->*text)().isEmpty())
                return std::nullopt;
            PendingAlert alert;
            // The text is part of the id, so a second, different problem counts as a new alert:
            // "time-failure:A" is followed by "time-failure:B".
            alert.id = key + (tracker->*text)();
            alert.title = title;
            alert.message = (tracker->*text)();
            alert.buttons = {{tr("OK"), PendingAlert::Button::Role::normal, {}}};
            alert.dismiss = [view, tracker, clear] {
                if (view)
                    (tracker->*clear)(QString());
            };
            return alert;
        };
    };
    m_presenter->addAlert(
        textAlert(QStringLiteral("time-invoicing-problem:"), tr("Can't make an invoice"),
            &TimeTracker::invoicingProblem, &TimeTracker::setInvoicingProblem));
    // What the store refused when the time was changed.
    m_presenter->addAlert(textAlert(QStringLiteral("time-failure:"),
        tr("Couldn't change the time entries"), &TimeTracker::failure, &TimeTracker::setFailure));
    m_presenter->addSheet([view, tracker]() -> std::optional<DialogPresenter::PendingSheet> {
        TimeEntryDraft *draft = view ? tracker->editing() : nullptr;
        if (!draft)
            return std::nullopt;
        DialogPresenter::PendingSheet sheet;
        // The draft's own id keys the sheet, so replacing one draft with another gives a different
        // sheet.
        sheet.id = QStringLiteral("time-entry:") + draft->id().toString(QUuid::WithoutBraces);
        // The raw pointer is captured as a QPointer because the presenter may build the sheet
        // after the draft is deleted; null then means there is no sheet to show.
        sheet.make = [view, tracker, draft = QPointer<TimeEntryDraft>(draft)](
                         QWidget *parent) -> QDialog * {
            if (!view || !draft)
                return nullptr;
            tracker->proposeAgain(view->m_clock());
            return new TimeEntrySheet(draft, tracker, view->m_context, parent);
        };
        // The comparison keeps a late dismissal of an old sheet from closing a newer draft that
        // has taken its place.
        sheet.dismiss = [view, tracker, draft = QPointer<TimeEntryDraft>(draft)] {
            if (view && draft && tracker->editing() == draft)
                tracker->setEditing(nullptr);
        };
        return sheet;
    });
    m_presenter->addSheet([view, tracker]() -> std::optional<DialogPresenter::PendingSheet> {
        TimeInvoiceDraft *draft = view ? tracker->invoicing() : nullptr;
        if (!draft)
            return std::nullopt;
        DialogPresenter::PendingSheet sheet;
        sheet.id = QStringLiteral("time-invoice:") + draft->id().toString(QUuid::WithoutBraces);
        sheet.make = [view, tracker, draft = QPointer<TimeInvoiceDraft>(draft)](
                         QWidget *parent) -> QDialog * {
            if (!view || !draft)
                return nullptr;
            // The first callback confirms, the second gives up the draft. Both end in
            // setInvoicing(nullptr), so a dismissal that arrives after a confirm no longer finds
            // this draft and changes nothing.
            return new TimeInvoiceSheet(
                draft, invoiceTitle(*tracker), QStringLiteral("Create Invoice"),
                [view] {
                    if (view)
                        view->confirmInvoice();
                },
                [view, tracker, draft] {
                    if (view && draft && tracker->invoicing() == draft)
                        tracker->setInvoicing(nullptr);
                },
                parent);
        };
        sheet.dismiss = [view, tracker, draft = QPointer<TimeInvoiceDraft>(draft)] {
            if (view && draft && tracker->invoicing() == draft)
                tracker->setInvoicing(nullptr);
        };
        return sheet;
    });
    // The providers only read the tracker's state, so the presenter has to be told when that state
    // changes. A new provider needs its signal added here.
    for (const auto signal : {&TimeTracker::editingChanged, &TimeTracker::invoicingChanged,
             &TimeTracker::invoicingProblemChanged, &TimeTracker::failureChanged}) {
        connect(m_tracker, signal, m_presenter, &DialogPresenter::refresh);
    }
}

void TimeView::confirmInvoice()
{
    // A repeated confirm finds no draft and stops here, so one draft cannot ask for two invoices.
    TimeInvoiceDraft *draft = m_tracker->invoicing();
    if (!draft)
        return;
    // The client and lines are taken out before setInvoicing(nullptr) below, after which the draft
    // must not be used.
    Client *client = draft->client();
    const QList<TimeInvoicing::Line> lines = draft->lines();
    // Asked behind the unsaved-changes guard: the question, if any, comes once the sheet goes.
    if (client && m_documents)
        m_documents->newInvoice(*client, lines);
    m_tracker->setInvoicing(nullptr);
    // The time just invoiced should not stay selected; emptying the selection also disables Create
    // Invoice, through selectionChanged and showEntries.
    m_tracker->setSelection({});
}

#include "moc_TimeView.cpp"
