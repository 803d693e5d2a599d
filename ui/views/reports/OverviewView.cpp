/*
 * Builds the overview screen: cards with figures, a chart by month, top clients, overdue invoices
 * and follow-ups, or a welcome or failure page in their place. The constructor makes the widgets
 * once; after that m_refresh runs rebuild(), which the change signals of the reports model and the
 * time source ask for. rebuild() reads one OverviewFigures and hands it to the show functions,
 * which write amounts in m_currencyCode, so that has to be set before them. Clicks go the other
 * way: a card sets a filter and switches the navigator's section, and a late row opens its
 * invoice.
 */
#include "ui/views/reports/OverviewView.h"

#include "core/documents/RecurringTemplate.h"
#include "core/documents/TimeMath.h"
#include "core/model/Business.h"
#include "core/model/Document.h"
#include "core/store/StoreError.h"
#include "core/values/CompactNumber.h"
#include "core/values/DateText.h"
#include "core/values/Money.h"
#include "core/values/PlainText.h"
#include "ui/models/documents/DocumentsModel.h"
#include "ui/models/navigation/Navigator.h"
#include "ui/models/navigation/SidebarSection.h"
#include "ui/models/reports/OverviewFollowUps.h"
#include "ui/models/reports/ReportTableModel.h"
#include "ui/models/reports/ReportsModel.h"
#include "ui/models/time/TimeEntriesSource.h"
#include "ui/views/main/ScreenHeader.h"
#include "ui/views/reports/ReportCurrencyPicker.h"
#include "ui/views/reports/ReportsView.h"
#include "ui/views/reports/StatCard.h"
#include "ui/views/widgets/Appearance.h"
#include "ui/views/widgets/Card.h"
#include "ui/views/widgets/ContentUnavailable.h"
#include "ui/views/widgets/EditorHeading.h"
#include "ui/views/widgets/FlowGrid.h"
#include "ui/views/widgets/Icons.h"
#include "ui/views/widgets/SegmentedPicker.h"

#include <QAbstractButton>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

using Period = DocumentFilter::Period;
using Tint = Appearance::Tint;

// The picker's segments are added in this order.
constexpr std::array<Period, 4> overviewPeriods {
    Period::thisMonth, Period::thisQuarter, Period::thisYear, Period::lastYear};
const QString middleDot = QStringLiteral(" \u00b7 ");

// Just 1 takes the singular, so 0 reads "invoices". The callers put the number in front
// themselves.
QString invoiceWord(int64_t count)
{
    return count == 1 ? OverviewView::tr("invoice") : OverviewView::tr("invoices");
}

// A top client's share: a capsule in blue at 70 %.
class ShareBar final : public QWidget
{
public:
    // Both amounts are in minor units; `top` is the gross that fills the whole width.
    ShareBar(int64_t gross, int64_t top, QWidget *parent)
        : QWidget(parent)
        , m_gross(gross)
        , m_top(top)
    {
        setFixedHeight(4);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    // Worked out from the present width at each call, so the bar follows a resize without being
    // told.
    [[nodiscard]] int barWidth() const { return OverviewView::barWidth(width(), m_gross, m_top); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor color = Appearance::tint(Tint::blue, palette());
        color.setAlphaF(0.7f);
        QPainterPath path;
        // The radius of 2 is half the fixed height of 4, which makes the ends round. barWidth()
        // gives at least 4, so the smallest share still shows as a dot.
        path.addRoundedRect(QRectF(0, 0, barWidth(), height()), 2, 2);
        painter.fillPath(path, color);
    }

private:
    const int64_t m_gross;
    const int64_t m_top;
};

// An overdue invoice: number and client on the left, what it owes and how late on the right.
class LateRow final : public QAbstractButton
{
public:
    LateRow(const OverviewFigures::Late &late, const QString &amount, QWidget *parent)
        : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        // The button has no text of its own, only labels inside it, so screen readers need this
        // name.
        setAccessibleName(OverviewView::tr("Open %1").arg(PlainText::isolated(late.number)));
        const auto label = [this](const QString &text, const QFont &font) {
            auto *shown = new QLabel(text, this);
            // A name that holds tags shows as it was typed; by default QLabel guesses whether a
            // text is rich text.
            shown->setTextFormat(Qt::PlainText);
            shown->setFont(font);
            // The mouse passes the labels by and reaches the button, so the whole row is one
            // target.
            shown->setAttribute(Qt::WA_TransparentForMouseEvents);
            return shown;
        };
        QLabel *number = label(late.number, font());
        QLabel *client = label(late.client, Appearance::captionFont(font()));
        Appearance::setTextColor(*client, Appearance::secondaryTextColor(*this));
        QLabel *due = label(amount, font());
        due->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        const QString days = late.daysOverdue == 1
            ? OverviewView::tr("1 day late")
            : OverviewView::tr("%1 days late").arg(late.daysOverdue);
        m_days = label(days, Appearance::captionFont(font()));
        m_days->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        Appearance::setTextColor(*m_days, Appearance::tint(Tint::red, palette()));
        auto *left = new QVBoxLayout;
        left->setSpacing(1);
        left->addWidget(number);
        left->addWidget(client);
        auto *right = new QVBoxLayout;
        right->setSpacing(1);
        right->addWidget(due);
        right->addWidget(m_days);
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 2, 0, 2);
        layout->addLayout(left, 1);
        layout->addLayout(right);
    }

    [[nodiscard]] QLabel *daysLabel() const { return m_days; }
    [[nodiscard]] QSize sizeHint() const override { return layout()->sizeHint(); }

