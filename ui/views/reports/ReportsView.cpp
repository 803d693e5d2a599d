/*
 * Builds the Reports screen and keeps it in step with the reports model. The controls don't change
 * the screen themselves: a choice goes to the model, the model's change signals reach
 * ScreenRefresh, and its callback runs rebuild(), which writes the model's state back into the
 * controls and reads the one report shown. A read that fails puts its message in the stack in
 * place of the table. Opening a document goes through the static openInEditor(), and a failed
 * export reaches the presenter as an alert.
 */
#include "ui/views/reports/ReportsView.h"

#include "core/model/Business.h"
#include "core/model/Document.h"
#include "core/store/Context.h"
#include "core/store/StoreError.h"
#include "ui/models/documents/DocumentsModel.h"
#include "ui/models/navigation/Navigator.h"
#include "ui/models/navigation/SidebarSection.h"
#include "ui/models/reports/ReportTableModel.h"
#include "ui/models/reports/ReportsModel.h"
#include "ui/views/main/DialogPresenter.h"
#include "ui/views/main/ScreenHeader.h"
#include "ui/views/reports/AgingReportView.h"
#include "ui/views/reports/ClientReportView.h"
#include "ui/views/reports/ReportCurrencyPicker.h"
#include "ui/views/reports/TaxReportView.h"
#include "ui/views/widgets/ContentUnavailable.h"
#include "ui/views/widgets/Icons.h"
#include "ui/views/widgets/SegmentedPicker.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLocale>
#include <QMenu>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using Kind = ReportsModel::Kind;
using Period = DocumentFilter::Period;

// Strips: 16 at the sides, 8 above and below, 12 between controls.
QHBoxLayout *controlStrip(QWidget *strip)
{
    auto *layout = new QHBoxLayout(strip);
    layout->setContentsMargins(16, 8, 16, 8);
    layout->setSpacing(12);
    return layout;
}

QString taxLabelOf(ReportsModel *reports)
{
    // A missing model, a missing business and a label of nothing but spaces all end in an empty
    // string here, so each of them gives the word "Tax"; a label of " VAT " comes out as "VAT".
    Business *business = reports ? reports->business() : nullptr;
    const QString label = business ? business->taxLabelText().trimmed() : QString();
    // A segment and a report without a word would be read out as nothing.
    return label.isEmpty() ? ReportsView::tr("Tax") : label;
}

} // namespace

