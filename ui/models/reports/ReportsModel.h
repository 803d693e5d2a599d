#pragma once

#include "core/csv/CSVFormat.h"
#include "core/documents/DayCalendar.h"
#include "core/documents/DocumentFilter.h"
#include "core/reports/AgingReport.h"
#include "core/reports/ClientReport.h"
#include "core/reports/OverviewFigures.h"
#include "core/reports/ReportBasis.h"
#include "core/reports/ReportCSV.h"
#include "core/reports/TaxReport.h"
#include "core/store/BackgroundRead.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include <qcoro/qcorotask.h>

class Business;
class Context;
class FilePanels;
struct ChangeSet;
struct ObjectChanges;

// The one model behind the Overview and Reports screens: the user's choices (report, period,
// basis, currency, the overview's period), the reports built afresh on every read, their CSV
// tables and file names, and the export through a save panel. No report is cached: `revision`
// grows whenever documents, clients, payments, time entries or reminders change, and screens
// read again. Only the stored documents' currencies are kept, until the next such change.
// Main thread only.
class ReportsModel final : public QObject
{
    Q_OBJECT

public:
    enum class Kind : uint8_t { tax, aging, clients };

    // A report, or the store's message when it couldn't be read.
    template<class T>
    struct Read
    {
        std::optional<T> value;
        QString failure;

        [[nodiscard]] bool ok() const { return value.has_value(); }
    };

    // `panels` must outlive the model.
    ReportsModel(Context *context, Business *business, FilePanels *panels,
        DayCalendar calendar = DayCalendar::system(), QObject *parent = nullptr);
    // Waits for a prepared read still running: it reads through the app's model.
    ~ReportsModel() override;

    // Reads what the Overview's showing asks for (the figures of the period and currency
    // chosen now, on `today`'s day, the currencies and whether any document exists) through a
    // reader on a thread of its own, while the caller goes on. The next overview() of that
    // day takes it, waiting for it if need be, and so do currencies() and hasDocuments()
    // before it; nothing is taken once the context held unsaved changes or reported a change
    // of what the reports read.
    void prepareOverview(BackgroundRead::Opener open, const QDateTime &today);
    // Reads the tax report of the choices of the moment, on `today`'s day, the same way,
    // after the reads asked for before it: the first visit of Reports then only shows it.
    // The next taxReport() of those choices and that day takes it, waiting for it if need be;
    // nothing is taken once the context held unsaved changes or reported a change of what the
    // reports read.
    void prepareTaxReport(BackgroundRead::Opener open, const QDateTime &today);

    [[nodiscard]] Context *context() const { return m_context; }
    // The business of the context: the one left after a sync merged the first one away.
    [[nodiscard]] Business *business() const;

    [[nodiscard]] DocumentFilter::Period overviewPeriod() const { return m_overviewPeriod; }
    void setOverviewPeriod(DocumentFilter::Period period);
    [[nodiscard]] Kind kind() const { return m_kind; }
    void setKind(Kind kind);
    [[nodiscard]] DocumentFilter::Period period() const { return m_period; }
    void setPeriod(DocumentFilter::Period period);
    [[nodiscard]] ReportBasis basis() const { return m_basis; }
    void setBasis(ReportBasis basis);
    // The code the user chose; none: the business's currency.
    [[nodiscard]] const std::optional<QString> &currency() const { return m_currency; }
    void setCurrency(std::optional<QString> currency);
    [[nodiscard]] int64_t revision() const { return m_revision; }
    // Whether currencies() would read nothing.
    [[nodiscard]] bool knowsCurrencies() const
    {
        return m_storedCurrencies && m_storedCurrencies->first == m_changes;
    }
    // The message of the last failed export, until the screen clears it.
    [[nodiscard]] const std::optional<QString> &exportFailure() const { return m_exportFailure; }
    void setExportFailure(std::optional<QString> failure);

