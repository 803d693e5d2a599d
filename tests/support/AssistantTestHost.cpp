// assistant-test-host: the app's assistant side without its windows, for the end-to-end tests
// that drive real protocol clients through quillmoor-mcp. It opens a data folder (a fresh one
// with a small library, or one the test prepared), makes the real AssistantsModel with the
// app's assistant host over a documents model and the offscreen PDF renderer, and serves them
// on an AssistantServer that lets in only the given relay.
//
//   assistant-test-host --socket PATH --relay PATH [--off] [--access readOnly|drafts|everything]
//                       [--answers yes,no,...] [--data FOLDER]
//
// Approval questions are answered from --answers in turn, the last answer repeating (default
// yes), and each is printed as "QUESTION <json>". Once listening it prints
// "ASSISTANT TEST HOST READY <socket>". A line "status" on standard input is answered with one
// JSON line: {"connections", "questions", "refused"}. It ends at the end of its input or on
// SIGTERM, removing the data folder it made.

#include "core/assistant/AssistantAccess.h"
#include "core/assistant/MCPSession.h"
#include "core/documents/DayCalendar.h"
#include "core/documents/DocumentFigures.h"
#include "core/model/Business.h"
#include "core/model/CatalogItem.h"
#include "core/model/Client.h"
#include "core/model/DataModel.h"
#include "core/model/Document.h"
#include "core/model/DocumentKind.h"
#include "core/model/DocumentStatus.h"
#include "core/model/LineItem.h"
#include "core/model/Payment.h"
#include "core/model/TimeEntry.h"
#include "core/store/ContinuousTimer.h"
#include "core/store/Context.h"
#include "core/store/Store.h"
#include "core/store/StoreError.h"
#include "core/values/JSON.h"
#include "ui/models/assistant/AppAssistantHost.h"
#include "ui/models/assistant/AssistantServer.h"
#include "ui/models/assistant/AssistantsModel.h"
#include "ui/models/documents/DocumentsModel.h"
#include "ui/models/navigation/Navigator.h"
#include "ui/pdf/PDFRenderer.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QSettings>
#include <QSocketNotifier>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Carries SIGTERM into the event loop: the handler writes to [1] and a notifier in main() watches
// [0]. Both are -1 until pipe2 succeeds, so the handler is installed after that.
int signalPipe[2] = {-1, -1};

// Runs in signal context, where only async-signal-safe calls such as write() are allowed. Quitting
// is left to the notifier on the other end.
void onSignal(int)
{
    const char byte = 1;
    (void)!::write(signalPipe[1], &byte, 1);
}

