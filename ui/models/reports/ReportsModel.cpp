/*
 * Holds the choices behind the reports screens (kind, period, basis, currency) and gives the
 * figures, CSV files and change signals that go with them. Reports are read on demand from the
 * context, and a store failure comes back as a message in a Read. prepareOverview and
 * prepareTaxReport can start the same work beforehand on a background reader; the getters take
 * that result if the choices, the day and the library still match, and otherwise read for
 * themselves. Changes and saves in the context mark prepared results stale and raise the revision,
 * which tells views to ask again.
 */
#include "ui/models/reports/ReportsModel.h"

#include "ui/models/reports/FilePanels.h"

#include "core/csv/CSVWriter.h"
#include "core/model/Business.h"
#include "core/model/Client.h"
#include "core/model/Document.h"
#include "core/model/Payment.h"
#include "core/model/Reminder.h"
#include "core/model/TimeEntry.h"
#include "core/store/ChangedEntities.h"
#include "core/store/Context.h"
#include "core/store/ObjectModel.h"
#include "core/store/Store.h"
#include "core/store/StoreError.h"
#include "core/values/FileWrites.h"

#include <QCoreApplication>
#include <QFuture>
#include <QPointer>

#include <algorithm>
#include <exception>
#include <utility>

namespace {

// What reports are made of; other records never change a report.
constexpr std::initializer_list<const char *> reportEntities {Document::entityName,
    Client::entityName, Payment::entityName, TimeEntry::entityName, Reminder::entityName};

// Exported reports hold the business's figures: readable by this user only.
constexpr unsigned exportMode = 0600;

// Turns a StoreError into a Read with no value and the error's message, so that getters don't
// throw it. Other exceptions pass through.
template<class T, class Make>
ReportsModel::Read<T> reading(Make make)
{
    try {
        return {make(), {}};
    } catch (const StoreError &error) {
        return {std::nullopt, error.message()};
    }
}

// Invoices, quotes and credit notes: what the reports count.
FetchRequest reportedDocuments()
{
    FetchRequest request;
    request.entityName = QString::fromLatin1(Document::entityName);
    request.predicate = Predicate::in(QStringLiteral("kindRaw"),
        {int(rawValue(DocumentKind::invoice)), int(rawValue(DocumentKind::quote)),
            int(rawValue(DocumentKind::creditNote))});
    return request;
}

} // namespace

// An overview read under way or done, with the choices it was started for. The read shares
// ownership of the result and fills it from the background; the main thread may look into it only
// after waiting for the future.
struct ReportsModel::Prepared
{
    struct Result
    {
        // Filled in this order and empty until reached, so a getter can use what is there and read
        // the rest itself.
        std::optional<bool> hasDocuments;
        std::optional<QStringList> currencies;
        std::optional<OverviewFigures> figures;
    };

    QDate day;
    DocumentFilter::Period period;
    QString currencyCode;
    QFuture<void> read;
    std::shared_ptr<Result> result = std::make_shared<Result>();
    bool stale = false;
    // Whether texts and IDs have already been moved over to the context's side; prepared() does it
    // once for several callers.
    bool landed = false;
};

// The same for the tax report, kept apart because it depends on the basis and on the reports' own
// period, not on the overview's.
struct ReportsModel::PreparedTax
{
    QDate day;
    DocumentFilter::Period period;
    ReportBasis basis;
    QString currencyCode;
    QFuture<void> read;
    // The pointer is shared with the read; the optional inside stays empty until the report is
    // made, which is how a read without a result is noticed.
    std::shared_ptr<std::optional<TaxReport>> report = std::make_shared<std::optional<TaxReport>>();
    // Changed meanwhile, or taken.
    bool stale = false;
};

ReportsModel::ReportsModel(
    Context *context, Business *business, FilePanels *panels, DayCalendar calendar, QObject *parent)
    : QObject(parent)
    , m_context(context)
    , m_business(business)
    , m_panels(panels)
    , m_calendar(std::move(calendar))
    , m_taxLabel(business ? business->taxLabelText() : QString())
{
    connect(m_context, &Context::objectsDidChange, this, &ReportsModel::contextChanged);
    connect(m_context, &Context::didSave, this, &ReportsModel::contextSaved);
}

