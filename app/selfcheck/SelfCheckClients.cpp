/*
 * Runs as a coroutine that acts, sleeps so the interface can catch up, then reads the screen or
 * the model and records what it finds. The steps build on each other: a person made by hand gives
 * the import its duplicate, and an imported client is what the search and the address preview look
 * for. The model and the window are held in QPointers and tested again after the sleeps, since
 * either can be destroyed meanwhile. When one is gone, or a step the rest depends on fails, the
 * coroutine ends early and the remaining checks go unrecorded.
 */
#include "app/selfcheck/SelfCheckClients.h"

#include "app/selfcheck/Accessibility.h"
#include "app/selfcheck/SelfCheckShared.h"
#include "app/selfcheck/Typing.h"

#include "app/start/AppEnvironment.h"
#include "channel/AssistantChannel.h"
#include "core/model/Client.h"
#include "core/model/ContactPerson.h"
#include "core/store/Context.h"
#include "core/store/ObjectModel.h"
#include "ui/models/clients/ClientsModel.h"
#include "ui/models/navigation/Navigator.h"
#include "ui/models/navigation/SidebarSection.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QUuid>

#include <unicode/ucnv.h>

#include <memory>

namespace SelfCheck {

namespace {

using std::chrono::milliseconds;

// The person the family adds by hand; the import file repeats the e-mail address.
const QString personFirstName = QStringLiteral("Ada");
const QString personLastName = QStringLiteral("Lovelace");
const QString personEmail = QStringLiteral("ada.lovelace@example.com");
// Built from the two constants above, so it has to stay below them: within one source file such
// objects are initialized in the order they are written.
const QString personFullName = personFirstName + u' ' + personLastName;
const QString importedContact = QStringLiteral("Jonas Becker");
const QString mueller = QStringLiteral("Müller GmbH");

// The import's file, removed however the coroutine that holds it ends; only a file it wrote.
struct FixtureFile
{
    QString path;
    // Set once the file has been created by this run. It stays false when opening fails, so the
    // destructor leaves a file that was already there alone.
    bool written = false;

