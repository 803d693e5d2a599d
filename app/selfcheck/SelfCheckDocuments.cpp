/*
 * Takes one invoice from an empty list through typing, currency, catalog, discount, fee, saving,
 * undo and leaving, then creates and deletes a quote. Later steps use the results of earlier ones:
 * the expected totals are the sum of what was typed and set before, and the numbering checks rely
 * on exactly one saved invoice. While the editor is open, changes go to the session's document;
 * after saving, the stored invoice is looked up separately by its id. The coroutine sleeps between
 * acting and reading, and ends early when the window is gone or a menu item it needs is missing.
 */
#include "app/selfcheck/SelfCheck.h"

#include "app/selfcheck/Accessibility.h"
#include "app/selfcheck/SelfCheckShared.h"
#include "app/selfcheck/Typing.h"
#include "app/start/AppEnvironment.h"
#include "core/documents/DocumentSession.h"
#include "core/model/Client.h"
#include "core/model/Discount.h"
#include "core/model/Document.h"
#include "core/model/Fee.h"
#include "core/model/LineItem.h"
#include "core/model/TextPreset.h"
#include "core/store/Context.h"
#include "core/values/Money.h"
#include "core/values/Percent.h"
#include "core/values/Quantity.h"
#include "ui/models/clients/ClientsModel.h"
#include "ui/models/documents/DocumentsModel.h"
#include "ui/models/navigation/Navigator.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDate>
#include <QLineEdit>
#include <QLocale>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>

#include <algorithm>