// Waits for reads still running, so that neither outlives the model. This can block for as long as
// the read takes.
ReportsModel::~ReportsModel()
{
    if (m_prepared)
        m_prepared->read.waitForFinished();
    if (m_preparedTax)
        m_preparedTax->read.waitForFinished();
}

// Starts the overview's read ahead of time. Does nothing with unsaved changes, in which case the
// getters read from the context as usual.
void ReportsModel::prepareOverview(BackgroundRead::Opener open, const QDateTime &today)
{
    // A reader sees the saved library alone.
    if (m_context->hasChanges())
        return;
    // The earlier read is finished before its record is replaced, so at most one overview read
    // runs at a time.
    if (m_prepared)
        m_prepared->read.waitForFinished();
    m_prepared = std::make_unique<Prepared>();
    Prepared &prepared = *m_prepared;
    prepared.day = m_calendar.day(today);
    prepared.period = m_overviewPeriod;
    prepared.currencyCode = currencyCode();
    // The work captures copies and the shared result but not the model, so it touches no member
    // from the background. The range is computed here for the same reason.
    prepared.read = BackgroundRead::run(std::move(open),
        [result = prepared.result, range = range(m_overviewPeriod, today),
            code = prepared.currencyCode, today, calendar = m_calendar](Context *reader) {
            FetchRequest some = reportedDocuments();
            some.fetchLimit = 1;
            // With the limit of 1 the count answers whether there is a document without counting
            // them all.
            result->hasDocuments = reader->count(some) > 0;
            result->currencies = OverviewFigures::currencies(reader);
            result->figures = OverviewFigures::make(reader, range, code, today, calendar);
        });
}

// Starts the tax report's read for the present period, basis and currency. Changing one of them
// later doesn't stop the read; preparedTaxReport finds the mismatch and discards the result.
void ReportsModel::prepareTaxReport(BackgroundRead::Opener open, const QDateTime &today)
{
    if (m_context->hasChanges())
        return;
    if (m_preparedTax)
        m_preparedTax->read.waitForFinished();
    m_preparedTax = std::make_unique<PreparedTax>();
    PreparedTax &prepared = *m_preparedTax;
    prepared.day = m_calendar.day(today);
    prepared.period = m_period;
    prepared.basis = m_basis;
    prepared.currencyCode = currencyCode();
    prepared.read = BackgroundRead::run(std::move(open),
        [report = prepared.report, range = range(m_period, today), basis = m_basis,
            code = prepared.currencyCode](
            Context *reader) { *report = TaxReport::make(reader, range, basis, code); });
}

// Hands out the prepared report at most once, or nothing if it is stale, missing or made for other
// choices; taxReport then reads from the context.
std::optional<TaxReport> ReportsModel::preparedTaxReport(const QDateTime &today) const
{
    if (!m_preparedTax || m_preparedTax->stale)
        return std::nullopt;
    PreparedTax &prepared = *m_preparedTax;
    // Used once: later reads are of a changed library or of other choices.
    prepared.stale = true;
    // Has to come before the report is looked at, since the read writes it from the background
    // without a lock.
    prepared.read.waitForFinished();
    // Unsaved changes may not have been reported yet, and the reader can't see them.
    if (m_context->hasChanges() || !*prepared.report || prepared.day != m_calendar.day(today)
        || prepared.period != m_period || prepared.basis != m_basis
        || prepared.currencyCode != currencyCode())
        return std::nullopt;
    TaxReport report = std::move(**prepared.report);
    prepared.report->reset();
    // Texts of their own, so that the reader's heap can go; the reader's IDs name the same
    // rows in the context's store.
    BackgroundRead::Copies copies;
    const Store *store = m_context->store();
    report.currencyCode = copies.text(report.currencyCode);
    for (TaxReport::Entry &entry : report.entries) {
        entry.id = store->sameRow(entry.id);
        entry.number = copies.text(entry.number);
        entry.client = copies.text(entry.client);
    }
    return report;
}

// Only marks the results; a running read goes on and is waited for when it is replaced or the
// model is destroyed.
void ReportsModel::dropPrepared()
{
    if (m_prepared)
        m_prepared->stale = true;
    if (m_preparedTax)
        m_preparedTax->stale = true;
}