    FixtureFile() = default;
    // A copy would remove the file when it went out of scope, while the import may still need it.
    FixtureFile(const FixtureFile &) = delete;
    FixtureFile &operator=(const FixtureFile &) = delete;
    ~FixtureFile()
    {
        if (written)
            QFile::remove(path);
    }
};

// Writes the import file into the user's private temporary folder, readable by the user only,
// never over an existing file. When there is no such folder, the text can't be encoded or the
// write fails, nothing is written and the import's failure to read it is what the check shows.
void writeFixture(FixtureFile &file, const QString &email)
{
    const AssistantChannel::Location folder
        = AssistantChannel::userTemporaryDirectory(AssistantChannel::processEnvironment());
    // The path is set before anything can fail, so the import gets a path to report on even when
    // no file was written. No separator is added between folder and name, so the folder's path has
    // to end with one.
    file.path = QFile::decodeName(QByteArray::fromStdString(folder.path))
        + QStringLiteral("Kunden ") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()
        + QStringLiteral(".csv");
    const std::optional<QByteArray> bytes = clientImportFixture(email);
    if (!folder.found() || !bytes)
        return;
    QFile out(file.path);
    // NewOnly makes opening fail when the path exists, which keeps the promise not to overwrite.
    // The permissions are given at creation, so the file isn't readable by others for a moment
    // first.
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly,
            QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        return;
    }
    // Set before the write, so a file that was only partly written is removed as well.
    file.written = true;
    out.write(*bytes);
}

qsizetype clientCount(const ClientsModel *clients)
{
    return clients ? clients->allClients().size() : 0;
}

QString unsavedDetail(const ClientsModel *clients)
{
    // The count is taken after the wait, when the model may be gone; a null model or context gives
    // a text instead of a crash.
    const Context *context = clients ? clients->context() : nullptr;
    if (!context)
        return QStringLiteral("no context");
    QStringList updated;
    for (const Record *record : context->updatedObjects()) {
        const QString entity = record->entity().name;
        updated.append(entity.isEmpty() ? QStringLiteral("?") : entity);
    }
    // Inserted objects are given as a number and updated ones by entity name. The "3 s" is fixed
    // text and isn't measured here.
    return QStringLiteral("still unsaved after 3 s: %1 inserted, %2 updated")
        .arg(context->insertedObjects().size())
        .arg(listText(updated));
}

// Not a coroutine: GCC 12 released the guarded pointer twice when this lambda was a temporary
// of a co_return co_await.
QCoro::Task<bool> waitUntilSaved(ClientsModel *model)
{
    // The lambda owns a guarded pointer, because it is called again and again while the caller is
    // suspended. A destroyed model makes it false, so the wait ends as not saved.
    return waitUntil([clients = QPointer<ClientsModel>(model)] {
        return clients && clients->context() && !clients->context()->hasChanges();
    });
}

// "their details came through": the first that fails decides.
bool detailsCameThrough(const Client *client)
{
    // The file says "Deutschland" and "€", the client must say "DE" and "EUR": the test covers the
    // translation into codes as well as the copying of the number K-100.
    if (!client || client->number() != QStringLiteral("K-100")
        || client->countryCode() != QStringLiteral("DE")) {
        return false;
    }
    // The list is tested for being empty before first() is called, which needs at least one
    // element. The name is the one joined from the file's columns "Jonas" and "Becker".
    const QList<ContactPerson *> contacts = client->sortedContacts();
    return !contacts.isEmpty() && contacts.first()->name() == importedContact
        && client->currencyCode() == QStringLiteral("EUR");
}

// Expects a live model, since beginImport is called before the first test of the pointers, and the
// person with personEmail already in the store. Without that person no row would count as already
// there.
QCoro::Task<> checkImport(ClientsModel *model, QMainWindow *mainWindow)
{
    // Either can go while the check waits.
    const QPointer<ClientsModel> clients = model;
    const QPointer<QMainWindow> window = mainWindow;
    FixtureFile file;
    writeFixture(file, personEmail);
    // Counted before the import, so the result doesn't depend on how many clients earlier steps
    // left: with two before and five after, three were added.
    const qsizetype before = clientCount(clients);
    clients->beginImport(file.path);
    co_await sleep(milliseconds(900));
    if (!clients || !window)
        co_return;

    // The function needs its namespace in front, because the variable being declared has the same
    // name and already hides it here.
    const QPointer<QWidget> sheet = SelfCheck::sheet(window);
    if (!sheet) {
        // Without a sheet there is nothing to read or press, so one failed check with the import's
        // own reason stands for the rest of the import.
        check(QStringLiteral("Import shows a preview"), false,
            clients->importFailure().value_or(QStringLiteral("no sheet")));
        co_return;
    }
    const QStringList texts = Accessibility::texts(sheet);
    expectContains(
        texts, QStringLiteral("Import Clients"), QStringLiteral("Import shows a preview"));
    expectContains(texts, QStringLiteral("semicolons · Windows Latin 1"),
        QStringLiteral("it reads German Excel's format"));
    expectContains(texts, mueller, QStringLiteral("it lists the rows with umlauts intact"));
    // The three new ones are K-100, Strauß and K-102. The Lovelace row is the duplicate by its
    // e-mail address, and the row of bare semicolons adds to neither number.
    expectContains(texts, QStringLiteral("3 new"), QStringLiteral("it counts the new clients"));
    expectContains(texts, QStringLiteral("1 already there"),
        QStringLiteral("it spots a client you already have"));
    expectContains(texts, QStringLiteral("Unknown country “Narnia”"),
        QStringLiteral("it flags what needs checking"));
    snapshot(sheet, QStringLiteral("clients-import"));

    // The number is part of the button's label, so a preview that counted other than 3 has no
    // button of this name and fails here too.
    const bool pressed = Accessibility::press(QStringLiteral("Import 3 Clients"), sheet);
    check(QStringLiteral("pressing Import imports"), pressed, QStringLiteral("no Import button"));
    co_await sleep(milliseconds(1000));
    if (!clients || !window)
        co_return;

    // Looked up afresh: the pointer from before may still be set for a sheet that is merely
    // hidden.
    check(QStringLiteral("the preview closes"), !SelfCheck::sheet(window),
        QStringLiteral("still open"));
    const QList<Client *> after = clients->allClients();
    const qsizetype added = after.size() - before;
    check(
        QStringLiteral("3 clients were added"), added == 3, QStringLiteral("%1 added").arg(added));
    check(QStringLiteral("the imported clients are selected"), clients->selection().size() == 3,
        QString::number(clients->selection().size()));
    // Found by name in the whole model, so a null result means the row wasn't imported under its
    // company name; the detail then shows two dashes.
    const Client *imported = firstNamed(clients, mueller);
    check(QStringLiteral("their details came through"), detailsCameThrough(imported),
        imported ? imported->number() + u' ' + imported->countryCode() : QStringLiteral("- -"));
    // The model may vanish during this last wait. No test follows, because unsavedDetail accepts
    // null.
    const bool saved = co_await waitUntilSaved(clients);
    check(QStringLiteral("and they're saved"), saved, unsavedDetail(clients));
}

} // namespace

