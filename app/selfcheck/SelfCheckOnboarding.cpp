/*
 * Walks through the first-run welcome as a user would, from the business name through connecting
 * an assistant to adding sample data, and records a check at each step. Counts and next numbers
 * are read before the welcome opens and compared after the sample data is added and again after it
 * is removed. Settings outside the store are saved in a guard object whose destructor puts them
 * back, including when the sheet never appears. The steps depend on each other, since each page is
 * reached by pressing the button on the one before.
 */
#include "app/selfcheck/SelfCheck.h"

#include "app/selfcheck/Accessibility.h"
#include "app/selfcheck/SelfCheckShared.h"
#include "app/selfcheck/Typing.h"
#include "app/start/AppEnvironment.h"
#include "core/documents/Numbering.h"
#include "core/model/Business.h"
#include "core/model/Client.h"
#include "core/model/Document.h"
#include "core/store/Context.h"
#include "core/store/StoreError.h"
#include "core/values/Identity.h"
#include "ui/models/assistant/AssistantsModel.h"
#include "ui/models/documents/DocumentsModel.h"
#include "ui/models/onboarding/Onboarding.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QSettings>

#include <memory>

namespace SelfCheck {

namespace {

using std::chrono::milliseconds;

// The name serves as the detail text of the page checks, so a failure tells which page was showing
// instead. A value outside the three pages gives an empty string.
QString onboardingPageName(Onboarding::Page page)
{
    switch (page) {
    case Onboarding::Page::business:
        return QStringLiteral("business");
    case Onboarding::Page::assistant:
        return QStringLiteral("assistant");
    case Onboarding::Page::sample:
        return QStringLiteral("sample");
    }
    return {};
}

// −1 when counting fails, so that a failure before and after still compares equal.
qint64 onboardingClientCount(Context *context)
{
    FetchRequest request;
    request.entityName = QString::fromLatin1(Client::entityName);
    try {
        return context->count(request);
    } catch (const StoreError &) {
        return -1;
    }
}

// A failure gives none. Unlike the client count, failing both before and after does not compare as
// equal: the caller turns the earlier none into an empty string but demands a real value
// afterwards.
std::optional<QString> onboardingPeek(NumberedKind kind, const Business &business)
{
    try {
        return Numbering::peek(
            kind, QDateTime::currentDateTime(), nullptr, business, Numbering::calendar())
            .number;
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

// Answers the first match in the model's order, or null. The pointer belongs to the model's data,
// so callers look it up again after the documents change.
Document *onboardingDocumentNumbered(
    const DocumentsModel &documents, DocumentKind kind, const QString &number)
{
    for (Document *document : documents.documents({kind})) {
        if (document->number() == number)
            return document;
    }
    return nullptr;
}

// "onboarding-<UUID>" in the per-user temporary folder, so that "Add to Claude" writes its
// settings file there and never into the user's home.
QString onboardingHome()
{
    return privateScratchPath(QStringLiteral("onboarding-"));
}

// The probe settings live in the run's throw-away folder and hold nothing the family didn't
// clear, so the probe reads the store alone.
QString onboardingProbePath(AppEnvironment *environment)
{
    // Without a data directory the file goes to the system's temporary folder instead.
    const std::optional<QString> folder = environment->dataDirectory();
    return (folder ? *folder : QDir::tempPath()) + u'/' + Identity::bundleIdentifier()
        + QStringLiteral(".selfcheck-onboarding.ini");
}

// What the welcome changes outside the store, put back on every way out once it was asked for.
struct OnboardingRestore
{
    // Becomes null by itself if the welcome is destroyed while the coroutine is suspended, which
    // the destructor checks before touching it. The business below is a plain pointer and must
    // outlive this object.
    QPointer<Onboarding> onboarding;
    Business *business = nullptr;
    QString home;
    bool assume = false;
    QString name;
    // Empty means there is no folder to delete.
    QString temporaryHome;

    ~OnboardingRestore()
    {
        // A welcome left open would cover the window for every family after this one.
        if (onboarding && onboarding->isPresented())
            onboarding->setIsPresented(false);
        AssistantsModel::home() = home;
        AssistantsModel::assumeInApplications() = assume;
        // Used without a null check, so the business has to be set right after the object is
        // created, before any way out of the function.
        business->setName(name);
        try {
            // Saving makes the restored name permanent. An exception must not leave a destructor,
            // as that would end the program, hence the catch around it.
            if (Context *context = business->managedObjectContext())
                context->save();
        } catch (const std::exception &) {
            // The autosaver tries again; the run goes on either way.
        }
        // Beyond what the welcome needs: the folder only ever held the run's own files.
        if (!temporaryHome.isEmpty())
            QDir(temporaryHome).removeRecursively();
    }
};

// What the family records, in the order a passing run records it.
QStringList onboardingChecks()
{
    // Each text must match the one passed to its check letter for letter, so change both together.
    // The check "the welcome exists" is left out because it is recorded only when something the
    // family needs is absent.
    return {
        QStringLiteral("a self-check doesn't show the welcome by itself"),
        QStringLiteral("a database with work in it needs no welcome"),
        QStringLiteral("the welcome opens as a sheet"),
        QStringLiteral("it starts with your business"),
        QStringLiteral("Continue waits for a business name"),
        QStringLiteral("the name goes on your business"),
        QStringLiteral("and Continue can be pressed"),
        QStringLiteral("Continue goes on"),
        QStringLiteral("next is connecting an assistant"),
        QStringLiteral("Add to Claude works from here"),
        QStringLiteral("then sample data"),
        QStringLiteral("Add Sample Data finishes the welcome"),
        QStringLiteral("and adds an invoice and a quote"),
        QStringLiteral("they use up no numbers"),
        QStringLiteral("Settings can remove them"),
        QStringLiteral("the sample invoice adds up"),
        QStringLiteral("removing takes them out, and nothing else"),
    };
}

} // namespace

QCoro::Task<> checkOnboarding(Subjects subjects)
{
    // Comes before the first early return, so the list is announced even when the run stops short.
    declare(onboardingChecks());
    AppEnvironment *const environment = subjects.scene.environment;
    Onboarding *const onboarding = environment ? environment->onboarding() : nullptr;
    AssistantsModel *const assistants = environment ? environment->assistants() : nullptr;
    Business *const business = subjects.business;
    Context *const context = business ? business->managedObjectContext() : nullptr;
    DocumentsModel *const documents = subjects.documents;
    QMainWindow *const window = subjects.window;
    // The pointers above are null when what they derive from is null, so this one test covers the
    // environment and the business too.
    if (!onboarding || !assistants || !context || !documents || !window) {
        check(QStringLiteral("the welcome exists"), false, {});
        co_return;
    }

    check(QStringLiteral("a self-check doesn't show the welcome by itself"),
        !onboarding->isPresented(), {});

    const QString probePath = onboardingProbePath(environment);
    QFile::remove(probePath);
    {
        // The inner block ends the settings object here, so its pending changes are written now
        // and not after the file has been removed at the end.
        QSettings probe(probePath, QSettings::IniFormat);
        probe.clear();
        check(QStringLiteral("a database with work in it needs no welcome"),
            !Onboarding::isNeeded(*business, probe), {});
    }

    // These readings are the baseline for the sample-data checks and have to be taken before the
    // welcome can add anything.
    const qint64 savedClients = onboardingClientCount(context);
    const qsizetype savedInvoices = documents->documents({DocumentKind::invoice}).size();
    const QString savedInvoiceNumber
        = onboardingPeek(NumberedKind::invoice, *business).value_or(QString());
    const QString savedClientNumber
        = onboardingPeek(NumberedKind::client, *business).value_or(QString());

    // Each original value is copied in before it is overwritten. Moving an assignment below the
    // change it guards would make the destructor restore the test value.
    OnboardingRestore restore;
    restore.onboarding = onboarding;
    restore.business = business;
    restore.name = business->name();
    restore.home = AssistantsModel::home();
    restore.temporaryHome = onboardingHome();
    AssistantsModel::home() = restore.temporaryHome;
    restore.assume = AssistantsModel::assumeInApplications();
    AssistantsModel::assumeInApplications() = true;

    // The page is chosen before the sheet is shown, so the walk starts at the first page wherever
    // the welcome was left.
    onboarding->setPage(Onboarding::Page::business);
    onboarding->setIsPresented(true);

    // The business page
    const bool opened = co_await waitUntil([window] { return sheet(window) != nullptr; });
    check(QStringLiteral("the welcome opens as a sheet"), opened, {});
    QWidget *const shown = sheet(window);
    // Nothing further can be pressed without a sheet. Returning here still runs the destructor of
    // the restore object.
    if (!shown)
        co_return;
    // Waits capture only pointers: GCC 12 destroys a co_await operand's captured copies twice.
    QString awaited;
    // Stores the text in the shared variable and returns a condition that reads it from there.
    // Making a second condition would change what the first looks for, so each is awaited before
    // the next is made.
    const auto showsText = [shown, &awaited](const QString &text) {
        awaited = text;
        return [shown, &awaited] {
            return Accessibility::texts(shown).contains(awaited);
        };
    };
    const auto pageIs = [onboarding](Onboarding::Page page) {
        return [onboarding, page] {
            return onboarding->page() == page;
        };
    };

    const QString welcome = QStringLiteral("Welcome to ") + Identity::productName();
    check(
        QStringLiteral("it starts with your business"), co_await waitUntil(showsText(welcome)), {});
    // The name is emptied so that the button's disabled state can be observed. The original is
    // already held by the restore object.
    business->setName(QString());
    // A fixed pause, because the check is that the page has not moved on, and a wait for a
    // condition would be satisfied at once.
    co_await sleep(milliseconds(200));
    check(QStringLiteral("Continue waits for a business name"),
        onboarding->page() == Onboarding::Page::business
            && !Accessibility::isEnabled(QStringLiteral("Continue"), shown),
        {});
    snapshot(shown, QStringLiteral("welcome-business"));
    const QString typedName = QStringLiteral("Harbour Studio");
    // If no field is found the typing is skipped, the name stays empty and the name check below
    // fails.
    if (QLineEdit *field = Typing::field(shown, QString()))
        Typing::replace(field, typedName);
    // The result is ignored on purpose: the check reads the name again and reports what is really
    // there.
    co_await waitUntil([business, &typedName] { return business->name() == typedName; });
    check(QStringLiteral("the name goes on your business"), business->name() == typedName,
        business->name());
    check(QStringLiteral("and Continue can be pressed"), co_await waitUntil([shown] {
        return Accessibility::isEnabled(QStringLiteral("Continue"), shown);
    }),
        {});
    Accessibility::press(QStringLiteral("Continue"), shown);

    // The assistant page
    const QString connectText = QStringLiteral("Connect your AI assistant");
    co_await waitUntil(pageIs(Onboarding::Page::assistant));
    check(QStringLiteral("Continue goes on"), onboarding->page() == Onboarding::Page::assistant,
        onboardingPageName(onboarding->page()));
    check(QStringLiteral("next is connecting an assistant"),
        co_await waitUntil(showsText(connectText)), {});
    snapshot(shown, QStringLiteral("welcome-assistant"));
    // Remembered before the button is pressed, so that assistants which were off can be switched
    // off again afterwards.
    const bool wereOn = assistants->enabled();
    Accessibility::press(QStringLiteral("Add to Claude"), shown);
    // Both the model's state and the text on the page must agree, so a connection the user can't
    // see doesn't pass.
    const bool added = co_await waitUntil([assistants, shown] {
        return assistants->isConnected(AssistantsModel::App::claude)
            && Accessibility::texts(shown).contains(QStringLiteral("Added"));
    });
    // A reference into the model, not a copy, so the detail text has to be built before the
    // message is cleared further down.
    const std::optional<AssistantsModel::Message> &message = assistants->message();
    check(QStringLiteral("Add to Claude works from here"), added,
        QStringLiteral("connected ")
            + (assistants->isConnected(AssistantsModel::App::claude) ? QStringLiteral("true")
                                                                     : QStringLiteral("false"))
            + QStringLiteral(" | ") + (message ? message->text : QStringLiteral("no message"))
            + QStringLiteral(" | ") + Accessibility::texts(shown).join(QStringLiteral(" | ")));
    if (!wereOn)
        assistants->setEnabled(false);
    assistants->setMessage(std::nullopt);
    Accessibility::press(QStringLiteral("Continue"), shown);

    // The sample page
    const QString sampleText = QStringLiteral("Want to look around first?");
    co_await waitUntil(pageIs(Onboarding::Page::sample));
    check(QStringLiteral("then sample data"), onboarding->page() == Onboarding::Page::sample,
        onboardingPageName(onboarding->page()));
    co_await waitUntil(showsText(sampleText));
    snapshot(shown, QStringLiteral("welcome-sample"));
    Accessibility::press(QStringLiteral("Add Sample Data"), shown);
    const bool finished = co_await waitUntil([onboarding] { return !onboarding->isPresented(); });
    check(QStringLiteral("Add Sample Data finishes the welcome"), finished,
        onboarding->failureText());
    // The model's flag can change before the window has let go of its sheet, so the sheet's end is
    // awaited separately.
    co_await waitUntil([window] { return sheet(window) == nullptr; });

    // The sample data
    const auto sampleQuote = [documents] {
        // Looks the quote up anew at each call, because a pointer kept from before the removal
        // could refer to a deleted document.
        return onboardingDocumentNumbered(
            *documents, DocumentKind::quote, QStringLiteral("SAMPLE-2"));
    };
    // Exactly one invoice more is required: starting from 4, only 5 passes. The quote is found by
    // its number, not by counting.
    check(QStringLiteral("and adds an invoice and a quote"),
        documents->documents({DocumentKind::invoice}).size() == savedInvoices + 1
            && sampleQuote() != nullptr,
        {});
    // The next numbers must be what they were before the sample was added. If the earlier reading
    // failed, the saved text is empty and any real number now differs, so the check fails.
    const std::optional<QString> invoiceNumber = onboardingPeek(NumberedKind::invoice, *business);
    bool numbersKept = invoiceNumber && *invoiceNumber == savedInvoiceNumber;
    if (numbersKept) {
        const std::optional<QString> clientNumber = onboardingPeek(NumberedKind::client, *business);
        numbersKept = clientNumber && *clientNumber == savedClientNumber;
    }
    check(QStringLiteral("they use up no numbers"), numbersKept, {});
    check(QStringLiteral("Settings can remove them"), onboarding->hasSampleData(), {});
    const Document *sampleInvoice
        = onboardingDocumentNumbered(*documents, DocumentKind::invoice, QStringLiteral("SAMPLE-1"));
    // The amount is in minor units, so 150000 is 1,500.00 in a currency with two decimals. A
    // missing invoice counts as 0 and fails the check.
    const qint64 net = sampleInvoice ? sampleInvoice->cachedNetMinorUnits() : 0;
    check(QStringLiteral("the sample invoice adds up"), net == 150000, QString::number(net));

    onboarding->removeSampleData();
    const qint64 clients = onboardingClientCount(context);
    // Invoices and clients must be back at their earlier counts, while the quote is only checked
    // for being gone. With 3 clients before and 2 now, the check fails and its detail reads "2
    // clients, was 3".
    check(QStringLiteral("removing takes them out, and nothing else"),
        documents->documents({DocumentKind::invoice}).size() == savedInvoices
            && sampleQuote() == nullptr && !onboarding->hasSampleData() && clients == savedClients,
        QStringLiteral("%1 clients, was %2").arg(clients).arg(savedClients));

    // Ending
    onboarding->setPage(Onboarding::Page::business);
    QFile::remove(probePath);
}

} // namespace SelfCheck