// Flushed after each line because stdout is fully buffered when it is a pipe, and a test waiting
// for the line would otherwise not see it.
void printLine(const QByteArray &line)
{
    std::fwrite(line.constData(), 1, std::size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Status 2 marks a run that couldn't be set up; a normal end returns the event loop's status.
[[noreturn]] void quit(const QString &message)
{
    std::fprintf(stderr, "assistant-test-host: %s\n", qPrintable(message));
    std::exit(2);
}

QDateTime daysFromNow(int days)
{
    return QDateTime::currentDateTimeUtc().addDays(days);
}

// Makes an invoice with one line of 10 units (10'000 thousandths) at `unitPrice` cents and 19 %
// VAT (1900 basis points). The caller saves the context.
Document *invoice(Context *context, Client *client, const QString &number, DocumentStatus status,
    int issuedDaysAgo, qint64 unitPrice)
{
    auto *document = context->insertNew<Document>();
    document->setKind(DocumentKind::invoice);
    document->setStatus(status);
    document->setNumber(number);
    document->setTitle(QStringLiteral("Website work"));
    document->setClient(client);
    document->setCurrencyCode(QStringLiteral("EUR"));
    document->setIssueDate(daysFromNow(-issuedDaysAgo));
    // Due 14 days after the issue date: an invoice issued 3 days ago is due in 11 days, one issued
    // 40 days ago was due 26 days ago.
    document->setDueDate(daysFromNow(14 - issuedDaysAgo));
    if (status != DocumentStatus::draft)
        document->setSentAt(daysFromNow(-issuedDaysAgo));
    auto *line = context->insertNew<LineItem>();
    line->setTitle(QStringLiteral("Design"));
    line->setQuantityThousandths(10'000);
    line->setUnitPriceMinorUnits(unitPrice);
    line->setVatBasisPoints(1900);
    line->setDocument(document);
    // Comes after the line is attached, since the totals are worked out from the document's lines.
    // fillLibrary() reads the cached total for its payment.
    DocumentFigures::updateCachedTotals(*document);
    return document;
}

// Three clients with e-mail addresses, two catalog items, a sent invoice, an overdue one, a
// paid one and two hours of unbilled time.
void fillLibrary(Context *context)
{
    Business *business = Business::current(context, QLocale(QLocale::English, QLocale::UnitedStates));
    business->setName(QStringLiteral("Harbor Design"));
    business->setEmail(QStringLiteral("studio@harbor.example"));
    business->setAddressLine(QStringLiteral("Hafenstraße 1"));
    business->setPostalCode(QStringLiteral("20457"));
    business->setCity(QStringLiteral("Hamburg"));
    business->setCountryCode(QStringLiteral("DE"));
    business->setCurrencyCode(QStringLiteral("EUR"));

    QList<Client *> clients;
    for (const auto &[name, email, city] : {
             std::tuple {"Acme GmbH", "billing@acme.example", "Berlin"},
             std::tuple {"Bright Studio", "hello@bright.example", "Munich"},
             std::tuple {"Casa Verde", "office@casaverde.example", "Cologne"},
         }) {
        auto *client = context->insertNew<Client>();
        client->setName(QString::fromUtf8(name));
        client->setEmail(QString::fromUtf8(email));
        client->setAddressLine(QStringLiteral("Hauptstraße 5"));
        client->setPostalCode(QStringLiteral("10115"));
        client->setCity(QString::fromUtf8(city));
        client->setCountryCode(QStringLiteral("DE"));
        // The size is read before this client is appended, so the numbers run C-1, C-2, C-3.
        client->setNumber(QStringLiteral("C-%1").arg(clients.size() + 1));
        clients.append(client);
    }

    // Prices are in minor units: 9000 is 90.00 EUR.
    for (const auto &[name, price] : {std::pair {"Design hour", 9000}, std::pair {"Hosting", 2500}}) {
        auto *item = context->insertNew<CatalogItem>();
        item->setName(QString::fromUtf8(name));
        item->setUnitPriceMinorUnits(price);
        item->setCurrencyCode(QStringLiteral("EUR"));
    }

    invoice(context, clients[0], QStringLiteral("INV-1"), DocumentStatus::sent, 3, 9000);
    // Overdue only by its dates: the status stays `sent`, as for INV-1.
    invoice(context, clients[1], QStringLiteral("INV-2"), DocumentStatus::sent, 40, 12000);
    Document *paid = invoice(context, clients[2], QStringLiteral("INV-3"), DocumentStatus::paid, 30, 5000);
    auto *payment = context->insertNew<Payment>();
    payment->setDate(daysFromNow(-20));
    // The payment takes the total that invoice() has just cached, so that the invoice is paid
    // exactly, and the cached paid amount below is set to match.
    payment->setAmountMinorUnits(paid->cachedTotalMinorUnits());
    payment->setDocument(paid);
    paid->setCachedPaidMinorUnits(paid->cachedTotalMinorUnits());
    paid->setPaidAt(daysFromNow(-20));

    auto *time = context->insertNew<TimeEntry>();
    time->setStart(daysFromNow(-1));
    time->setEnd(daysFromNow(-1).addSecs(2 * 3600));
    time->setNote(QStringLiteral("Workshop"));
    time->setIsBillable(true);
    time->setClient(clients[0]);
    context->save();
}

// The order has to follow the raw values of AssistantAccess: accessNamed() turns a position into a
// level, and the approval question turns a level back into a name.
const QStringList accessNames {
    QStringLiteral("readOnly"), QStringLiteral("drafts"), QStringLiteral("everything")};

// An unknown name has index -1, for which the conversion has to give nothing; main() then quits.
std::optional<AssistantAccess> accessNamed(const QString &name)
{
    return assistantAccessFromRawValue(int(accessNames.indexOf(name)));
}

} // namespace

int main(int argc, char **argv)
{
    // Has to come before QApplication, which picks its platform plugin when constructed. A
    // platform already set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The engine module is the build's.
    PDFRenderer::setEngineModule(QStringLiteral(QUILLMOOR_PDF_ENGINE));
    QApplication application(argc, argv);

    QCommandLineParser parser;
    parser.addOptions({
        {QStringLiteral("socket"), QStringLiteral("Where to listen."), QStringLiteral("path")},
        {QStringLiteral("relay"), QStringLiteral("The only relay let in."), QStringLiteral("path")},
        {QStringLiteral("off"), QStringLiteral("Assistants are turned off.")},
        {QStringLiteral("access"), QStringLiteral("readOnly, drafts or everything."), QStringLiteral("level"),
            QStringLiteral("everything")},
        {QStringLiteral("answers"), QStringLiteral("Answers to approval questions, in turn."),
            QStringLiteral("yes,no"), QStringLiteral("yes")},
        {QStringLiteral("data"), QStringLiteral("A prepared data folder."), QStringLiteral("folder")},
    });
    parser.process(application);
    if (!parser.isSet(QStringLiteral("socket")) || !parser.isSet(QStringLiteral("relay")))
        quit(QStringLiteral("--socket and --relay are needed"));
    const std::optional<AssistantAccess> access = accessNamed(parser.value(QStringLiteral("access")));
    if (!access)
        quit(QStringLiteral("no such access level"));
    QList<bool> answers;
    // Anything other than "yes" counts as no. split() returns at least one piece even for empty
    // text, so the list is never empty, which the approval handler relies on for its index.
    for (const QString &answer : parser.value(QStringLiteral("answers")).split(QLatin1Char(',')))
        answers.append(answer.trimmed() == QLatin1String("yes"));

    // Made even when --data names another folder, because the settings file lives here. Its
    // destructor removes it when main() returns.
    QTemporaryDir made;
    const QString data = parser.isSet(QStringLiteral("data")) ? parser.value(QStringLiteral("data"))
                                                             : made.path();
    const bool fresh = !parser.isSet(QStringLiteral("data"));
    if (!made.isValid())
        quit(QStringLiteral("no data folder"));
    // The run's settings live with its data; the user's own are never read.
    QSettings settings(made.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);

    Store::Options options;
    options.remoteChangePollIntervalMs = 0;
    std::unique_ptr<Store> store;
    Business *business = nullptr;
    try {
        store = std::make_unique<Store>(DataModel::model(), Store::Location::directory(data), options);
        // Only a fresh folder gets the sample library; a prepared one keeps the records the test
        // put there.
        if (fresh)
            fillLibrary(store->viewContext());
        business = Business::current(store->viewContext(), QLocale(QLocale::English, QLocale::UnitedStates));
        store->save();
    } catch (const StoreError &error) {
        quit(error.message());
    }

    Navigator navigator(&settings);
    auto documents = std::make_unique<DocumentsModel>(store->viewContext(), business, &navigator,
        [] { return QDateTime::currentDateTimeUtc(); }, DayCalendar::system(),
        std::make_unique<ContinuousTimer>());
    // The host holds plain pointers to the documents model and the navigator, and the assistants
    // model one to the host. Locals are destroyed in reverse order, so each goes before what it
    // points to; keep the declarations in this order.
    auto host = std::make_unique<AppAssistantHost>(documents.get(), &navigator);
    auto assistants = std::make_unique<AssistantsModel>(store->viewContext(), business, &settings, data);
    assistants->setHost(host.get());
    assistants->setEnabled(!parser.isSet(QStringLiteral("off")));
    assistants->setAccess(*access);

    JSON::Array questions;
    // The questions are captured by reference, since the "status" command reports the same list,
    // while the answers are copied.
    AssistantsModel::askApproval() = [&questions, answers](QString name, QString program,
                                         AssistantAccess level) -> QCoro::Task<bool> {
        const JSON question = JSON::fromPairs({{QStringLiteral("name"), JSON(name)},
            {QStringLiteral("program"), JSON(program)},
            {QStringLiteral("access"), JSON(accessNames.value(rawValue(level)))}});
        // Indexed by the number of questions asked so far, so it must come before the append. With
        // "yes,no" the first question gets index 0 (yes), the second 1 (no), and the third min(2,
        // 1) = 1, no again.
        const bool answer = answers[std::min(qsizetype(questions.size()), answers.size() - 1)];
        questions.append(question);
        printLine("QUESTION " + question.encoded(false));
        co_return answer;
    };

    AssistantServer server(parser.value(QStringLiteral("socket")),
        [&assistants] { return assistants->makeSession(); }, parser.value(QStringLiteral("relay")));
    try {
        server.start();
    } catch (const AssistantServer::ServerError &error) {
        quit(error.message());
    }

    // The pipe must exist before the handler is installed, or an early SIGTERM would write to
    // descriptor -1 and be lost.
    if (::pipe2(signalPipe, O_CLOEXEC) != 0)
        quit(QStringLiteral("no pipe"));
    std::signal(SIGTERM, onSignal);
    QSocketNotifier terminated(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&terminated, &QSocketNotifier::activated, &application, &QCoreApplication::quit);

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, &application, [&] {
        char buffer[4096];
        // Called only once the notifier reports input, so it doesn't block the event loop. One
        // read may bring part of a line or several lines.
        const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (count <= 0) {
            // At the end of input the descriptor stays readable, so the notifier would fire again
            // until the loop ends.
            input.setEnabled(false);
            QCoreApplication::quit();
            return;
        }
        pending.append(buffer, count);
        // Takes out one whole line at a time and leaves the rest for the next read: "status\nsta"
        // gives one answer and keeps "sta". Lines other than "status" are dropped without a reply.
        for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
            const QByteArray command = pending.left(end).trimmed();
            pending.remove(0, end + 1);
            if (command == "status") {
                printLine(JSON::fromPairs({{QStringLiteral("refused"), JSON(qint64(server.refused()))},
                                              {QStringLiteral("connections"),
                                                  JSON(qint64(server.connectionCount()))},
                                              {QStringLiteral("questions"), JSON(questions)}})
                              .encoded(false));
            }
        }
    });

    // Printed after the server has started and both notifiers are connected, so a test that has
    // seen this line can connect, ask for the status or send SIGTERM.
    printLine("ASSISTANT TEST HOST READY " + server.socketPath().toUtf8());
    const int status = application.exec();
    // Stopped while the models are still alive, since the server's sessions are made by the
    // assistants model.
    server.stop();
    return status;
}