protected:
    // QAbstractButton leaves painting to its subclasses. The labels draw themselves, so only the
    // focus frame is left to do here.
    void paintEvent(QPaintEvent *) override
    {
        if (hasFocus()) {
            QPainter painter(this);
            painter.setPen(QPen(palette().color(QPalette::Highlight), 1));
            // An outline one pixel wide reaches one pixel past the rectangle's width and height;
            // taking one off keeps its right and bottom lines inside the widget.
            painter.drawRect(rect().adjusted(0, 0, -1, -1));
        }
    }

private:
    QLabel *m_days = nullptr;
};

void clearRows(QVBoxLayout *layout)
{
    // takeAt(0) moves the remaining items up, so the loop ends when the layout is empty and it
    // answers null. Deleting a layout item does not delete its widget, so both are deleted. An
    // item without a widget gives null, which delete ignores.
    while (QLayoutItem *item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

// Gives two things back: the holder, which the caller puts into the column, and through `grid` the
// FlowGrid made on it, which takes the cards.
QWidget *gridHolder(FlowGrid **grid, QWidget *parent)
{
    auto *holder = new QWidget(parent);
    *grid = new FlowGrid(holder);
    return holder;
}

} // namespace

// Makes the fixed widgets and ties the signals. Later refreshes only change what these show,
// except for the client rows, the late rows and the chart's series and axes, which are thrown away
// and made anew.
OverviewView::OverviewView(ReportsModel *reports, DocumentsModel *documents,
    TimeEntriesSource *time, Navigator *navigator, ScreenRefresh::Clock clock, DayCalendar calendar,
    QWidget *parent)
    : QWidget(parent)
    , m_reports(reports)
    , m_documents(documents)
    , m_time(time)
    , m_navigator(navigator)
    , m_refresh(new ScreenRefresh(this, std::move(clock), std::move(calendar),
          [this](const QDateTime &now) { rebuild(now); }))
    , m_header(new ScreenHeader(title(SidebarSection::overview)))
    , m_period(new SegmentedPicker(tr("Period")))
    , m_currency(new ReportCurrencyPicker(reports))
    , m_stack(new QStackedWidget(this))
    , m_welcome(new ContentUnavailable(Icons::bundled(QStringLiteral("overview")),
          tr("Your Overview Starts Here"),
          tr("Once you send invoices, this shows what you've invoiced and been paid, what's open "
             "or overdue, and your best clients."),
          m_stack, ContentUnavailable::Scale::window))
    , m_failure(new ContentUnavailable(
          Icons::warning(*this), tr("Couldn't Read Your Figures"), QString(), m_stack))
    , m_content(new QWidget)
{
    setObjectName(QStringLiteral("overviewView"));
    m_header->setObjectName(QStringLiteral("overviewHeader"));
    m_period->setObjectName(QStringLiteral("overviewPeriodPicker"));
    // The enum value is the segment's id: the handler of `chosen` casts it back to a Period, and
    // rebuild() selects the segment by the same number.
    for (Period period : overviewPeriods)
        m_period->addSegment(title(period), int(period));
    m_header->addToolbarWidget(m_period);
    m_header->addToolbarWidget(m_currency);

    QPushButton *newInvoice
        = m_welcome->addButton(tr("New Invoice"), ContentUnavailable::ButtonStyle::prominent);
    newInvoice->setObjectName(QStringLiteral("overviewNewInvoice"));
    // Goes to the invoices first and then asks for the new one. Either step is left out when its
    // model isn't there.
    connect(newInvoice, &QPushButton::clicked, this, [this] {
        if (m_navigator)
            m_navigator->setSection(SidebarSection::invoices);
        if (m_documents)
            m_documents->newDocument(DocumentKind::invoice);
    });

    // The content column: at most 1,100 wide, centred, 24 around, 20 between parts.
    auto *column = new QWidget(m_content);
    column->setMaximumWidth(maximumColumnWidth);
    auto *columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(24, 24, 24, 24);
    columnLayout->setSpacing(20);
    auto *centred = new QHBoxLayout(m_content);
    centred->setContentsMargins(0, 0, 0, 0);
    // The column has all the stretch, so it takes the width there is up to its maximum. What is
    // left then goes to the two spacers in equal parts: at 1,300 wide, the column gets 1,100 and
    // each side 100.
    centred->addStretch(0);
    centred->addWidget(column, 1);
    centred->addStretch(0);

    // Makes the card of one kind, keeps it in m_cards at the place of the enum value and sends its
    // clicks to cardClicked(). Each kind the show functions fill needs one call; the seven made
    // below are the seven that cardClicked() handles. The object name ends in the same number, so
    // reordering CardKind renames the cards.
    const auto makeCard = [this](CardKind kind, const QString &title, const QIcon &symbol) {
        auto *card = new StatCard(title, symbol);
        card->setObjectName(QStringLiteral("overviewCard%1").arg(int(kind)));
        connect(card, &StatCard::clicked, this, [this, kind] { cardClicked(kind); });
        m_cards[size_t(kind)] = card;
        return card;
    };
    QWidget *figures = gridHolder(&m_figureGrid, column);
    m_figureGrid->addWidget(makeCard(CardKind::invoiced, tr("Invoiced"), Icons::bundled("invoices")));
    m_figureGrid->addWidget(makeCard(CardKind::paid, tr("Paid"), Icons::bundled("checkmark")));
    m_figureGrid->addWidget(makeCard(CardKind::open, tr("Open"), Icons::bundled("time")));
    m_figureGrid->addWidget(makeCard(CardKind::overdue, tr("Overdue"), Icons::bundled("info-circle")));
    columnLayout->addWidget(figures);

    auto *chartCard = new Card(column);
    chartCard->contentLayout()->setSpacing(12);
    chartCard->contentLayout()->addWidget(new EditorHeading(tr("Last 12 months"), chartCard));
    auto *chart = new QChart;
    chart->setBackgroundVisible(false);
    chart->setMargins(QMargins(0, 0, 0, 0));
    chart->legend()->setAlignment(Qt::AlignBottom);
    // The view takes ownership of the chart; showChart() gets it back through chart().
    m_chart = new QChartView(chart, chartCard);
    m_chart->setObjectName(QStringLiteral("overviewChart"));
    m_chart->setFixedHeight(chartHeight);
    m_chart->setRenderHint(QPainter::Antialiasing);
    m_chart->setAccessibleName(tr("Invoiced and paid in each of the last 12 months"));
    // There is nothing to click or type in the chart, so the mouse goes to what lies behind it and
    // the Tab key skips it.
    m_chart->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_chart->setFocusPolicy(Qt::NoFocus);
    m_chart->setStyleSheet(QStringLiteral("background: transparent"));
    chartCard->contentLayout()->addWidget(m_chart);
    columnLayout->addWidget(chartCard);

    auto *lists = new QHBoxLayout;
    lists->setSpacing(20);
    auto *topCard = new Card(column);
    topCard->contentLayout()->setSpacing(10);
    // Empty for now, as the heading names the period; showTopClients() fills it in.
    m_topHeading = new EditorHeading(QString(), topCard);
    topCard->contentLayout()->addWidget(m_topHeading);
    m_nothingTop = new QLabel(tr("Nothing invoiced in this period yet."), topCard);
    Appearance::setTextColor(*m_nothingTop, Appearance::secondaryTextColor(*m_nothingTop));
    topCard->contentLayout()->addWidget(m_nothingTop);
    // The rows have a layout to themselves, so that clearRows() can empty it without taking the
    // heading and the notice along.
    m_topRows = new QVBoxLayout;
    m_topRows->setSpacing(10);
    topCard->contentLayout()->addLayout(m_topRows);
    topCard->contentLayout()->addStretch(1);
    auto *lateCard = new Card(column);
    lateCard->contentLayout()->setSpacing(10);
    lateCard->contentLayout()->addWidget(new EditorHeading(tr("Overdue"), lateCard));
    m_nothingLate = new QLabel(tr("Nothing overdue. Everyone's paid on time."), lateCard);
    m_nothingLate->setWordWrap(true);
    Appearance::setTextColor(*m_nothingLate, Appearance::secondaryTextColor(*m_nothingLate));
    lateCard->contentLayout()->addWidget(m_nothingLate);
    m_lateRows = new QVBoxLayout;
    m_lateRows->setSpacing(6);
    lateCard->contentLayout()->addLayout(m_lateRows);
    lateCard->contentLayout()->addStretch(1);
    // Aligned to the top, each card is as tall as its own content; otherwise the shorter one would
    // be stretched to the height of its neighbour.
    lists->addWidget(topCard, 1, Qt::AlignTop);
    lists->addWidget(lateCard, 1, Qt::AlignTop);
    columnLayout->addLayout(lists);

    FlowGrid *followUps = nullptr;
    QWidget *followUpHolder = gridHolder(&followUps, column);
    followUps->addWidget(makeCard(CardKind::openQuotes, tr("Open quotes"), Icons::bundled("doc-richtext")));
    followUps->addWidget(makeCard(CardKind::unbilled, tr("Unbilled time"), Icons::bundled("timer")));
    followUps->addWidget(
        makeCard(CardKind::nextRecurring, tr("Next recurring invoice"), Icons::bundled("recurring")));
    columnLayout->addWidget(followUpHolder);
    columnLayout->addStretch(1);

    auto *scroll = new QScrollArea(m_stack);
    scroll->setObjectName(QStringLiteral("overviewScroll"));
    // Scrolls to the focused control; a focus stop of its own would be an unnamed filler.
    scroll->setFocusPolicy(Qt::NoFocus);
    // Lets the content take the width of the scroll area. Without it the content would keep its
    // own size, and with the horizontal bar switched off a part could be out of reach.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(m_content);
    // Must stay the first page added: rebuild() goes back to the figures by index 0, while it
    // picks the other two pages by their widgets.
    m_stack->addWidget(scroll);
    m_stack->addWidget(m_welcome);
    m_stack->addWidget(m_failure);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stack);

    // Only tells the model. The screen changes when the model's overviewPeriodChanged comes back
    // through m_refresh.
    connect(m_period, &SegmentedPicker::chosen, this, [this](int id) {
        if (m_reports)
            m_reports->setOverviewPeriod(Period(id));
    });
    if (reports) {
        // The list works because the three signals have the same type; one with other arguments
        // needs a connect of its own.
        for (auto changed : {&ReportsModel::overviewPeriodChanged, &ReportsModel::currencyChanged,
                 &ReportsModel::revisionChanged})
            connect(reports, changed, m_refresh, &ScreenRefresh::request);
    }
    // The unbilled card is filled from the time entries, so their changes are listened to as well.
    if (time)
        connect(time, &TimeEntriesSource::changed, m_refresh, &ScreenRefresh::request);
}