    // The chosen currency, else the business's.
    [[nodiscard]] QString currencyCode() const;
    // The business's currency first, then those of the documents, most used first; never
    // empty (a failed read leaves the business's alone).
    [[nodiscard]] QStringList currencies() const;
    // Whether any invoice, quote or credit note exists; a failed count answers true, so that
    // the screens show the store's message rather than a welcome.
    [[nodiscard]] bool hasDocuments() const;
    // The period's half-open range around `today`; `all` spans every representable day.
    [[nodiscard]] DocumentFilter::Range range(
        DocumentFilter::Period period, const QDateTime &today) const;

    [[nodiscard]] Read<OverviewFigures> overview(const QDateTime &today) const;
    [[nodiscard]] Read<TaxReport> taxReport(const QDateTime &today) const;
    // Whatever the period.
    [[nodiscard]] Read<AgingReport> agingReport(const QDateTime &today) const;
    [[nodiscard]] Read<ClientReport> clientReport(const QDateTime &today) const;

    // The selected report as one CSV table; the tax report's documents follow its rates after
    // an empty row and their own heading row.
    [[nodiscard]] Read<ReportCSV::Table> table(const QDateTime &today) const;
    // "VAT Report Last Quarter.csv", "Aging Report.csv", "Clients Report This Year.csv", or
    // with `invoices` "Invoices Last Quarter.csv".
    [[nodiscard]] QString fileName(bool invoices) const;
    // The selected report, or every invoice and credit note issued in the period, as a file.
    [[nodiscard]] Read<QByteArray> csv(
        bool invoices, const CSVFormat &format, const QDateTime &today) const;
    // The bytes are made now; the file is written where the user confirms, replacing what is
    // there only once it is complete. A failure sets exportFailure(); a cancel sets nothing.
    // Never throws.
    QCoro::Task<> exportCSV(bool invoices, CSVFormat format);

signals:
    void overviewPeriodChanged();
    void kindChanged();
    void periodChanged();
    void basisChanged();
    void currencyChanged();
    void revisionChanged();
    void exportFailureChanged();
    // The business's tax label ("VAT", "GST", …) that names the tax report changed.
    void taxLabelChanged();

private:
    struct Prepared;
    struct PreparedTax;
    // What prepareOverview() read and may still be used, its read finished; else nothing.
    [[nodiscard]] Prepared *prepared() const;
    // What prepareTaxReport() read for `today` and the choices of the moment, once.
    [[nodiscard]] std::optional<TaxReport> preparedTaxReport(const QDateTime &today) const;
    // Read-aheads no longer taken: the library changed.
    void dropPrepared();
    void contextChanged(const ObjectChanges &changes);
    void contextSaved(const ChangeSet &changes);
    void raiseRevisionLater();
    // OverviewFigures::currencies, read again after a change. Throws StoreError.
    [[nodiscard]] QStringList storedCurrencies() const;

    Context *m_context;
    // Looked up again once the duplicate clean-up merged it into another computer's.
    mutable Business *m_business;
    FilePanels *m_panels;
    DayCalendar m_calendar;
    QString m_taxLabel;
    DocumentFilter::Period m_overviewPeriod = DocumentFilter::Period::thisYear;
    Kind m_kind = Kind::tax;
    DocumentFilter::Period m_period = DocumentFilter::Period::lastQuarter;
    ReportBasis m_basis = ReportBasis::invoiced;
    std::optional<QString> m_currency;
    int64_t m_revision = 0;
    std::optional<QString> m_exportFailure;
    mutable std::unique_ptr<Prepared> m_prepared;
    mutable std::unique_ptr<PreparedTax> m_preparedTax;
    // Grows at once with each change `revision` grows for later.
    int64_t m_changes = 0;
    // The stored currencies and the count of changes they were read at.
    mutable std::optional<std::pair<int64_t, QStringList>> m_storedCurrencies;
};