// The prepared overview if it may still be used, otherwise null. It waits for the read, so the
// caller can look at the result at once. Day, period and currency are not checked here, because
// the currency list and hasDocuments don't depend on them; overview checks them itself.
ReportsModel::Prepared *ReportsModel::prepared() const
{
    if (!m_prepared || m_prepared->stale)
        return nullptr;
    Prepared &prepared = *m_prepared;
    prepared.read.waitForFinished();
    // Unsaved changes may not have been reported yet, and the reader can't see them.
    if (m_context->hasChanges()) {
        // Marked for good: even if the changes are undone, later calls read from the context.
        prepared.stale = true;
        return nullptr;
    }
    // Several getters come through here for one read. The exchange lets the first do the
    // conversion; a second pass would only repeat it.
    if (!std::exchange(prepared.landed, true)) {
        // Texts of their own, so that the reader's heap can go; the reader's IDs name the
        // same rows in the context's store.
        BackgroundRead::Copies copies;
        const Store *store = m_context->store();
        if (prepared.result->currencies) {
            for (QString &code : *prepared.result->currencies)
                code = copies.text(code);
        }
        if (OverviewFigures *figures = prepared.result->figures ? &*prepared.result->figures : nullptr) {
            figures->currencyCode = copies.text(figures->currencyCode);
            for (OverviewFigures::TopClient &client : figures->topClients) {
                client.name = copies.text(client.name);
                if (client.id)
                    client.id = store->sameRow(*client.id);
            }
            for (OverviewFigures::Late &late : figures->late) {
                late.number = copies.text(late.number);
                late.client = copies.text(late.client);
                late.id = store->sameRow(late.id);
            }
        }
    }
    return &prepared;
}

// Looks up the current object through Business::following and keeps it for the next call, so other
// methods ask here rather than use m_business.
Business *ReportsModel::business() const
{
    if (m_business)
        m_business = Business::following(m_business, m_context);
    return m_business;
}

// Stores the value and signals only on a real change. The other setters do the same, so setting a
// value from a handler of its own signal doesn't loop.
void ReportsModel::setOverviewPeriod(DocumentFilter::Period period)
{
    if (std::exchange(m_overviewPeriod, period) != period)
        emit overviewPeriodChanged();
}

void ReportsModel::setKind(Kind kind)
{
    if (std::exchange(m_kind, kind) != kind)
        emit kindChanged();
}

void ReportsModel::setPeriod(DocumentFilter::Period period)
{
    if (std::exchange(m_period, period) != period)
        emit periodChanged();
}

void ReportsModel::setBasis(ReportBasis basis)
{
    if (std::exchange(m_basis, basis) != basis)
        emit basisChanged();
}

void ReportsModel::setCurrency(std::optional<QString> currency)
{
    if (m_currency == currency)
        return;
    m_currency = std::move(currency);
    emit currencyChanged();
}

void ReportsModel::setExportFailure(std::optional<QString> failure)
{
    if (m_exportFailure == failure)
        return;
    m_exportFailure = std::move(failure);
    emit exportFailureChanged();
}

// The chosen currency, or the business's own while none is chosen. Without a choice it follows a
// change of the business's currency.
QString ReportsModel::currencyCode() const
{
    return m_currency.value_or(business()->currencyCode());
}

// The business's currency comes first, also when no document uses it, and is not repeated: a home
// of EUR with stored USD and EUR gives EUR, USD. If the store fails, the home currency stands
// alone.
QStringList ReportsModel::currencies() const
{
    const QString home = business()->currencyCode();
    QStringList codes {home};
    try {
        for (const QString &code : storedCurrencies()) {
            if (code != home)
                codes.append(code);
        }
    } catch (const StoreError &) {
        // The reports themselves show the store's message.
    }
    return codes;
}

QStringList ReportsModel::storedCurrencies() const
{
    // Each screen asks on every rebuild, and the read is a count over every document.
    if (!knowsCurrencies()) {
        const Prepared *const ready = prepared();
        // Stored together with m_changes, which raiseRevisionLater advances, so the list can be
        // told from one read before a change. A StoreError leaves here uncaught; currencies()
        // handles it.
        m_storedCurrencies.emplace(m_changes,
            ready && ready->result->currencies ? *ready->result->currencies
                                               : OverviewFigures::currencies(m_context));
    }
    return m_storedCurrencies->second;
}

