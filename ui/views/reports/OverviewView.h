#pragma once

#include "core/reports/OverviewFigures.h"
#include "ui/models/reports/OverviewFollowUps.h"
#include "ui/views/reports/ScreenRefresh.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <optional>

class Card;
class ContentUnavailable;
class Document;
class DocumentsModel;
class EditorHeading;
class FlowGrid;
class Navigator;
class QAbstractButton;
class QBarCategoryAxis;
class QLabel;
class QStackedWidget;
class QVBoxLayout;
class ReportCurrencyPicker;
class ReportsModel;
class ScreenHeader;
class SegmentedPicker;
class StatCard;
class TimeEntriesSource;

class QChartView;

// The Overview section: for one currency and period, four figure cards, a chart of the last
// twelve months, the period's top clients beside the most overdue invoices, and three
// follow-up cards. Every card and overdue invoice leads to its list, screen or document.
// Without any document a welcome starts the first invoice.
class OverviewView : public QWidget
{
    Q_OBJECT

public:
    enum class CardKind { invoiced, paid, open, overdue, openQuotes, unbilled, nextRecurring };
    static constexpr int maximumColumnWidth = 1100;
    static constexpr int chartHeight = 220;

    // No model is owned; all must outlive the view (`time` may be null). `clock` gives now
    // (the system's when empty).
    OverviewView(ReportsModel *reports, DocumentsModel *documents, TimeEntriesSource *time,
        Navigator *navigator, ScreenRefresh::Clock clock = {},
        DayCalendar calendar = DayCalendar::system(), QWidget *parent = nullptr);

    [[nodiscard]] ScreenHeader *header() const { return m_header; }
    [[nodiscard]] SegmentedPicker *periodPicker() const { return m_period; }
    [[nodiscard]] ReportCurrencyPicker *currencyPicker() const { return m_currency; }
    [[nodiscard]] ContentUnavailable *welcome() const { return m_welcome; }
    [[nodiscard]] ContentUnavailable *failureView() const { return m_failure; }
    [[nodiscard]] QWidget *content() const { return m_content; }
    // The welcome, the failure or the content.
    [[nodiscard]] QWidget *shown() const;
    [[nodiscard]] StatCard *card(CardKind kind) const { return m_cards[size_t(kind)]; }
    [[nodiscard]] FlowGrid *figureGrid() const { return m_figureGrid; }
    [[nodiscard]] QChartView *chartView() const { return m_chart; }
    // The chart's month names, oldest first.
    [[nodiscard]] QStringList chartCategories() const;
    [[nodiscard]] EditorHeading *topClientsHeading() const { return m_topHeading; }
    // The bars under the top clients, in order.
    [[nodiscard]] QList<QWidget *> topClientBars() const;
    // The overdue invoices' buttons, in order.
    [[nodiscard]] QList<QAbstractButton *> lateRows() const;
    [[nodiscard]] QLabel *nothingLateLabel() const { return m_nothingLate; }
    [[nodiscard]] ScreenRefresh *refresh() const { return m_refresh; }

    // A top client's bar: its share of the best client's gross, at least 4 px.
    [[nodiscard]] static int barWidth(int available, int64_t gross, int64_t top);

private:
    void rebuild(const QDateTime &now);
    void showFigures(const OverviewFigures &figures, const QDateTime &now);
    // `next`: the next recurring invoice (null: none), nothing when it couldn't be read.
    void showFollowUps(
        const OverviewFigures &figures, const QDateTime &now, std::optional<Document *> next);
    // Throws nothing: nothing when the store couldn't be read.
    [[nodiscard]] std::optional<Document *> readNextRecurring(const QString &currencyCode) const;
    // The listed time ready to invoice; none when it can't be read.
    [[nodiscard]] std::optional<OverviewFollowUps::Unbilled> readUnbilled(const QDateTime &now) const;
    void showChart(const OverviewFigures &figures);
    void showTopClients(const OverviewFigures &figures);
    void showLate(const OverviewFigures &figures);
    [[nodiscard]] QString money(int64_t minorUnits) const;
    void cardClicked(CardKind kind);
    void openLate(const ObjectID &id);

    const QPointer<ReportsModel> m_reports;
    const QPointer<DocumentsModel> m_documents;
    const QPointer<TimeEntriesSource> m_time;
    const QPointer<Navigator> m_navigator;
    ScreenRefresh *const m_refresh;
    ScreenHeader *const m_header;
    SegmentedPicker *const m_period;
    ReportCurrencyPicker *const m_currency;
    QStackedWidget *const m_stack;
    ContentUnavailable *const m_welcome;
    ContentUnavailable *const m_failure;
    QWidget *const m_content;
    std::array<StatCard *, 7> m_cards {};
    FlowGrid *m_figureGrid = nullptr;
    QChartView *m_chart = nullptr;
    QBarCategoryAxis *m_months = nullptr;
    EditorHeading *m_topHeading = nullptr;
    QLabel *m_nothingTop = nullptr;
    QVBoxLayout *m_topRows = nullptr;
    QLabel *m_nothingLate = nullptr;
    QVBoxLayout *m_lateRows = nullptr;
    QString m_currencyCode;
};