// The initialisers run in the header's order, not in the order written here: m_stack has to stay
// declared before the four pages that take it as parent. The refresh callback captures this while
// most members are still unset, which works because ScreenRefresh's constructor just stores it.
ReportsView::ReportsView(ReportsModel *reports, DocumentsModel *documents, Navigator *navigator,
    DialogPresenter *presenter, ScreenRefresh::Clock clock, DayCalendar calendar, QWidget *parent)
    : QWidget(parent)
    , m_reports(reports)
    , m_documents(documents)
    , m_navigator(navigator)
    , m_refresh(new ScreenRefresh(this, std::move(clock), std::move(calendar),
          [this](const QDateTime &now) { rebuild(now); }))
    , m_header(new ScreenHeader(title(SidebarSection::reports)))
    , m_kind(new SegmentedPicker(tr("Report"), this))
    , m_period(new QComboBox(this))
    , m_basis(new SegmentedPicker(tr("Basis"), this))
    , m_currency(new ReportCurrencyPicker(reports, this))
    , m_export(new QToolButton)
    , m_stack(new QStackedWidget(this))
    , m_tax(new TaxReportView(m_stack))
    , m_aging(new AgingReportView(m_stack))
    , m_clients(new ClientReportView(m_stack))
    , m_failure(new ContentUnavailable(Icons::warning(*this), tr("Couldn't Read This Report"),
          QString(), m_stack))
{
    setObjectName(QStringLiteral("reportsView"));
    m_header->setObjectName(QStringLiteral("reportsHeader"));

    m_kind->setObjectName(QStringLiteral("reportPicker"));
    // Segment ids are the enum values as ints; the chosen handler casts them back and rebuild()
    // selects by the same cast.
    m_kind->addSegment(taxLabelOf(reports), int(Kind::tax));
    m_kind->addSegment(tr("Aging"), int(Kind::aging));
    m_kind->addSegment(tr("Clients"), int(Kind::clients));
    m_period->setObjectName(QStringLiteral("periodPicker"));
    m_period->setAccessibleName(tr("Period"));
    m_period->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_period->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    for (Period period : DocumentFilter::allPeriods) {
        // Leaving out Period::all means that findData() in rebuild() gives -1 for it, and the box
        // then shows no choice.
        if (period != Period::all)
            m_period->addItem(title(period), int(period));
    }
    m_basis->setObjectName(QStringLiteral("basisPicker"));
    for (ReportBasis basis : allReportBases)
        m_basis->addSegment(title(basis), int(basis));

    auto *strip = new QWidget(this);
    strip->setObjectName(QStringLiteral("reportControls"));
    QHBoxLayout *stripLayout = controlStrip(strip);
    stripLayout->addWidget(m_kind);
    stripLayout->addWidget(m_period);
    stripLayout->addWidget(m_basis);
    stripLayout->addWidget(m_currency);
    stripLayout->addStretch(1);
    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);

    m_stack->addWidget(m_tax);
    m_stack->addWidget(m_aging);
    m_stack->addWidget(m_clients);
    m_stack->addWidget(m_failure);
    m_failure->setObjectName(QStringLiteral("reportFailure"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(strip);
    layout->addWidget(divider);
    layout->addWidget(m_stack, 1);

    // The Export menu: this report, and (but for aging) every invoice of the period.
    m_export->setObjectName(QStringLiteral("exportReport"));
    m_export->setText(tr("Export"));
    m_export->setAccessibleName(tr("Export"));
    m_export->setToolTip(tr("Save this report as a CSV file"));
    m_export->setIcon(Icons::themedOrBundled(
        {QStringLiteral("document-export"), QStringLiteral("document-save-as")},
        QStringLiteral("tray-arrow-down")));
    m_export->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_export->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(m_export);
    menu->setObjectName(QStringLiteral("exportMenu"));
    // Adds the same pair of items under either heading. `invoices` is copied into the handlers, so
    // an item remembers which export it stands for, and the two actions come back through `items`
    // in the order exportActions() promises.
    const auto addItems = [this, menu](bool invoices, QList<QAction *> &items) {
        QAction *spreadsheet = menu->addAction(tr("CSV for Spreadsheets on This Computer\u2026"));
        connect(spreadsheet, &QAction::triggered, this,
            [this, invoices] { exportChosen(invoices, true); });
        QAction *comma = menu->addAction(tr("CSV, Comma-Separated\u2026"));
        connect(comma, &QAction::triggered, this, [this, invoices] { exportChosen(invoices, false); });
        items = {spreadsheet, comma};
    };
    menu->addSection(tr("This report"));
    addItems(false, m_reportItems);
    m_invoicesSection = menu->addSection(tr("Every invoice in the period"));
    addItems(true, m_invoiceItems);
    m_export->setMenu(menu);
    m_header->addToolbarWidget(m_export);

    // The handler stops at the model. Picking Aging changes the kind, kindChanged asks for a
    // refresh, and rebuild() then switches the page and hides the controls that don't apply.
    connect(m_kind, &SegmentedPicker::chosen, this, [this](int id) {
        if (m_reports)
            m_reports->setKind(Kind(id));
    });
    connect(m_basis, &SegmentedPicker::chosen, this, [this](int id) {
        if (m_reports)
            m_reports->setBasis(ReportBasis(id));
    });
    // activated comes from a user's choice and not from setCurrentIndex(), so rebuild() can move
    // the box without writing the period back to the model.
    connect(m_period, &QComboBox::activated, this, [this](int index) {
        if (m_reports && index >= 0)
            m_reports->setPeriod(Period(m_period->itemData(index).toInt()));
    });
    connect(m_tax, &TaxReportView::openRequested, this, &ReportsView::openDocument);
    if (reports) {
        // The braced list deduces one type, so the signals named here need the same signature; one
        // with other arguments needs its own connect.
        for (auto changed : {&ReportsModel::kindChanged, &ReportsModel::periodChanged,
                 &ReportsModel::basisChanged, &ReportsModel::currencyChanged,
                 &ReportsModel::revisionChanged, &ReportsModel::taxLabelChanged})
            connect(reports, changed, m_refresh, &ScreenRefresh::request);
        if (presenter) {
            // The closure outlives this call in the presenter, so it holds a QPointer: once the
            // model is gone it reads as null and exportAlert() gives no alert.
            presenter->addAlert([reports = QPointer<ReportsModel>(reports)] {
                return exportAlert(reports);
            });
            connect(reports, &ReportsModel::exportFailureChanged, presenter,
                &DialogPresenter::refresh);
        }
    }
}

QList<QAction *> ReportsView::exportActions() const
{
    return m_reportItems + m_invoiceItems;
}

QWidget *ReportsView::shownReport() const
{
    return m_stack->currentWidget();
}

std::optional<PendingAlert> ReportsView::exportAlert(ReportsModel *reports)
{
    if (!reports || !reports->exportFailure())
        return std::nullopt;
    PendingAlert alert;
    // The message is part of the id, so failures with different texts have different ids, while
    // the same text gives the same id again.
    alert.id = QStringLiteral("exportFailure:") + *reports->exportFailure();
    alert.title = tr("Couldn't export");
    alert.message = *reports->exportFailure();
    alert.buttons = {{tr("OK"), PendingAlert::Button::Role::normal, {}}};
    // Dismissing clears the message in the model, after which exportAlert() returns nothing. The
    // model may have gone while the alert was open, hence the check.
    alert.dismiss = [reports = QPointer<ReportsModel>(reports)] {
        if (reports)
            reports->setExportFailure(std::nullopt);
    };
    return alert;
}

void ReportsView::openDocument(const ObjectID &id)
{
    // Unreadable now: the next read of the report shows the store's message in its place.
    if (!openInEditor(m_reports, m_documents, m_navigator, id))
        m_refresh->request();
}

// Needs both models but not the navigator: without one the document still opens and the section
// stays as it was. The early returns all come before setSection(), so a false result also means
// that the section didn't change.
bool ReportsView::openInEditor(
    ReportsModel *reports, DocumentsModel *documents, Navigator *navigator, const ObjectID &id)
{
    if (!reports || !documents)
        return false;
    Document *document = nullptr;
    try {
        // An object of another type and a null pointer both come out of the cast as null, so the
        // check below covers them; a StoreError while reading ends in the catch.
        document = dynamic_cast<Document *>(reports->context()->existingObject(id));
    } catch (const StoreError &) {
        return false;
    }
    if (!document)
        return false;
    if (navigator) {
        navigator->setSection(
            document->kind() == DocumentKind::quote ? SidebarSection::quotes : SidebarSection::invoices);
    }
    documents->open(*document);
    return true;
}

void ReportsView::exportChosen(bool invoices, bool spreadsheet)
{
    if (!m_reports)
        return;
    // The locale's format is read when chosen: the user may have changed it since.
    m_reports->exportCSV(invoices, spreadsheet ? CSVFormat::spreadsheet(QLocale()) : CSVFormat::standard());
}

// Runs from ScreenRefresh with the moment of the rebuild. The one `now` serves the period's text
// and the report's read, so both agree on the day even when midnight passes between them.
void ReportsView::rebuild(const QDateTime &now)
{
    if (!m_reports)
        return;
    const Kind kind = m_reports->kind();
    const QString taxLabel = taxLabelOf(m_reports);
    m_kind->setSegmentText(int(Kind::tax), taxLabel);
    m_kind->setSelected(int(kind));
    // Aging is reckoned from `now` and is shown without a period, so the period box goes; the
    // basis applies to the tax report alone.
    m_period->setVisible(kind != Kind::aging);
    const int periodIndex = m_period->findData(int(m_reports->period()));
    if (m_period->currentIndex() != periodIndex)
        m_period->setCurrentIndex(periodIndex);
    m_basis->setVisible(kind == Kind::tax);
    m_basis->setSelected(int(m_reports->basis()));
    m_currency->refresh();
    m_invoicesSection->setVisible(kind != Kind::aging);
    for (QAction *item : std::as_const(m_invoiceItems))
        item->setVisible(kind != Kind::aging);

    const DayCalendar &calendar = m_refresh->calendar();
    const QLocale locale;
    const QString period = ReportTableModel::periodText(
        m_reports->range(m_reports->period(), now), calendar, locale);
    // Shared ending for the three reads: `read` brings a value or a failure text, and `fill` puts
    // the value into `view`. The page is filled before it is made current, so the previous figures
    // don't show first. On failure the page keeps its old contents behind the message.
    const auto show = [this](const auto &read, QWidget *view, auto fill) {
        if (!read.ok()) {
            m_failure->setDescription(read.failure);
            m_stack->setCurrentWidget(m_failure);
            return;
        }
        fill(*read.value);
        m_stack->setCurrentWidget(view);
    };
    // Just the report on show is read; the other pages keep what they last held until their kind
    // is chosen and a rebuild fills them.
    switch (kind) {
    case Kind::tax:
        show(m_reports->taxReport(now), m_tax, [&](const TaxReport &report) {
            m_tax->setReport(report, taxLabel, period, locale, calendar.timeZone());
        });
        break;
    case Kind::aging:
        show(m_reports->agingReport(now), m_aging, [&](const AgingReport &report) {
            m_aging->setReport(report, now, locale, calendar.timeZone());
        });
        break;
    case Kind::clients:
        show(m_reports->clientReport(now), m_clients,
            [&](const ClientReport &report) { m_clients->setReport(report, period, locale); });
        break;
    }
}

#include "moc_ReportsView.cpp"