bool ReportsModel::hasDocuments() const
{
    if (const Prepared *const ready = prepared(); ready && ready->result->hasDocuments)
        return *ready->result->hasDocuments;
    FetchRequest request = reportedDocuments();
    // Whether there is one, not how many.
    request.fetchLimit = 1;
    try {
        return m_context->count(request) > 0;
    } catch (const StoreError &) {
        // A failed read counts as having documents, so that it isn't taken for an empty library.
        return true;
    }
}

DocumentFilter::Range ReportsModel::range(
    DocumentFilter::Period period, const QDateTime &today) const
{
    // Stands in for a period without bounds, so that the reports can be given a range in every
    // case.
    static const DocumentFilter::Range always {QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC),
        QDateTime(QDate(9999, 12, 31), QTime(0, 0), Qt::UTC)};
    return DocumentFilter::range(period, today, m_calendar).value_or(always);
}

// Takes the prepared figures if they fit, otherwise reads them now. Either way the whole prepared
// result is used up, including the answers for hasDocuments and currencies, so those gain from it
// only when asked before this.
ReportsModel::Read<OverviewFigures> ReportsModel::overview(const QDateTime &today) const
{
    if (Prepared *const ready = prepared()) {
        // Used once: later reads are of a changed library or of other choices.
        ready->stale = true;
        // The read may have started before midnight or before another choice of period or
        // currency; then its figures are for something else and are dropped.
        if (ready->result->figures && ready->day == m_calendar.day(today)
            && ready->period == m_overviewPeriod && ready->currencyCode == currencyCode())
            return {std::move(ready->result->figures), {}};
    }
    return reading<OverviewFigures>([&] {
        return OverviewFigures::make(
            m_context, range(m_overviewPeriod, today), currencyCode(), today, m_calendar);
    });
}

ReportsModel::Read<TaxReport> ReportsModel::taxReport(const QDateTime &today) const
{
    if (std::optional<TaxReport> prepared = preparedTaxReport(today))
        return {std::move(*prepared), {}};
    return reading<TaxReport>([&] {
        return TaxReport::make(m_context, range(m_period, today), m_basis, currencyCode());
    });
}

// Takes no period: what is owed is measured as of today.
ReportsModel::Read<AgingReport> ReportsModel::agingReport(const QDateTime &today) const
{
    return reading<AgingReport>(
        [&] { return AgingReport::make(m_context, today, currencyCode(), m_calendar); });
}

ReportsModel::Read<ClientReport> ReportsModel::clientReport(const QDateTime &today) const
{
    return reading<ClientReport>(
        [&] { return ClientReport::make(m_context, range(m_period, today), currencyCode()); });
}

// The current kind's report as rows for a CSV file. A failed read passes its message on in place
// of a table.
ReportsModel::Read<ReportCSV::Table> ReportsModel::table(const QDateTime &today) const
{
    switch (m_kind) {
    case Kind::tax: {
        const Read<TaxReport> report = taxReport(today);
        if (!report.ok())
            return {std::nullopt, report.failure};
        const QString label = business()->taxLabelText();
        ReportCSV::Table table = ReportCSV::tax(*report.value, label);
        const ReportCSV::Table documents = ReportCSV::taxDocuments(*report.value, label);
        // Two tables share one file: an empty row, then the second table's headings as an ordinary
        // row, then its rows. With 3 tax rows and 5 documents that makes 3 + 1 + 1 + 5 = 10 rows
        // below the header.
        table.rows.append(QList<CSVValue> {});
        QList<CSVValue> heading;
        for (const QString &title : documents.header)
            heading.append(CSVValue::text(title));
        table.rows.append(heading);
        table.rows.append(documents.rows);
        return {std::move(table), {}};
    }
    case Kind::aging: {
        const Read<AgingReport> report = agingReport(today);
        if (!report.ok())
            return {std::nullopt, report.failure};
        return {ReportCSV::aging(*report.value), {}};
    }
    case Kind::clients: {
        const Read<ClientReport> report = clientReport(today);
        if (!report.ok())
            return {std::nullopt, report.failure};
        return {ReportCSV::clients(*report.value), {}};
    }
    }
    return {};
}

