#include "app/selfcheck/SelfCheckSpeed.h"

#include "app/selfcheck/Accessibility.h"
#include "app/selfcheck/SelfCheckShared.h"
#include "app/start/AppEnvironment.h"
#include "core/documents/DayCalendar.h"
#include "core/documents/DocumentFilter.h"
#include "core/documents/StatusAction.h"
#include "core/model/Client.h"
#include "core/model/Document.h"
#include "core/model/LineItem.h"
#include "core/store/Context.h"
#include "core/store/StoreError.h"
#include "ui/models/clients/ClientsModel.h"
#include "ui/models/documents/DocumentListModel.h"
#include "ui/models/documents/DocumentsModel.h"
#include "ui/models/navigation/Navigator.h"
#include "ui/models/reports/ReportsModel.h"
#include "ui/views/documents/DocumentList.h"

#include <QMainWindow>
#include <QPointer>
#include <QRegularExpression>

namespace SelfCheck {

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

constexpr milliseconds speedWait {5000};

QString loadCurrency()
{
    return QStringLiteral("EUR");
}

DocumentFilter speedFilter(DocumentFilter::Status status, DocumentFilter::Period period)
{
    DocumentFilter filter;
    filter.status = status;
    filter.period = period;
    return filter;
}

// Times from `start` to the end of a wait for `shown` and records the check. The name is the
// caller's named text: GCC 12 destroys temporaries of an awaited call twice.
QCoro::Task<> timeUntil(const QString &name, steady_clock::time_point start,
    std::function<bool()> shown, milliseconds limit)
{
    const bool seen = co_await waitUntil(std::move(shown), speedWait);
    const steady_clock::duration took = steady_clock::now() - start;
    check(name, seen && took < limit, secondsText(took));
}

} // namespace

QList<Document *> makeLoadInvoices(
    Context *context, Client *client, const QDateTime &now, const DayCalendar &calendar)
{
    QList<Document *> made;
    if (!context)
        return made;
    made.reserve(loadInvoiceCount);
    for (int i = 0; i < loadInvoiceCount; ++i) {
        auto *invoice = context->insertNew<Document>();
        invoice->setKind(DocumentKind::invoice);
        invoice->setNumber(QStringLiteral("LOAD-%1").arg(i, 5, 10, QLatin1Char('0')));
        // Counted in calendar days, so that a daylight-saving change between two doesn't move
        // one onto its neighbour.
        invoice->setIssueDate(calendar.addingDays(-(i % 700), now));
        invoice->setClient(client);
        invoice->setCurrencyCode(loadCurrency());
        invoice->setCachedTotalMinorUnits(10000 + i);
        if (i % 3 == 0)
            apply(*invoice, StatusAction::markSent, now);
        auto *line = context->insertNew<LineItem>();
        line->setTitle(QStringLiteral("Line ") + QString::number(i));
        line->setDocument(invoice);
        made.append(invoice);
    }
    return made;
}

bool showsFilteredCount(QWidget *window)
{
    static const QRegularExpression count(QStringLiteral("^\\d+ of \\d+$"));
    const QStringList texts = Accessibility::texts(window);
    return std::any_of(texts.cbegin(), texts.cend(), [](const QString &text) {
        return count.match(text).hasMatch();
    });
}

QString secondsText(steady_clock::duration duration)
{
    const double seconds = std::chrono::duration<double>(duration).count();
    return QString::number(seconds, 'f', 3) + QStringLiteral(" seconds");
}

namespace {

// What the family records, in the order a passing run records it.
QStringList speedChecks()
{
    return {
        QStringLiteral("with 5,000 invoices the list opens in under 2 seconds"),
        QStringLiteral("and filters in under a second"),
    };
}

} // namespace