// The stack holds the scroll area, but callers get the content inside it as the page with the
// figures. The welcome and failure pages are answered as they are.
QWidget *OverviewView::shown() const
{
    QWidget *current = m_stack->currentWidget();
    return qobject_cast<QScrollArea *>(current) ? m_content : current;
}

// Empty until a chart was drawn for the first time.
QStringList OverviewView::chartCategories() const
{
    return m_months ? m_months->categories() : QStringList();
}

QList<QWidget *> OverviewView::topClientBars() const
{
    QList<QWidget *> bars;
    // Goes through the rows in the order shown. The bar is found by the object name that
    // showTopClients() gives it; if the two names differed, the list would hold nulls.
    for (int index = 0; index < m_topRows->count(); ++index) {
        if (QWidget *row = m_topRows->itemAt(index)->widget())
            bars.append(row->findChild<QWidget *>(QStringLiteral("shareBar")));
    }
    return bars;
}

// In the order shown, as plain buttons, because LateRow is known in this file only.
QList<QAbstractButton *> OverviewView::lateRows() const
{
    QList<QAbstractButton *> rows;
    for (int index = 0; index < m_lateRows->count(); ++index) {
        if (auto *row = qobject_cast<QAbstractButton *>(m_lateRows->itemAt(index)->widget()))
            rows.append(row);
    }
    return rows;
}