QString ReportsModel::fileName(bool invoices) const
{
    const QString period = title(m_period);
    if (invoices)
        return tr("Invoices %1.csv").arg(period);
    switch (m_kind) {
    case Kind::tax:
        return tr("%1 Report %2.csv").arg(business()->taxLabelText(), period);
    case Kind::aging:
        // No period in the name, since this report is as of today whatever period is chosen.
        return tr("Aging Report.csv");
    case Kind::clients:
        return tr("Clients Report %1.csv").arg(period);
    }
    return {};
}

// The bytes of the file, either the list of the period's invoices or the report of the current
// kind. Both ways end in a Read, so one check covers their failures.
ReportsModel::Read<QByteArray> ReportsModel::csv(
    bool invoices, const CSVFormat &format, const QDateTime &today) const
{
    Read<ReportCSV::Table> table;
    if (invoices) {
        const DocumentFilter::Range period = range(m_period, today);
        table = reading<ReportCSV::Table>([&] {
            return ReportCSV::invoices(m_context, period.start, period.end, today, m_calendar);
        });
    } else {
        table = this->table(today);
    }
    if (!table.ok())
        return {std::nullopt, table.failure};
    return {
        CSVWriter::data(table.value->header, table.value->rows, format, m_calendar.timeZone()), {}};
}

QCoro::Task<> ReportsModel::exportCSV(bool invoices, CSVFormat format)
{
    // Made before the panel opens: what the user changes meanwhile doesn't reach this file.
    const Read<QByteArray> bytes = csv(invoices, format, QDateTime::currentDateTimeUtc());
    if (!bytes.ok()) {
        setExportFailure(bytes.failure);
        co_return;
    }
    // The model may be destroyed while the panel is open. After the wait, members may be touched
    // only once this pointer has been checked; the bytes and the path live in the coroutine
    // itself.
    const QPointer<ReportsModel> self(this);
    std::optional<QString> path;
    try {
        path = co_await m_panels->save(fileName(invoices), tr("CSV files (*.csv)"));
    } catch (const std::exception &) {
        // A panel that fails is treated like one that was cancelled: no file and no message.
        path.reset();
    }
    if (!self || !path)
        co_return;
    try {
        FileWrites::replaceFile(*bytes.value, *path, exportMode);
    } catch (const FileWrites::Error &error) {
        setExportFailure(error.message());
    }
}

// Reacts to edits in the context before they are saved. Prepared results are dropped first, so
// that a view asking again can't be given the old figures.
void ReportsModel::contextChanged(const ObjectChanges &changes)
{
    if (touchesEntities(changes, reportEntities)) {
        dropPrepared();
        raiseRevisionLater();
    }
    // Only the label: other edits of the business in Settings leave the reports alone.
    if (m_business && touchesEntities(changes, {Business::entityName})) {
        // Compared with the label last announced, so that an edit of another field of the business
        // emits nothing.
        if (QString label = business()->taxLabelText(); label != m_taxLabel) {
            m_taxLabel = std::move(label);
            emit taxLabelChanged();
        }
    }
}

void ReportsModel::contextSaved(const ChangeSet &changes)
{
    // Reads take related names and the currency list from the file, which only now holds
    // what was saved.
    for (const QList<ObjectID> *ids : {&changes.inserted, &changes.updated, &changes.deleted}) {
        // IDs without an entity are passed over; for the others the entity's name decides whether
        // the reports are concerned.
        const bool concerned = std::any_of(ids->cbegin(), ids->cend(), [](const ObjectID &id) {
            return id.entity()
                && std::any_of(reportEntities.begin(), reportEntities.end(),
                    [&](const char *name) { return id.entity()->name == QLatin1StringView(name); });
        });
        if (concerned) {
            dropPrepared();
            raiseRevisionLater();
            // One concerned record is enough: stopping here raises the revision once for a save,
            // even if it inserted, updated and deleted records.
            return;
        }
    }
}

// m_changes goes up at once, so cached reads count as outdated from here on. The revision and its
// signal wait for the event loop, so views rebuild after the context has finished notifying. Each
// call queues its own signal, and those still queued are discarded if the model is destroyed.
void ReportsModel::raiseRevisionLater()
{
    ++m_changes;
    QMetaObject::invokeMethod(
        this,
        [this] {
            ++m_revision;
            emit revisionChanged();
        },
        Qt::QueuedConnection);
}

#include "moc_ReportsModel.cpp"
