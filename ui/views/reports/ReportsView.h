#pragma once

#include "core/store/ObjectID.h"
#include "ui/models/commands/PendingAlert.h"
#include "ui/views/reports/ScreenRefresh.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class AgingReportView;
class ClientReportView;
class ContentUnavailable;
class DialogPresenter;
class DocumentsModel;
class Navigator;
class QAction;
class QComboBox;
class QStackedWidget;
class QToolButton;
class ReportCurrencyPicker;
class ReportsModel;
class ScreenHeader;
class SegmentedPicker;
class TaxReportView;

// The Reports section: a strip that picks the report, its period, the tax report's basis and
// the currency, and below it the report's table; the header's Export menu saves the report,
// or every invoice of the period, as CSV. Every choice lives in the reports model.
class ReportsView : public QWidget
{
    Q_OBJECT

public:
    // No model is owned; `reports` and `documents` must outlive the view. `presenter` (may be
    // null) shows a failed export. `clock` gives now (the system's when empty).
    ReportsView(ReportsModel *reports, DocumentsModel *documents, Navigator *navigator,
        DialogPresenter *presenter, ScreenRefresh::Clock clock = {},
        DayCalendar calendar = DayCalendar::system(), QWidget *parent = nullptr);

    [[nodiscard]] ScreenHeader *header() const { return m_header; }
    [[nodiscard]] SegmentedPicker *reportPicker() const { return m_kind; }
    [[nodiscard]] QComboBox *periodPicker() const { return m_period; }
    [[nodiscard]] SegmentedPicker *basisPicker() const { return m_basis; }
    [[nodiscard]] ReportCurrencyPicker *currencyPicker() const { return m_currency; }
    [[nodiscard]] QToolButton *exportButton() const { return m_export; }
    // The items of the Export menu: this report and every invoice, each spreadsheet then
    // comma-separated.
    [[nodiscard]] QList<QAction *> exportActions() const;
    [[nodiscard]] TaxReportView *taxView() const { return m_tax; }
    [[nodiscard]] AgingReportView *agingView() const { return m_aging; }
    [[nodiscard]] ClientReportView *clientView() const { return m_clients; }
    [[nodiscard]] ContentUnavailable *failureView() const { return m_failure; }
    // The table shown, or the failure.
    [[nodiscard]] QWidget *shownReport() const;
    [[nodiscard]] ScreenRefresh *refresh() const { return m_refresh; }

    // "Couldn't export" while the model holds a failed export's message.
    [[nodiscard]] static std::optional<PendingAlert> exportAlert(ReportsModel *reports);

    // Opens the document in the editor, in the Quotes section for a quote and in Invoices
    // otherwise; a document deleted meanwhile is ignored.
    void openDocument(const ObjectID &id);
    // The same for any screen over these models; false when nothing opened.
    static bool openInEditor(ReportsModel *reports, DocumentsModel *documents,
        Navigator *navigator, const ObjectID &id);

private:
    void rebuild(const QDateTime &now);
    void exportChosen(bool invoices, bool spreadsheet);

    const QPointer<ReportsModel> m_reports;
    const QPointer<DocumentsModel> m_documents;
    const QPointer<Navigator> m_navigator;
    ScreenRefresh *const m_refresh;
    ScreenHeader *const m_header;
    SegmentedPicker *const m_kind;
    QComboBox *const m_period;
    SegmentedPicker *const m_basis;
    ReportCurrencyPicker *const m_currency;
    QToolButton *const m_export;
    QAction *m_invoicesSection = nullptr;
    QList<QAction *> m_reportItems;
    QList<QAction *> m_invoiceItems;
    QStackedWidget *const m_stack;
    TaxReportView *const m_tax;
    AgingReportView *const m_aging;
    ClientReportView *const m_clients;
    ContentUnavailable *const m_failure;
};