// Scales `gross` against `top` to a width within `available`. A negative gross counts as 0 and a
// top below 1 as 1, so nothing is divided by zero, and a share above the whole is cut to 1. With
// 200 available, 2,500 of 10,000 gives 50; 100 of 10,000 would give 2 and is raised to 4. The 4
// holds even when less is available.
int OverviewView::barWidth(int available, int64_t gross, int64_t top)
{
    const double share = double(std::max<int64_t>(gross, 0)) / double(std::max<int64_t>(top, 1));
    return std::max(4, int(std::lround(available * std::min(share, 1.0))));
}

// Writes the amount in the currency rebuild() stored last, so m_currencyCode must already belong
// to the figures being shown.
QString OverviewView::money(int64_t minorUnits) const
{
    return ReportTableModel::money(minorUnits, m_currencyCode, QLocale());
}

// Brings the screen up to date for the moment `now`. It ends on one of three pages: the welcome
// without documents, the failure when the figures can't be read, and otherwise the content, shown
// after all its parts are filled.
void OverviewView::rebuild(const QDateTime &now)
{
    if (!m_reports)
        return;
    // Read first: at the start, what follows waits for the figures read on the reads' thread,
    // and this reads meanwhile.
    const QString code = m_reports->currencyCode();
    std::optional<Document *> next = readNextRecurring(code);
    // Set before the returns below, so that the pickers agree with the model on the welcome and
    // failure pages too.
    m_period->setSelected(int(m_reports->overviewPeriod()));
    m_currency->refresh();
    if (!m_reports->hasDocuments()) {
        m_stack->setCurrentWidget(m_welcome);
        return;
    }
    const ReportsModel::Read<OverviewFigures> figures = m_reports->overview(now);
    if (!figures.ok()) {
        // Only the text of the failure page changes; the cards keep the figures of the last good
        // read, out of sight.
        m_failure->setDescription(figures.failure);
        m_stack->setCurrentWidget(m_failure);
        return;
    }
    // Asked again after overview(), as the currency can be another one by now. The recurring
    // invoice found for the old code would then not belong beside the new figures and is read once
    // more.
    m_currencyCode = m_reports->currencyCode();
    if (m_currencyCode != code)
        next = readNextRecurring(m_currencyCode);
    showFigures(*figures.value, now);
    showChart(*figures.value);
    showTopClients(*figures.value);
    showLate(*figures.value);
    showFollowUps(*figures.value, now, next);
    m_stack->setCurrentIndex(0);
}