QCoro::Task<> checkSpeed(DocumentsModel *model, QMainWindow *window)
{
    declare(speedChecks());
    if (!model || !window)
        co_return;
    const QPointer<QMainWindow> main = window;
    Context *const context = model->context();
    AppEnvironment *const environment = AppEnvironment::shared();
    const ClientsModel *clients = environment ? environment->clients() : nullptr;
    const QList<Client *> all = clients ? clients->allClients() : QList<Client *>();
    makeLoadInvoices(
        context, all.value(0), QDateTime::currentDateTimeUtc(), DayCalendar::system());
    try {
        context->save();
    } catch (const StoreError &) {
        // Not a check of its own: the list below shows whether they arrived.
    }
    // The list has to read the records from the store, not from memory.
    context->refreshAllObjects();

    Navigator *const navigator = model->navigator();
    if (navigator)
        navigator->setSection(SidebarSection::clients);
    co_await sleep(milliseconds(300));
    if (!main)
        co_return;
    // The invoice list keeps its rows, and has re-read the new ones meanwhile: let them go,
    // packed rows too, so that showing it reads the 5,000 invoices again inside the time.
    for (DocumentList *list : main->findChildren<DocumentList *>()) {
        if (list->kind() == DocumentKind::invoice && !list->isVisible()) {
            list->rows()->setReleased(true);
            list->rows()->refresh();
        }
    }

    const QString loadPrefix = QStringLiteral("LOAD-");
    const QString opens = QStringLiteral("with 5,000 invoices the list opens in under 2 seconds");
    steady_clock::time_point start = steady_clock::now();
    if (navigator)
        navigator->setSection(SidebarSection::invoices);
    co_await timeUntil(opens, start,
        [&main, &loadPrefix] {
            return main && anyStartsWith(Accessibility::tableTexts(main), loadPrefix);
        },
        milliseconds(2000));
    if (!main)
        co_return;
    snapshot(main, QStringLiteral("speed-list"));

    const QString filters = QStringLiteral("and filters in under a second");
    start = steady_clock::now();
    model->setFilter(speedFilter(DocumentFilter::Status::open, DocumentFilter::Period::thisYear),
        DocumentKind::invoice);
    co_await timeUntil(filters, start,
        [&main] {
            return main && showsFilteredCount(main);
        },
        milliseconds(1000));
    if (!main)
        co_return;

    model->setFilter(DocumentFilter(), DocumentKind::invoice);
    co_await waitUntil(
        [&main] {
            return !main || !showsFilteredCount(main);
        },
        speedWait);
    co_await sleep(milliseconds(300));
}

namespace {

// What the family records, in the order a passing run records it.
QStringList reportSpeedChecks()
{
    return {
        QStringLiteral("with 5,000 invoices the Overview opens in under 2 seconds"),
        QStringLiteral("and a year's tax report in under 2 seconds"),
    };
}

} // namespace

QCoro::Task<> checkReportSpeed(QMainWindow *window)
{
    declare(reportSpeedChecks());
    AppEnvironment *const environment = AppEnvironment::shared();
    co_await checkReportSpeed(window, environment ? environment->reports() : nullptr,
        environment ? environment->navigator() : nullptr);
}

QCoro::Task<> checkReportSpeed(QMainWindow *window, ReportsModel *reports, Navigator *navigator)
{
    if (!reports || !window)
        co_return;
    const QPointer<QMainWindow> main = window;
    reports->setOverviewPeriod(DocumentFilter::Period::thisYear);
    // The screens show one currency, the business's unless chosen; the generated invoices are
    // in euros, and in another currency both screens would time an empty year.
    const std::optional<QString> chosenCurrency = reports->currency();
    reports->setCurrency(loadCurrency());

    const QString invoiced = QStringLiteral("Invoiced: ");
    const QString overview
        = QStringLiteral("with 5,000 invoices the Overview opens in under 2 seconds");
    steady_clock::time_point start = steady_clock::now();
    if (navigator)
        navigator->setSection(SidebarSection::overview);
    co_await timeUntil(overview, start,
        [&main, &invoiced] {
            return main && anyStartsWith(Accessibility::texts(main), invoiced);
        },
        milliseconds(2000));
    if (!main)
        co_return;

    reports->setKind(ReportsModel::Kind::tax);
    reports->setPeriod(DocumentFilter::Period::thisYear);
    const QString documents = QStringLiteral(" documents");
    const QString taxReport = QStringLiteral("and a year's tax report in under 2 seconds");
    start = steady_clock::now();
    if (navigator)
        navigator->setSection(SidebarSection::reports);
    co_await timeUntil(taxReport, start,
        [&main, &documents] {
            return main && anyEndsWith(Accessibility::texts(main), documents);
        },
        milliseconds(2000));
    // The picture once the screen has laid out what the rebuild changed.
    co_await sleep(milliseconds(300));
    if (main)
        snapshot(main, QStringLiteral("speed-tax-report"));
    reports->setCurrency(chosenCurrency);
}

} // namespace SelfCheck