std::optional<QByteArray> clientImportFixture(const QString &email)
{
    // The rows differ on purpose: a company with a contact, a person without a company or number,
    // the duplicate, an empty row, and a country that doesn't exist. Changing one changes the
    // counts and texts checkImport expects.
    const QStringList lines {
        QStringLiteral("Kundennummer;Firma;Vorname;Nachname;E-Mail;Straße;PLZ;Ort;Land;USt-IdNr.;"
                       "Währung"),
        QStringLiteral("K-100;Müller GmbH;Jonas;Becker;jonas.becker@example.com;Hauptstraße 5;"
                       "50667;Köln;Deutschland;DE811234567;€"),
        QStringLiteral(";;Jürgen;Strauß;juergen.strauss@example.com;Am Markt 1;01067;Dresden;"
                       "Deutschland;;EUR"),
        QStringLiteral(";Lovelace Analytics;;;%1;;;;;;").arg(email),
        QStringLiteral(";;;;;;;;;;"),
        QStringLiteral("K-102;Café Zürich AG;;;hallo@example.com;Bahnhofstrasse 1;8001;Zürich;"
                       "Narnia;;CHF"),
    };
    const QString text = lines.join(QStringLiteral("\r\n"));

    UErrorCode status = U_ZERO_ERROR;
    // The deleter closes the converter on each of the returns below, and isn't called when opening
    // failed and the pointer is null.
    const std::unique_ptr<UConverter, decltype(&ucnv_close)> converter(
        ucnv_open("windows-1252", &status), &ucnv_close);
    if (U_FAILURE(status))
        return std::nullopt;
    // A character without a byte stops the conversion instead of becoming "?".
    ucnv_setFromUCallBack(
        converter.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    // Room for the longest encoding of each UTF-16 unit plus a terminating zero. Windows-1252
    // needs one byte per character, so 300 units get 301 bytes.
    QByteArray bytes(text.size() * ucnv_getMaxCharSize(converter.get()) + 1, Qt::Uninitialized);
    const int32_t length = ucnv_fromUChars(converter.get(), bytes.data(), int32_t(bytes.size()),
        reinterpret_cast<const UChar *>(text.utf16()), int32_t(text.size()), &status);
    if (U_FAILURE(status))
        return std::nullopt;
    // The returned length leaves out the terminator, so cutting to it removes the zero and the
    // unused, uninitialized rest.
    bytes.truncate(length);
    return bytes;
}

namespace {

// What the family records, in the order a passing run records it.
QStringList clientsChecks()
{
    // These texts are written out again where the checks run, so a check that is renamed has to be
    // renamed in both places.
    return {
        QStringLiteral("Go › Clients shows the Clients screen"),
        QStringLiteral("with no clients, it says how to start"),
        QStringLiteral("File › New Client is Ctrl+Shift+N"),
        QStringLiteral("New Client adds a selected client"),
        QStringLiteral("it gets the next client number"),
        QStringLiteral("the cursor is in its name"),
        QStringLiteral("typing the name names the client"),
        QStringLiteral("the list shows the new name"),
        QStringLiteral("and it's saved"),
        QStringLiteral("a second New Client adds another"),
        QStringLiteral("left blank, it's discarded"),
        QStringLiteral("a person's name is first and last name"),
        QStringLiteral("Import shows a preview"),
        QStringLiteral("it reads German Excel's format"),
        QStringLiteral("it lists the rows with umlauts intact"),
        QStringLiteral("it counts the new clients"),
        QStringLiteral("it spots a client you already have"),
        QStringLiteral("it flags what needs checking"),
        QStringLiteral("pressing Import imports"),
        QStringLiteral("the preview closes"),
        QStringLiteral("3 clients were added"),
        QStringLiteral("the imported clients are selected"),
        QStringLiteral("their details came through"),
        QStringLiteral("and they're saved"),
        QStringLiteral("searching “koln” finds the client in Köln"),
        QStringLiteral("and hides the others"),
        QStringLiteral("a search with no matches says so"),
        QStringLiteral("Delete asks first"),
        QStringLiteral("pressing Delete deletes"),
        QStringLiteral("the client is gone"),
        QStringLiteral("the inspector previews the address as printed"),
    };
}

} // namespace

QCoro::Task<> checkClients(const Subjects &subjects)
{
    // Declared before the first early return, so the family's names are known even when it can't
    // start.
    declare(clientsChecks());
    const QPointer<ClientsModel> clients = subjects.clients;
    const QPointer<QMainWindow> window = subjects.window;
    // A plain pointer is enough: it is used once, before the first wait.
    Navigator *const navigator
        = subjects.scene.environment ? subjects.scene.environment->navigator() : nullptr;
    if (!clients || !window || !navigator)
        co_return;

    navigator->setSection(SidebarSection::clients);
    co_await sleep(milliseconds(500));
    if (!clients || !window)
        co_return;
    check(QStringLiteral("Go › Clients shows the Clients screen"),
        window->windowTitle() == QStringLiteral("Clients"),
        QStringLiteral("title \"%1\"").arg(window->windowTitle()));
    expectContains(Accessibility::texts(window), QStringLiteral("No Clients Yet"),
        QStringLiteral("with no clients, it says how to start"));
    snapshot(window, QStringLiteral("clients-empty"));

    const std::optional<MenuItem> item
        = menuItem(QStringLiteral("New Client"), QStringLiteral("File"));
    if (!item)
        co_return;
    // The menu and the action are used again several waits later, so they are guarded like the
    // model.
    const QPointer<QMenu> fileMenu = item->menu;
    const QPointer<QAction> newClient = item->action;
    shortcutCheck(QStringLiteral("File › New Client is Ctrl+Shift+N"), newClient,
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N));
    newClient->trigger();
    co_await sleep(milliseconds(600));
    if (!clients || !window)
        co_return;

    QList<Client *> all = clients->allClients();
    check(QStringLiteral("New Client adds a selected client"),
        all.size() == 1 && clients->selection().size() == 1,
        QStringLiteral("%1 clients").arg(all.size()));
    // The steps below call first(), which needs a client in the list.
    if (all.isEmpty())
        co_return;
    // The id is kept rather than the pointer, because the object may be replaced or deleted during
    // the waits; client() finds it again.
    const QUuid firstID = all.first()->id();
    check(QStringLiteral("it gets the next client number"),
        all.first()->number() == QStringLiteral("C-0001"), all.first()->number());

    const QString firstName = QStringLiteral("Northwind Traders");
    // The call records the cursor check and also hands back the field. With the cursor elsewhere
    // it gives null, nothing is typed, and the name check below fails as well.
    if (auto *field = qobject_cast<QLineEdit *>(cursorInNameCheck(window)))
        Typing::insert(field, firstName);
    co_await sleep(milliseconds(1000));
    if (!clients || !window)
        co_return;
    const Client *first = clients->client(firstID);
    check(QStringLiteral("typing the name names the client"), first && first->name() == firstName,
        first ? first->name() : QString());
    expectContains(Accessibility::tableTexts(window), firstName,
        QStringLiteral("the list shows the new name"));
    const bool saved = co_await waitUntilSaved(clients);
    check(QStringLiteral("and it's saved"), saved, QStringLiteral("still unsaved after 3 s"));
    if (!clients || !window)
        co_return;

    // The signal stands in for opening the menu, so whatever is connected to it runs before the
    // action is triggered, as it would for a user.
    if (fileMenu && newClient) {
        emit fileMenu->aboutToShow();
        newClient->trigger();
    }
    co_await sleep(milliseconds(400));
    if (!clients || !window)
        co_return;
    check(QStringLiteral("a second New Client adds another"), clientCount(clients) == 2,
        QString::number(clientCount(clients)));
    // Selecting the first client leaves the new one, which has no name yet. Leaving it is what
    // should discard it, taking the count from 2 back to 1.
    clients->setSelection({firstID});
    co_await sleep(milliseconds(400));
    if (!clients || !window)
        co_return;
    check(QStringLiteral("left blank, it's discarded"), clientCount(clients) == 1,
        QString::number(clientCount(clients)));

    QUuid personID;
    // Filled in through the model, not by typing. It has to come before the import, whose file
    // repeats this e-mail address.
    if (Client *person = clients->newClient()) {
        personID = person->id();
        person->setKind(ClientKind::person);
        person->setFirstName(personFirstName);
        person->setLastName(personLastName);
        person->setEmail(personEmail);
        person->setCity(QStringLiteral("London"));
        person->setCountryCode(QStringLiteral("GB"));
    }
    co_await sleep(milliseconds(1000));
    if (!clients || !window)
        co_return;
    const Client *person = clients->client(personID);
    check(QStringLiteral("a person's name is first and last name"),
        person && person->name() == personFullName, person ? person->name() : QString());
    snapshot(window, QStringLiteral("clients-person"));

    co_await checkImport(clients, window);
    if (!clients || !window)
        co_return;

    // The term has no umlaut and matches the city, while the table is searched for the company's
    // name. Ada Lovelace is in London, so her row must go.
    clients->setSearchText(QStringLiteral("koln"));
    co_await sleep(milliseconds(400));
    if (!clients || !window)
        co_return;
    const QStringList found = Accessibility::tableTexts(window);
    expectContains(found, mueller, QStringLiteral("searching “koln” finds the client in Köln"));
    expectLacks(found, personFullName, QStringLiteral("and hides the others"));
    clients->setSearchText(QStringLiteral("nobody-here"));
    co_await sleep(milliseconds(400));
    if (!clients || !window)
        co_return;
    expectContains(Accessibility::texts(window), QStringLiteral("No Results"),
        QStringLiteral("a search with no matches says so"));
    // Cleared so the deletion and the preview below work with the unfiltered list.
    clients->setSearchText(QString());
    co_await sleep(milliseconds(300));
    if (!clients || !window)
        co_return;

    clients->setSelection({personID});
    clients->requestDelete({personID});
    co_await sleep(milliseconds(600));
    if (!clients || !window)
        co_return;
    // The sheet is guarded because it is used before a wait in which pressing its button can
    // destroy it.
    if (const QPointer<QWidget> sheet = SelfCheck::sheet(window)) {
        expectContains(Accessibility::texts(sheet),
            QStringLiteral("Delete “") + personFullName + QStringLiteral("”?"),
            QStringLiteral("Delete asks first"));
        snapshot(sheet, QStringLiteral("clients-delete"));
        check(QStringLiteral("pressing Delete deletes"),
            Accessibility::press(QStringLiteral("Delete"), sheet),
            QStringLiteral("no Delete button"));
        co_await sleep(milliseconds(800));
        if (!clients || !window)
            co_return;
    } else {
        // The coroutine goes on, since whether the client is still there can be checked without
        // the sheet.
        check(QStringLiteral("Delete asks first"), false, QStringLiteral("no confirmation sheet"));
    }
    QStringList names;
    for (const Client *client : clients->allClients())
        names.append(client->name());
    check(QStringLiteral("the client is gone"), !names.contains(personFullName),
        names.join(QStringLiteral(", ")));

    // Looked up after the deletion and used before the next wait, so a plain pointer will do.
    const Client *muellerClient = firstNamed(clients, mueller);
    if (!muellerClient)
        co_return;
    clients->setSelection({muellerClient->id()});
    co_await sleep(milliseconds(600));
    if (!clients || !window)
        co_return;
    // Postal code and city come from two columns of the file, "50667" and "Köln", and must appear
    // joined in one text.
    expectContains(Accessibility::texts(window), QStringLiteral("50667 Köln"),
        QStringLiteral("the inspector previews the address as printed"));
    snapshot(window, QStringLiteral("clients-list"));
}

} // namespace SelfCheck