void OverviewView::showFigures(const OverviewFigures &figures, const QDateTime &)
{
    card(CardKind::invoiced)
        ->setFigures(money(figures.invoicedGross),
            QStringLiteral("%1 %2").arg(figures.invoiceCount).arg(invoiceWord(figures.invoiceCount))
                + middleDot + tr("%1 net").arg(money(figures.invoicedNet)),
            Tint::blue);
    // The period's title is put in lower case because it stands after another word here.
    card(CardKind::paid)->setFigures(money(figures.paid),
        tr("Received %1").arg(title(m_reports->overviewPeriod()).toLower()), Tint::green);
    card(CardKind::open)->setFigures(money(figures.open),
        tr("%1 %2 waiting to be paid").arg(figures.openCount).arg(invoiceWord(figures.openCount)),
        Tint::orange);
    // The count decides on both the words and the red, not the amount.
    card(CardKind::overdue)
        ->setFigures(money(figures.overdue),
            figures.overdueCount > 0 ? tr("%1 past their due date").arg(figures.overdueCount)
                                     : tr("Nothing overdue"),
            figures.overdueCount > 0 ? Tint::red : Tint::secondary);
}

// Has three answers: no value when the store could not be read, a null pointer when there is no
// recurring invoice, and otherwise its document. showFollowUps() needs the difference: it leaves
// the card alone for the first and writes "None" for the second. m_reports is used untested, so
// the caller has to check it, as rebuild() does.
std::optional<Document *> OverviewView::readNextRecurring(const QString &currencyCode) const
{
    try {
        return OverviewFollowUps::nextRecurring(
            m_reports->context(), currencyCode, m_refresh->calendar());
    } catch (const StoreError &) {
        return std::nullopt;
    }
}