namespace SelfCheck {

namespace {

using std::chrono::milliseconds;

QString documentQuoted(const QString &text)
{
    return u'"' + text + u'"';
}

// Typing into the field that shows `showing`, then leaving it; nothing without such a field.
void typeInto(QWidget *window, const QString &showing, const QString &text)
{
    // The field is found by the text it shows at the moment, so callers pass the value a fresh
    // field displays, formatted the same way as the editor does it.
    if (QLineEdit *field = Typing::field(window, showing)) {
        Typing::replace(field, text);
        endEditing(window);
    }
}

QString sectionName(const Navigator *navigator)
{
    return navigator ? rawValue(navigator->section()) : QStringLiteral("no navigator");
}

bool sectionIs(const Navigator *navigator, SidebarSection section)
{
    // A missing navigator counts as being in the wrong section, so the check fails instead of
    // crashing.
    return navigator && navigator->section() == section;
}

void setSection(Navigator *navigator, SidebarSection section)
{
    if (navigator)
        navigator->setSection(section);
}

QString classNames(const QList<QWidget *> &widgets)
{
    QStringList names;
    for (const QWidget *widget : widgets) {
        // Hidden windows are left out, so the failure detail names what a user would have seen.
        if (widget->isVisible())
            names.append(QString::fromLatin1(widget->metaObject()->className()));
    }
    return names.join(QStringLiteral(", "));
}

QString lineTitles(const QList<LineItem *> &lines, bool quoted)
{
    QStringList titles;
    for (const LineItem *line : lines)
        titles.append(quoted ? documentQuoted(line->title()) : line->title());
    return titles.join(QStringLiteral(", "));
}

LineItem *firstLineTitled(const Document *document, const QString &title)
{
    if (!document)
        return nullptr;
    // Goes through the document's top lines and not their children; with two lines of the same
    // title, the first in sorted order is returned.
    for (LineItem *line : document->sortedItems()) {
        if (line->title() == title)
            return line;
    }
    return nullptr;
}

QAction *undoAction(QMainWindow *window)
{
    QMenu *edit = menuBarMenu(window, QStringLiteral("Edit"));
    if (!edit)
        return nullptr;
    // Sent before the actions are read, so that a menu which updates itself on opening has done
    // so. The title must be exactly "Undo".
    emit edit->aboutToShow();
    for (QAction *action : edit->actions()) {
        if (actionTitle(action) == QStringLiteral("Undo"))
            return action;
    }
    return nullptr;
}

} // namespace

void checkEditorToolbar(QWidget *window)
{
    // Read as a screen reader reads them: a button without a name is one nobody can find.
    QWidget *toolbar = nullptr;
    if (window) {
        // Several editors can leave toolbars of this object name behind. Hidden ones are skipped,
        // and of several visible ones the last is used.
        for (QWidget *each : window->findChildren<QWidget *>(QStringLiteral("editorToolbar"))) {
            if (each->isVisible())
                toolbar = each;
        }
    }
    QStringList names;
    if (toolbar) {
        Accessibility::visit(toolbar, [&names](const Accessibility::Element &element) {
            // Accessible elements without an interface are passed over, and so are those that
            // aren't buttons, such as labels that happen to have the same text.
            if (element.interface && qobject_cast<QAbstractButton *>(element.interface->object()))
                names.append(element.label());
            return false;
        });
    }
    const QStringList expected {
        QStringLiteral("Email"), QStringLiteral("Preview"), QStringLiteral("Save")};
    // Order and further buttons don't matter, but the three names must be there. Without a toolbar
    // the list is empty and the check fails.
    const bool named = std::all_of(expected.cbegin(), expected.cend(),
        [&names](const QString &name) { return names.contains(name); });
    check(QStringLiteral("the editor's buttons are named for what they do"), named,
        toolbar ? listText(names) : QStringLiteral("no toolbar"));
}

QCoro::Task<> checkDocuments(DocumentsModel *documents, QMainWindow *window)
{
    // Convenience for callers without a clients model: it is taken from the shared environment and
    // is null when there is none.
    AppEnvironment *const environment = AppEnvironment::shared();
    co_await checkDocuments(documents, window, environment ? environment->clients() : nullptr);
}

namespace {

// What the family records, in the order a passing run records it.
QStringList documentsChecks()
{
    return {
        QStringLiteral("with no invoices, it says how to start"),
        QStringLiteral("File › New Invoice is Ctrl+N"),
        QStringLiteral("New Invoice opens the editor"),
        QStringLiteral("the cursor is in the first line"),
        QStringLiteral("typing names the line"),
        QStringLiteral("Return adds a line"),
        QStringLiteral("and moves the cursor to it"),
        QStringLiteral("typing names the second line"),
        QStringLiteral("a typed quantity and price are read right"),
        QStringLiteral("a client's other currency is suggested"),
        QStringLiteral("the client's address shows"),
        QStringLiteral("Use EUR switches the currency"),
        QStringLiteral("the document is in EUR"),
        QStringLiteral("the catalog chooser lists the catalog"),
        QStringLiteral("choosing an item adds it"),
        QStringLiteral("the catalog line copies price, unit and tax"),
        QStringLiteral("a sub-item sits under its line"),
        QStringLiteral("a typed discount is read right"),
        QStringLiteral("the totals add up"),
        QStringLiteral("the total is shown"),
        QStringLiteral("tax shows what it's charged on"),
        QStringLiteral("the discount is listed"),
        QStringLiteral("the editor's buttons are named for what they do"),
        QStringLiteral("File › Save is Ctrl+S"),
        QStringLiteral("Save saves"),
        QStringLiteral("the saved invoice keeps its total"),
        QStringLiteral("the title bar says it's saved"),
        QStringLiteral("Undo takes back an added line"),
        QStringLiteral("leaving with unsaved changes stays put"),
        QStringLiteral("and asks to save"),
        QStringLiteral("Cancel keeps editing"),
        QStringLiteral("Save, then it leaves"),
        QStringLiteral("and the change was saved"),
        QStringLiteral("the list shows the invoice"),
        QStringLiteral("with its client"),
        QStringLiteral("and its total"),
        QStringLiteral("the next invoice gets the next number"),
        QStringLiteral("Don't Save leaves nothing behind"),
        QStringLiteral("and its number is free again"),
        QStringLiteral("File › New Quote is Ctrl+Meta+N"),
        QStringLiteral("New Quote opens a quote"),
        QStringLiteral("a quote has a validity date"),
        QStringLiteral("deleting a quote asks first"),
        QStringLiteral("the quote is deleted"),
        QStringLiteral("everything is saved"),
    };
}

} // namespace

// The window may close during the run, but `documents` and `clients` are held as plain pointers
// and must outlive the coroutine. Expects a store without invoices or quotes, and "Müller GmbH"
// among the clients for the currency steps.
QCoro::Task<> checkDocuments(DocumentsModel *documents, QMainWindow *window, ClientsModel *clients)
{
    declare(documentsChecks());
    if (!documents || !window)
        co_return;
    const QPointer<QMainWindow> main = window;
    Navigator *const navigator = documents->navigator();
    // Read once, so the expected numbers agree with each other: in 2030 they are INV-2030-001,
    // INV-2030-002 and Q-2030-001.
    const QString year = QString::number(QDate::currentDate().year());
    const QString firstInvoice = QStringLiteral("INV-") + year + QStringLiteral("-001");
    const QString secondInvoice = QStringLiteral("INV-") + year + QStringLiteral("-002");
    const QString firstQuote = QStringLiteral("Q-") + year + QStringLiteral("-001");
    const QString noSession = QStringLiteral("no session");
    // The default locale, used to format the values that are searched for on screen.
    const QLocale locale;
    setSection(navigator, SidebarSection::invoices);
    co_await sleep(milliseconds(500));
    if (!main)
        co_return;

    expectContains(Accessibility::texts(main), QStringLiteral("No Invoices Yet"),
        QStringLiteral("with no invoices, it says how to start"));
    const std::optional<MenuItem> newInvoice
        = menuItem(QStringLiteral("New Invoice"), QStringLiteral("File"));
    if (!newInvoice)
        co_return;
    shortcutCheck(QStringLiteral("File › New Invoice is Ctrl+N"), newInvoice->action,
        QKeySequence(Qt::CTRL | Qt::Key_N));
    newInvoice->action->trigger();
    co_await sleep(milliseconds(900));
    if (!main)
        co_return;

    // Guarded, because the session ends when the editor is left further down, while the lambdas
    // below still refer to it.
    const QPointer<DocumentSession> session = documents->session();
    if (!session) {
        check(QStringLiteral("New Invoice opens the editor"), false, noSession);
        co_return;
    }
    // The session's copy of the document lives as long as the session.
    const auto document = [&session]() -> Document * {
        return session ? session->document() : nullptr;
    };
    // Reads the lines anew at each call, so no line pointer is carried across a wait. Without a
    // session the list is empty.
    const auto topLines = [&document] {
        return document() ? document()->sortedItems() : QList<LineItem *>();
    };
    check(QStringLiteral("New Invoice opens the editor"),
        main->windowTitle() == QStringLiteral("Invoice ") + firstInvoice,
        QStringLiteral("title ") + documentQuoted(main->windowTitle()));

    // Typing goes to whatever has the focus, so the new line's field must have it first. The
    // result is dropped: when the wait runs out, the cursor check below reports it.
    co_await waitUntil(
        [window] { return Typing::focusedText(window) != nullptr; }, milliseconds(5000));
    if (!main)
        co_return;
    Typing::insertAtFocus(main, QStringLiteral("Brand workshop"));
    cursorInNameCheck(main, QStringLiteral("the cursor is in the first line"));
    co_await sleep(milliseconds(300));
    if (!main)
        co_return;

    const QString firstTitle = topLines().isEmpty() ? QString() : topLines().first()->title();
    check(QStringLiteral("typing names the line"), firstTitle == QStringLiteral("Brand workshop"),
        firstTitle);
    // Return must move the cursor on, not just keep it in a field.
    const QPointer<QWidget> returnedIn = Typing::focusedText(main);
    Typing::pressReturnAtFocus(main);
    co_await sleep(milliseconds(500));
    if (!main)
        co_return;

    check(QStringLiteral("Return adds a line"), topLines().size() == 2,
        QStringLiteral("%1 lines").arg(topLines().size()));
    Typing::insertAtFocus(main, QStringLiteral("Follow-up call"));
    // Three cases: the same field still has the cursor, which fails here; another one has it,
    // which cursorInNameCheck confirms; or none has, which it records as a failure. If the old
    // field was destroyed, its guarded pointer is null and can't equal the new one.
    if (QWidget *const moved = Typing::focusedText(main); moved && moved == returnedIn) {
        check(QStringLiteral("and moves the cursor to it"), false,
            focusDescription() + QStringLiteral(", still where Return was pressed"));
    } else {
        cursorInNameCheck(main, QStringLiteral("and moves the cursor to it"));
    }
    co_await sleep(milliseconds(300));
    if (!main)
        co_return;

    const QString lastTitle = topLines().isEmpty() ? QString() : topLines().last()->title();
    check(QStringLiteral("typing names the second line"),
        lastTitle == QStringLiteral("Follow-up call"), lineTitles(topLines(), true));
    // Quantities are counted in thousandths, so 1000 is the 1 a new line shows, and "2,5" with a
    // decimal comma must be read as 2500.
    typeInto(main, Quantity::format(1000, locale), QStringLiteral("2,5"));
    const QString currency = document() ? document()->currencyCode().toUpper() : QString();
    // The price field is found by its zero in the document's currency. A typed 800 becomes 80000
    // minor units, at two decimals.
    typeInto(main, Money(0, currency).editingText(locale), QStringLiteral("800"));
    co_await sleep(milliseconds(400));
    if (!main)
        co_return;

    // The first line is remembered by id, so it is found again after other lines are added or
    // sorted around it.
    const QUuid firstLineID = topLines().isEmpty() ? QUuid() : topLines().first()->uuid();
    const auto firstLine = [&topLines, &firstLineID]() -> LineItem * {
        for (LineItem *line : topLines()) {
            // Without lines the remembered id is null; the test keeps it from matching a line
            // whose own id is null.
            if (!firstLineID.isNull() && line->uuid() == firstLineID)
                return line;
        }
        return nullptr;
    };
    {
        const LineItem *line = firstLine();
        const qint64 quantity = line ? line->quantityThousandths() : 0;
        const qint64 price = line ? line->unitPriceMinorUnits() : 0;
        check(QStringLiteral("a typed quantity and price are read right"),
            quantity == 2500 && price == 80000, QStringLiteral("%1 × %2").arg(quantity).arg(price));
    }

    // Without this client or a session the currency and address checks are skipped unrecorded, and
    // the run goes on in the document's first currency.
    if (Client *muller = firstNamed(clients, QStringLiteral("Müller GmbH")); muller && session) {
        // Read before the wait, so the client isn't touched after it.
        const QString place = muller->postalCode() + u' ' + muller->city();
        session->setClient(muller);
        co_await sleep(milliseconds(500));
        if (!main)
            co_return;
        const QStringList texts = Accessibility::texts(main);
        expectContains(texts, QStringLiteral("Müller GmbH usually pays in EUR"),
            QStringLiteral("a client's other currency is suggested"));
        expectContains(texts, place, QStringLiteral("the client's address shows"));
        check(QStringLiteral("Use EUR switches the currency"),
            Accessibility::press(QStringLiteral("Use EUR"), main), QStringLiteral("no button"));
        co_await sleep(milliseconds(400));
        if (!main)
            co_return;
        // The code alone isn't enough: the suggestion must be gone too, or the editor would go on
        // offering the currency it already uses.
        const QString code = document() ? document()->currencyCode() : QString();
        check(QStringLiteral("the document is in EUR"),
            code == QStringLiteral("EUR") && session && !session->suggestedCurrency(), code);
    }

    const std::optional<MenuItem> fromCatalog
        = menuItem(QStringLiteral("Add Item from Catalog…"), QStringLiteral("Document"));
    if (!fromCatalog)
        co_return;
    fromCatalog->action->trigger();
    co_await sleep(milliseconds(700));
    if (!main)
        co_return;
    // One item is looked for in the list and another is chosen, so the first check shows that the
    // list has more than the item that gets pressed.
    if (QWidget *chooser = popover()) {
        expectContains(Accessibility::texts(chooser), QStringLiteral("Website hosting"),
            QStringLiteral("the catalog chooser lists the catalog"));
        check(QStringLiteral("choosing an item adds it"),
            Accessibility::pressContaining(QStringLiteral("Logo design"), chooser),
            QStringLiteral("no item button"));
        co_await sleep(milliseconds(600));
        if (!main)
            co_return;
    } else {
        // This name isn't in documentsChecks, which lists a passing run. The run goes on, and the
        // check of the catalog line below then fails as well.
        check(
            QStringLiteral("Ctrl+Shift+K opens the catalog chooser"), false, classNames(windows()));
    }
    {
        const LineItem *line = firstLineTitled(document(), QStringLiteral("Logo design"));
        // 125050 minor units are 1,250.50 and 1900 basis points are 19%. A missing line gives "-1
        // - -1", so it can't be mistaken for one with zero values.
        check(QStringLiteral("the catalog line copies price, unit and tax"),
            line && line->unitPriceMinorUnits() == 125050 && line->unit() == QStringLiteral("hour")
                && line->vatBasisPoints() == 1900,
            line ? QStringLiteral("%1 %2 %3")
                       .arg(QString::number(line->unitPriceMinorUnits()), line->unit(),
                           QString::number(line->vatBasisPoints()))
                 : QStringLiteral("-1 - -1"));
    }

    if (LineItem *line = firstLine(); line && session) {
        const QList<LineItem *> subLines = line->sortedChildren();
        // The first argument is the last sub-line, or null when there is none yet; the second is
        // the line it belongs under. The new line needs the focus, because the text is typed
        // wherever the cursor is.
        documents->focus(session->addLine(subLines.isEmpty() ? nullptr : subLines.last(), line));
        co_await sleep(milliseconds(600));
        if (!main)
            co_return;
        Typing::insertAtFocus(main, QStringLiteral("Workshop prep"));
        co_await sleep(milliseconds(300));
        if (!main)
            co_return;
        // Fetched again after the waits, through the id of the first line.
        const QList<LineItem *> under
            = firstLine() ? firstLine()->sortedChildren() : QList<LineItem *>();
        check(QStringLiteral("a sub-item sits under its line"),
            lineTitles(under, false) == QStringLiteral("Workshop prep"), lineTitles(under, false));
        // Set in the model, 50.00, so that the sub-line counts in the totals below.
        if (!under.isEmpty())
            under.first()->setUnitPriceMinorUnits(5000);
    }

    const std::optional<MenuItem> addDiscount
        = menuItem(QStringLiteral("Add Discount"), QStringLiteral("Document"));
    if (!addDiscount)
        co_return;
    addDiscount->action->trigger();
    co_await sleep(milliseconds(500));
    if (!main)
        co_return;
    // Found by the zero percent a new discount shows. Percentages are stored in basis points, so
    // the typed 10 must come back as 1000.
    typeInto(main, Percent::format(0), QStringLiteral("10"));
    co_await sleep(milliseconds(400));
    if (!main)
        co_return;
    {
        const QList<Discount *> discounts
            = document() ? document()->sortedDiscounts() : QList<Discount *>();
        // -1 stands for no discount at all, to tell it from one that was read as 0.
        const qint32 points = discounts.isEmpty() ? -1 : discounts.first()->basisPoints();
        check(QStringLiteral("a typed discount is read right"), points == 1000,
            QString::number(points));
    }

    if (session) {
        // Added after the discount check and given 50.00 directly. It raises the net but not the
        // subtotal, as the totals below show.
        Fee *fee = session->addFee();
        fee->setTitle(QStringLiteral("Travel"));
        fee->setAmountMinorUnits(5000);
    }
    co_await sleep(milliseconds(500));
    if (!main || !session)
        co_return;

    // 2.5 × 800.00 is 2,000.00; with 50.00 for the sub-line and 1,250.50 from the catalog the
    // subtotal is 3,300.50. A tenth of it, 330.05, comes off, and the fee of 50.00 is added
    // undiscounted: 3,020.45. The follow-up line has no price and adds nothing.
    const Totals::Result totals = session->totals();
    check(QStringLiteral("the totals add up"),
        totals.subtotal == 330050 && totals.totalDiscount == 33005 && totals.net == 302045,
        QStringLiteral("subtotal %1 discount %2 net %3")
            .arg(totals.subtotal)
            .arg(totals.totalDiscount)
            .arg(totals.net));
    // Formatted now and kept, because the same text is looked for again in the invoice list after
    // the editor has closed.
    const QString totalText
        = document() ? document()->money(totals.total).formatted(locale) : QString();
    const QString netText
        = document() ? document()->money(totals.net).formatted(locale) : QString();
    {
        const QStringList texts = Accessibility::texts(main);
        expectContains(texts, totalText, QStringLiteral("the total is shown"));
        // The tax is expected on the whole net, with the fee included and the discount taken off.
        expectContains(texts, QStringLiteral("on ") + netText,
            QStringLiteral("tax shows what it's charged on"));
        expectContains(
            texts, QStringLiteral("Discount 10%"), QStringLiteral("the discount is listed"));
    }
    // Made taller for the pictures, so more of the editor fits in, and set to a height of 760 once
    // both are taken.
    resize(main, QSize(1180, 1100));
    co_await sleep(milliseconds(400));
    if (!main)
        co_return;

    snapshot(main, QStringLiteral("invoice-editor"));
    scrollToBottom(main);
    co_await sleep(milliseconds(300));
    if (!main)
        co_return;
    snapshot(main, QStringLiteral("invoice-totals"));
    resize(main, QSize(1180, 760));

    if (Document *invoice = document()) {
        invoice->setOutroText(QStringLiteral("Thanks for the great collaboration!"));
        // The preset goes into the model's own context, while the outro text goes into the
        // session's document, so the save that follows has changes in two places to write.
        auto *preset = documents->context()->insertNew<TextPreset>();
        preset->setKind(TextPresetKind::outro);
        preset->setTitle(QStringLiteral("Thanks"));
        preset->setText(invoice->outroText());
    }
    checkEditorToolbar(main);
    const std::optional<MenuItem> save = menuItem(QStringLiteral("Save"), QStringLiteral("File"));
    if (!save)
        co_return;
    {
        // The count is tested before the first key is read, since an empty sequence has none.
        const QKeySequence shortcut = save->action->shortcut();
        const QString has = shortcut.toString(QKeySequence::PortableText);
        check(QStringLiteral("File › Save is Ctrl+S"),
            shortcut.count() == 1 && shortcut[0].key() == Qt::Key_S,
            has.isEmpty() ? QStringLiteral("none") : has);
    }
    save->action->trigger();
    co_await sleep(milliseconds(600));
    if (!main)
        co_return;

    // Four conditions, because the session and the store keep their changes separately: neither
    // may have any left, and the invoice must no longer count as new.
    check(QStringLiteral("Save saves"),
        session && !session->hasChanges() && !session->isNew()
            && !documents->context()->hasChanges(),
        QStringLiteral("unsaved"));
    // The list was empty at the start, so its first invoice is the one just saved. Its id is kept,
    // and savedInvoice looks up the stored document at each call.
    const QList<Document *> savedInvoices = documents->documents({DocumentKind::invoice});
    const QUuid savedID = savedInvoices.isEmpty() ? QUuid() : savedInvoices.first()->uuid();
    const auto savedInvoice = [documents, &savedID] {
        return savedID.isNull() ? nullptr : documents->document(savedID);
    };
    {
        // Compares the total stored with the invoice with the one calculated before saving; -1
        // means there is no saved invoice.
        const qint64 cached = savedInvoice() ? savedInvoice()->cachedTotalMinorUnits() : -1;
        check(QStringLiteral("the saved invoice keeps its total"), cached == totals.total,
            QString::number(cached));
    }
    expectContains(Accessibility::texts(main), QStringLiteral("Saved"),
        QStringLiteral("the title bar says it's saved"));

    // Counted just before adding, so the comparison holds whatever number of lines the earlier
    // steps produced.
    const qsizetype linesBefore = document() ? document()->linesInOrder().size() : 0;
    documents->addItem();
    co_await sleep(milliseconds(400));
    if (!main)
        co_return;
    // Editing ends before the Edit menu is asked, so Undo isn't aimed at the text of the field the
    // new line opened.
    endEditing(main);
    if (QAction *undo = undoAction(main))
        undo->trigger();
    co_await sleep(milliseconds(400));
    if (!main)
        co_return;
    {
        const qsizetype lines = document() ? document()->linesInOrder().size() : 0;
        const QString number = document() ? document()->number() : QString();
        // The number is compared too: undoing more than the added line could also take back the
        // invoice's number.
        check(QStringLiteral("Undo takes back an added line"),
            lines == linesBefore && number == firstInvoice,
            QStringLiteral("%1 lines, was %2; number %3")
                .arg(lines)
                .arg(linesBefore)
                .arg(documentQuoted(number)));
    }

    if (!topLines().isEmpty())
        topLines().last()->setTitle(QStringLiteral("Follow-up call (1 hour)"));
    co_await sleep(milliseconds(300));
    // Leaving is tried with the change unsaved, so the editor has to hold the section back and
    // ask.
    setSection(navigator, SidebarSection::clients);
    co_await sleep(milliseconds(700));
    if (!main)
        co_return;

    check(QStringLiteral("leaving with unsaved changes stays put"),
        sectionIs(navigator, SidebarSection::invoices) && documents->session(),
        sectionName(navigator));
    if (QWidget *question = sheet(main)) {
        expectContains(Accessibility::texts(question),
            QStringLiteral("Save changes to Invoice ") + firstInvoice + u'?',
            QStringLiteral("and asks to save"));
        const bool pressed = Accessibility::press(QStringLiteral("Cancel"), question);
        // Stays false when there was no button, and the detail then tells a missing Cancel from a
        // question that didn't close.
        bool answered = false;
        // Waits for the sheet to go instead of sleeping, because a press that is accepted doesn't
        // yet mean the question was answered. A closed window ends it as false, and the test below
        // leaves before anything is recorded.
        if (pressed)
            answered = co_await waitUntil([&main] { return main && !sheet(main); });
        if (!main)
            co_return;
        check(QStringLiteral("Cancel keeps editing"),
            answered && documents->session() && sectionIs(navigator, SidebarSection::invoices),
            !pressed ? QStringLiteral("no Cancel to press")
                     : (!answered ? QStringLiteral("the question stays") : QString()));
    } else {
        check(QStringLiteral("leaving with unsaved changes asks to save"), false,
            QStringLiteral("no alert"));
    }
    // The second attempt to leave. Cancel kept both the session and the change, so the same
    // question comes again and is answered with Save.
    setSection(navigator, SidebarSection::clients);
    co_await sleep(milliseconds(700));
    if (!main)
        co_return;

    if (QWidget *question = sheet(main)) {
        (void)Accessibility::press(QStringLiteral("Save"), question);
        co_await sleep(milliseconds(700));
        if (!main)
            co_return;
    }
    // Also covers the press, whose result was dropped: without it the section stays on invoices
    // and the session stays open.
    check(QStringLiteral("Save, then it leaves"),
        sectionIs(navigator, SidebarSection::clients) && !documents->session(),
        sectionName(navigator));
    {
        // Read from the stored invoice, since the session and its copy are gone by now.
        const QList<LineItem *> lines
            = savedInvoice() ? savedInvoice()->sortedItems() : QList<LineItem *>();
        const QString title = lines.isEmpty() ? QString() : lines.last()->title();
        check(QStringLiteral("and the change was saved"),
            title == QStringLiteral("Follow-up call (1 hour)"), title);
    }
    setSection(navigator, SidebarSection::invoices);
    co_await sleep(milliseconds(600));
    if (!main)
        co_return;

    {
        const QStringList rows = Accessibility::tableTexts(main);
        expectContains(rows, firstInvoice, QStringLiteral("the list shows the invoice"));
        expectContains(rows, QStringLiteral("Müller GmbH"), QStringLiteral("with its client"));
        // The renamed line didn't alter an amount, so the text formatted in the editor still
        // applies.
        expectContains(rows, totalText, QStringLiteral("and its total"));
    }
    snapshot(main, QStringLiteral("invoice-list"));
    newInvoice->action->trigger();
    co_await sleep(milliseconds(700));
    if (!main)
        co_return;

    // Asks the model for the session now open; the one guarded at the top belonged to the first
    // invoice. Empty without a session.
    const auto openNumber = [documents] {
        const DocumentSession *open = documents->session();
        return open && open->document() ? open->document()->number() : QString();
    };
    {
        const QString number = openNumber();
        check(QStringLiteral("the next invoice gets the next number"), number == secondInvoice,
            number);
    }
    documents->requestClose({});
    co_await sleep(milliseconds(600));
    if (!main)
        co_return;
    // A question isn't required here: if the untouched invoice closes without one, the count below
    // still decides.
    if (QWidget *question = sheet(main)) {
        (void)Accessibility::press(QStringLiteral("Don't Save"), question);
        co_await sleep(milliseconds(600));
        if (!main)
            co_return;
    }
    {
        const qsizetype count = documents->documents({DocumentKind::invoice}).size();
        // One invoice must be left, the saved one, and no editor may be open.
        check(QStringLiteral("Don't Save leaves nothing behind"),
            count == 1 && !documents->session(), QStringLiteral("%1 invoices").arg(count));
    }
    newInvoice->action->trigger();
    co_await sleep(milliseconds(700));
    if (!main)
        co_return;
    {
        const QString number = openNumber();
        // The discarded invoice had this number too, so a counter that simply moved on would give
        // 003 here.
        check(QStringLiteral("and its number is free again"), number == secondInvoice, number);
    }
    // Discarded before closing, so that there is nothing left to ask about or keep.
    if (DocumentSession *open = documents->session())
        open->discard();
    documents->close();

    const std::optional<MenuItem> newQuote
        = menuItem(QStringLiteral("New Quote"), QStringLiteral("File"));
    if (!newQuote)
        co_return;
    shortcutCheck(QStringLiteral("File › New Quote is Ctrl+Meta+N"), newQuote->action,
        QKeySequence(Qt::CTRL | Qt::META | Qt::Key_N));
    newQuote->action->trigger();
    co_await sleep(milliseconds(800));
    if (!main)
        co_return;
    // Quotes are numbered on their own: this one is 001 although an invoice already has that
    // number. The action must also switch the section, which was invoices.
    check(QStringLiteral("New Quote opens a quote"),
        sectionIs(navigator, SidebarSection::quotes)
            && main->windowTitle() == QStringLiteral("Quote ") + firstQuote,
        main->windowTitle());
    expectContains(Accessibility::texts(main), QStringLiteral("Valid until"),
        QStringLiteral("a quote has a validity date"));
    if (const DocumentSession *open = documents->session(); open && open->document()) {
        open->document()->setTitle(QStringLiteral("Website redesign"));
        const QList<LineItem *> lines = open->document()->sortedItems();
        if (!lines.isEmpty())
            lines.first()->setTitle(QStringLiteral("Design phase"));
    }
    // Saved before closing, so that the list has a quote to delete.
    documents->save();
    documents->close();
    co_await sleep(milliseconds(500));
    if (!main)
        co_return;

    // Without a saved quote the deletion checks go unrecorded. The list is fetched again after the
    // question, because the pointers in this one may no longer be valid.
    if (const QList<Document *> quotes = documents->documents({DocumentKind::quote});
        !quotes.isEmpty()) {
        documents->requestDelete({quotes.first()->uuid()});
        co_await sleep(milliseconds(600));
        if (!main)
            co_return;
        if (QWidget *question = sheet(main)) {
            expectContains(Accessibility::texts(question),
                QStringLiteral("Delete Quote ") + firstQuote + u'?',
                QStringLiteral("deleting a quote asks first"));
            (void)Accessibility::press(QStringLiteral("Delete"), question);
            co_await sleep(milliseconds(600));
            if (!main)
                co_return;
        }
        // Checked even when no question appeared, so a quote that is still there shows up as a
        // failure.
        check(QStringLiteral("the quote is deleted"),
            documents->documents({DocumentKind::quote}).isEmpty(), QString());
    }

    Context *const context = documents->context();
    // Waits on the whole context, so the preset and the deletion must have been written as well as
    // the invoice.
    const bool saved = co_await waitUntil([context] { return !context->hasChanges(); });
    check(QStringLiteral("everything is saved"), saved, QStringLiteral("unsaved changes"));
}

} // namespace SelfCheck