// `next` was read by rebuild() beforehand, while the unbilled time is read in here. Either can
// fail without holding up the other card.
void OverviewView::showFollowUps(
    const OverviewFigures &figures, const QDateTime &now, std::optional<Document *> next)
{
    card(CardKind::openQuotes)
        ->setFigures(money(figures.openQuotes),
            tr("%1 waiting for an answer").arg(figures.openQuoteCount), Tint::purple);

    // A card whose records can't be read keeps what it showed: a zero or "None" would read
    // as time or templates lost. The next change reads again.
    if (const std::optional<OverviewFollowUps::Unbilled> unbilled = readUnbilled(now)) {
        card(CardKind::unbilled)
            ->setFigures(money(unbilled->amount),
                tr("%1 h ready to invoice").arg(TimeMath::hoursAndMinutes(unbilled->seconds)),
                Tint::teal);
    }

    if (!next)
        return; // keeps what it showed, as above
    if (const Document *const recurring = *next) {
        const auto issued = RecurringTemplate::schedule(*recurring).nextIssueDate;
        // The date is written in the time zone of the calendar that also served to find the next
        // invoice; another zone could name a neighbouring day.
        card(CardKind::nextRecurring)
            ->setFigures(
                DateText::abbreviatedDate(issued, QLocale(), m_refresh->calendar().timeZone()),
                PlainText::isolated(RecurringTemplate::name(*recurring)) + middleDot
                    + money(recurring->cachedTotalMinorUnits()),
                Tint::indigo);
    } else {
        card(CardKind::nextRecurring)
            ->setFigures(tr("None"), tr("Set one up for retainers"), Tint::indigo);
    }
}

// Without a time source or a business there is nothing to bill, which is an empty Unbilled and
// does get shown. No value means that the entries could not be read, and the card then stays as it
// was. The amount is asked for in m_currencyCode, so rebuild() has to set that first.
std::optional<OverviewFollowUps::Unbilled> OverviewView::readUnbilled(const QDateTime &now) const
{
    Business *business = m_reports->business();
    if (!m_time || !business)
        return OverviewFollowUps::Unbilled();
    try {
        // A failed read can show in two ways, as no entries or as a StoreError; both end in no
        // value.
        const std::optional<QList<TimeEntry *>> entries = m_time->entries(now);
        if (!entries)
            return std::nullopt;
        return OverviewFollowUps::unbilled(*entries, *business, m_currencyCode, now);
    } catch (const StoreError &) {
        return std::nullopt;
    }
}

// Draws the chart anew at each refresh: a pair of bars for each month, the month names below and
// an axis of round amounts on the left. Nothing of the last chart is kept but the QChart itself.
void OverviewView::showChart(const OverviewFigures &figures)
{
    QChart *chart = m_chart->chart();
    chart->removeAllSeries();
    // removeAllSeries() deletes the series with their bars, but removeAxis() only hands the axis
    // back to the caller, so it is deleted here. The old m_months is among them and is replaced
    // further down.
    for (QAbstractAxis *axis : chart->axes())
        chart->removeAxis(axis), delete axis;
    const int digits = Money::fractionDigits(m_currencyCode.toUpper());
    // Takes minor units to whole ones: with 2 fraction digits the scale is 100 and 470,000 becomes
    // 4,700; with 0 digits it is 1 and the amounts stay as they are.
    const double scale = std::pow(10.0, digits);
    auto *invoiced = new QBarSet(tr("Invoiced"));
    auto *paid = new QBarSet(tr("Paid"));
    invoiced->setColor(Appearance::tint(Tint::blue, palette()));
    invoiced->setBorderColor(Qt::transparent);
    paid->setColor(Appearance::tint(Tint::green, palette()));
    paid->setBorderColor(Qt::transparent);
    QStringList months;
    // The tallest bar of both sets, in whole units. It stays 0 when no month is above zero, and
    // the amounts axis then falls back to a fixed scale.
    double highest = 0;
    for (const OverviewFigures::Month &month : figures.months) {
        invoiced->append(double(month.invoiced) / scale);
        paid->append(double(month.paid) / scale);
        highest = std::max({highest, double(month.invoiced) / scale, double(month.paid) / scale});
        // Named in the calendar's time zone: the start of a month, read in a zone further west,
        // would still fall in the month before.
        months.append(
            DateText::skeleton(month.start, "MMM", QLocale(), m_refresh->calendar().timeZone()));
    }
    auto *series = new QBarSeries;
    series->append(invoiced);
    series->append(paid);
    // The order counts: attachAxis() works only when the series and the axis have both been added
    // to the chart.
    chart->addSeries(series);
    m_months = new QBarCategoryAxis;
    m_months->append(months);
    m_months->setGridLineVisible(false);
    m_months->setLineVisible(false);
    // Small labels, so that twelve month names fit a narrow window unshortened.
    m_months->setLabelsFont(Appearance::captionFont(font()));
    chart->addAxis(m_months, Qt::AlignBottom);
    series->attachAxis(m_months);

    // Round steps for the amounts, labelled the short way ("1.2K").
    double step = 1;
    if (highest > 0) {
        // Aims at about four steps: a quarter of the highest bar, rounded up to 1, 2, 2.5, 5 or 10
        // times a power of ten. For 4,700 the quarter is 1,175 and the power 1,000; 1,000 is too
        // small, so the factor 2 makes the step 2,000.
        const double rough = highest / 4;
        const double magnitude = std::pow(10.0, std::floor(std::log10(rough)));
        // Stays only if no factor is large enough. As the quarter lies below ten times the power,
        // the last factor reaches it at the latest.
        step = magnitude;
        for (double factor : {1.0, 2.0, 2.5, 5.0, 10.0}) {
            if (magnitude * factor >= rough) {
                step = magnitude * factor;
                break;
            }
        }
    }
    auto *amounts = new QCategoryAxis;
    // By default a label stands in the middle of its category; on the value, the labels read as a
    // scale.
    amounts->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    // Enough whole steps to hold the highest bar: 4,700 by 2,000 is 2.35, so 3 steps and an axis
    // up to 6,000. Without any amount it is 4 steps of 1.
    const int steps = highest > 0 ? int(std::ceil(highest / step)) : 4;
    // Runs from 0 to the last step, so there is one label more than steps: 0, 2,000, 4,000 and
    // 6,000 in the example.
    for (int index = 0; index <= steps; ++index)
        amounts->append(CompactNumber::format(index * step, QLocale()), index * step);
    amounts->setRange(0, steps * step);
    amounts->setLineVisible(false);
    amounts->setLabelsFont(Appearance::captionFont(font()));
    chart->addAxis(amounts, Qt::AlignLeft);
    series->attachAxis(amounts);
}

// Replaces all rows and shows the notice instead when there are no clients. Each row is a name and
// an amount with a ShareBar below.
void OverviewView::showTopClients(const OverviewFigures &figures)
{
    const QString heading = tr("Top clients \u00b7 %1").arg(title(m_reports->overviewPeriod()));
    if (m_topHeading->text() != heading)
        m_topHeading->setText(heading);
    m_nothingTop->setVisible(figures.topClients.isEmpty());
    clearRows(m_topRows);
    // The first client is the measure for all the bars, so the list must come with the largest
    // gross first; a larger one further down would get a full bar like the first. At least 1, for
    // a list that is empty or starts at zero or below.
    const int64_t top = figures.topClients.isEmpty()
        ? 1
        : std::max<int64_t>(figures.topClients.first().gross, 1);
    for (const OverviewFigures::TopClient &client : figures.topClients) {
        auto *row = new QWidget;
        auto *rowLayout = new QVBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(4);
        auto *line = new QHBoxLayout;
        auto *name = new QLabel(client.name, row);
        name->setTextFormat(Qt::PlainText);
        auto *amount = new QLabel(money(client.gross), row);
        line->addWidget(name, 1);
        line->addWidget(amount);
        rowLayout->addLayout(line);
        auto *bar = new ShareBar(client.gross, top, row);
        bar->setObjectName(QStringLiteral("shareBar"));
        rowLayout->addWidget(bar);
        // Gives screen readers the name and the amount as one.
        row->setAccessibleName(
            PlainText::isolated(client.name) + QStringLiteral(": ") + money(client.gross));
        // The row was made without a parent; the layout gives it the card's widget as parent here.
        m_topRows->addWidget(row);
    }
}

void OverviewView::showLate(const OverviewFigures &figures)
{
    m_nothingLate->setVisible(figures.late.isEmpty());
    clearRows(m_lateRows);
    for (const OverviewFigures::Late &late : figures.late) {
        auto *row = new LateRow(late, money(late.amountDue), nullptr);
        // Copied for the click, which comes long after this loop: a captured reference to `late`
        // would point into figures that are gone by then.
        const ObjectID id = late.id;
        connect(row, &QAbstractButton::clicked, this, [this, id] { openLate(id); });
        m_lateRows->addWidget(row);
    }
}

// Leads from a card to the records it counts. Without the reports model or the navigator a click
// does nothing.
void OverviewView::cardClicked(CardKind kind)
{
    if (!m_reports || !m_navigator)
        return;
    // Sets the filter of the list first and switches to its section after, so that the list is
    // already narrowed when it appears. The filter is a new one with just status and period
    // chosen, so nothing from an earlier filter is carried into it.
    const auto showList = [this](DocumentFilter::Status status, Period period, DocumentKind list,
                              SidebarSection section) {
        DocumentFilter filter;
        filter.status = status;
        filter.period = period;
        if (m_documents)
            m_documents->setFilter(filter, list);
        m_navigator->setSection(section);
    };
    using Status = DocumentFilter::Status;
    // Without a default, a compiler that warns about switches points here when a kind is added.
    switch (kind) {
    case CardKind::invoiced:
        // The only card that hands on the period chosen in the overview; the other document lists
        // open for all time.
        showList(Status::all, m_reports->overviewPeriod(), DocumentKind::invoice,
            SidebarSection::invoices);
        break;
    case CardKind::paid:
        showList(Status::paid, Period::all, DocumentKind::invoice, SidebarSection::invoices);
        break;
    case CardKind::open:
        showList(Status::open, Period::all, DocumentKind::invoice, SidebarSection::invoices);
        break;
    case CardKind::overdue:
        showList(Status::overdue, Period::all, DocumentKind::invoice, SidebarSection::invoices);
        break;
    case CardKind::openQuotes:
        showList(Status::open, Period::all, DocumentKind::quote, SidebarSection::quotes);
        break;
    case CardKind::unbilled:
        // The time source is told what to show before the section changes; without one, the click
        // only changes the section.
        if (m_time)
            m_time->showUnbilled();
        m_navigator->setSection(SidebarSection::time);
        break;
    case CardKind::nextRecurring:
        m_navigator->setSection(SidebarSection::recurring);
        break;
    }
}

// Hands the models on as they are, without a test for null here.
void OverviewView::openLate(const ObjectID &id)
{
    ReportsView::openInEditor(m_reports, m_documents, m_navigator, id);
}

#include "moc_OverviewView.cpp"
