/*
 * Runs the document header widget on real sessions over an in-memory store and reads the results
 * from both the session's document and the child widgets, which it finds by object name. A test
 * gets its session from newSession (unsaved document) or opened (stored document), builds the
 * widget with header, and, where it needs input, acts through type, choose, pick or a date field.
 * It then calls settle before it asserts, so that pending changes in the session's context are
 * processed first. Expected defaults trace back to the business the fixture seeds: euro, German
 * and 14 days. Sessions are declared before their views, so a view is destroyed before the session
 * it points to.
 */
#include "ui/views/editor/DocumentHeader.h"

#include "ui/views/editor/ClientChooser.h"
#include "ui/views/widgets/EditorHeading.h"
#include "ui/views/widgets/PaymentTermsPicker.h"

#include "core/documents/DayCalendar.h"
#include "core/documents/DocumentSession.h"
#include "core/model/Business.h"
#include "core/model/Client.h"
#include "core/model/DeliveryKind.h"
#include "core/model/Document.h"
#include "core/model/LineItem.h"
#include "core/model/TaxRate.h"
#include "tests/core/model/RecordTesting.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// The fixed time at which new documents are made, so tests can expect March 10, 2025. Noon UTC
// falls on that same day in every zone less than twelve hours ahead of UTC and up to twelve hours
// behind.
const QDateTime kNow(QDate(2025, 3, 10), QTime(12, 0), QTimeZone::utc());

class DocumentHeaderTest : public ::testing::Test
{
protected:
    DocumentHeaderTest()
    {
        business = store.insert<Business>();
        business->setCurrencyCode(QStringLiteral("EUR"));
        business->setLanguageCode(QStringLiteral("de"));
        business->setPaymentTermsDays(14);
        business->setCountryCode(QStringLiteral("DE"));
        TaxRate *rate = store.insert<TaxRate>();
        // 1900 basis points are 19 percent.
        rate->setBasisPoints(1900);
        rate->setIsDefault(true);
        // Saved here so that sessions opened later find these records stored, not just pending in
        // the store's context.
        store.context()->save();
    }

    // Without a client the document starts with none chosen, which the header must also be able to
    // show. The store's context is the parent of the session's own, so the store has to outlive
    // the session.
    std::unique_ptr<DocumentSession> newSession(DocumentKind kind, const Client *client = nullptr)
    {
        return DocumentSession::newDocument(kind, client, store.context(), kNow);
    }

    // A saved document, opened in a session that has no changes.
    std::unique_ptr<DocumentSession> opened(DocumentKind kind, const QString &number,
        const std::function<void(Document *)> &adjust = {})
    {
        // The draft session exists only to get the record stored. Its document belongs to its own
        // context, so the saved record is looked up again by object ID and a second session is
        // opened on that one.
        auto draft = newSession(kind);
        draft->document()->setNumber(number);
        // Runs before the save, so what it sets is part of the stored state and does not count as
        // a change in the returned session.
        if (adjust)
            adjust(draft->document());
        draft->save();
        auto *saved = static_cast<Document *>(
            store.context()->existingObject(draft->document()->objectID()));
        return DocumentSession::openingDocument(*saved);
    }

    // The store keeps the record; callers get a plain pointer. A test that sets more fields on the
    // client afterwards has to save the context again.
    Client *client(const QString &name)
    {
        auto *made = store.insert<Client>();
        made->setName(name);
        store.context()->save();
        return made;
    }

    // Showing the widget makes its layouts run, so that widths, positions and list rows have real
    // values when a test measures or clicks them. The caller owns the header and must keep the
    // session alive as long.
    static std::unique_ptr<DocumentHeader> header(DocumentSession *session)
    {
        auto made = std::make_unique<DocumentHeader>(session);
        made->resize(760, made->sizeHint().height());
        made->show();
        return made;
    }

    // Searches all descendants and gives null when no child has both this object name and this
    // type. Some tests rely on the null, as for kinds without a title field.
    template<class T>
    static T *find(const DocumentHeader &header, const char *name)
    {
        return header.findChild<T *>(QLatin1String(name));
    }

    // A widget that was never made counts as not shown, the same as a hidden one. isVisibleTo asks
    // about the state within the header, so the answer does not depend on whether the window
    // itself is on screen.
    static bool shows(const DocumentHeader &header, const char *name)
    {
        const QWidget *widget = find<QWidget>(header, name);
        return widget && widget->isVisibleTo(&header);
    }

    // Handles the pending changes now instead of waiting for the event loop. Call it after an edit
    // and before reading labels or fields that follow from the document.
    static void settle(DocumentSession *session) { session->context()->processPendingChanges(); }

    // What a user's choice in a picker does.
    static void choose(QComboBox *picker, int index)
    {
        // Setting the index from code does not emit activated, which Qt keeps for the user's own
        // choices, so the signal is emitted by hand. It also goes out when the index was already
        // current, which is how a test picks the same entry again.
        picker->setCurrentIndex(index);
        emit picker->activated(index);
    }

    static void type(QLineEdit *field, const QString &text)
    {
        field->setFocus();
        // With everything selected, the first key replaces the old text instead of adding to it.
        field->selectAll();
        // keyClicks with an empty text would send no key at all and leave the old number standing;
        // Backspace deletes the selection.
        if (text.isEmpty())
            QTest::keyClick(field, Qt::Key_Backspace);
        else
            QTest::keyClicks(field, text);
    }

    // Picks the client in the header's chooser with a click on its row.
    static void pick(DocumentHeader &header, const Client *client)
    {
        // Opens the chooser, finds the client's row, and clicks it. The helper returns void
        // because the ASSERT macros need that; a failed one leaves only this helper, and the
        // calling test goes on.
        header.chooseClient();
        ClientChooser *chooser = header.clientChooser();
        ASSERT_NE(chooser, nullptr);
        const QList<ClientChooser::Entry> &entries = chooser->shown();
        // Clients are compared by uuid and not by pointer, so the match holds even when the
        // chooser's entry is another object for the same record.
        const auto at = std::find_if(
            entries.cbegin(), entries.cend(), [client](const ClientChooser::Entry &entry) {
                return entry.client->uuid() == client->uuid();
            });
        ASSERT_NE(at, entries.cend());
        QListView *list = chooser->list();
        // The position among the shown entries is used as the row of the list's model, so both
        // must have the same order. visualRect gives viewport coordinates, which is why the click
        // goes to the viewport and not to the list.
        const QRect row = list->visualRect(list->model()->index(int(at - entries.cbegin()), 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
        // Objects released with deleteLater stay until the event loop handles them. This delivers
        // those deletions now, so a test can check right away that the chooser is gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Reads the texts in the first column from top to bottom. Empty cells and cells with something
    // other than a QLabel are skipped, so a row without a label, such as the delivery picker's,
    // adds nothing to the list. The widget named headerGrid must have a grid layout, as the cast
    // is not checked.
    static QStringList gridLabels(const DocumentHeader &header)
    {
        auto *grid = static_cast<QGridLayout *>(find<QWidget>(header, "headerGrid")->layout());
        QStringList labels;
        for (int row = 0; row < grid->rowCount(); ++row) {
            QLayoutItem *item = grid->itemAtPosition(row, 0);
            if (auto *label = item ? qobject_cast<QLabel *>(item->widget()) : nullptr)
                labels.append(label->text());
        }
        return labels;
    }

    // Tells how many grid columns the delivery picker covers; 2 means it takes the label column
    // and the field column together. The other three values are only there because getItemPosition
    // fills them all.
    static int deliverySpan(const DocumentHeader &header)
    {
        auto *grid = static_cast<QGridLayout *>(find<QWidget>(header, "headerGrid")->layout());
        int row = 0, column = 0, rows = 0, columns = 0;
        grid->getItemPosition(
            grid->indexOf(find<QWidget>(header, "delivery")), &row, &column, &rows, &columns);
        return columns;
    }

    // Saves what a test grabbed, for looking at it, when QUILLMOOR_GRAB_DIR names a folder.
    static void grab(QWidget &widget, const QString &name)
    {
        // The widget is rendered in every run, so an empty image fails the test even when no
        // folder is set.
        const QPixmap image = widget.grab();
        ASSERT_FALSE(image.isNull());
        const QByteArray folder = qgetenv("QUILLMOOR_GRAB_DIR");
        if (!folder.isEmpty())
            image.save(QDir(QString::fromLocal8Bit(folder)).filePath(name), "PNG");
    }

    // A new fixture is made for each test, so no record carries over from one test to the next.
    // Sessions and views live in the test body and are gone before the store is.
    InMemoryStore store;
    // Owned by the store; kept for tests that change the business's settings.
    Business *business = nullptr;
};

// Each row of the table gives the exact labels in grid order and the controls that show. Every
// name in controls is checked against every row, so a field that appears for the wrong kind fails
// as well as a missing one: a recurring document must show neither number nor dates.
TEST_F(DocumentHeaderTest, shows_the_rows_of_each_kind)
{
    Client *acme = client(QStringLiteral("Acme Studio GmbH"));
    acme->setAddressLine(QStringLiteral("Hauptstraße 5"));
    acme->setPostalCode(QStringLiteral("10115"));
    acme->setCity(QStringLiteral("Berlin"));
    acme->setCountryCode(QStringLiteral("DE"));
    acme->setEmail(QStringLiteral("billing@acme.example"));
    store.context()->save();
    const char *const controls[] = {"number", "issueDate", "paymentTerms", "dueDate", "validUntil",
        "currency", "language", "delivery"};
    const struct
    {
        const char *name;
        DocumentKind kind;
        QString heading;
        // The accessible name of the title field, empty for the kinds that have no such field.
        QString titleField;
        QStringList labels;
        QStringList shown;
    } rows[] = {
        {"invoice", DocumentKind::invoice, QStringLiteral("Bill to"), QString(),
            {"Number", "Date", "Terms", "Due", "Currency", "Language"},
            {"number", "issueDate", "paymentTerms", "dueDate", "currency", "language", "delivery"}},
        {"quote", DocumentKind::quote, QStringLiteral("For"), QStringLiteral("Title"),
            {"Number", "Date", "Valid until", "Currency", "Language"},
            {"number", "issueDate", "validUntil", "currency", "language", "delivery"}},
        {"credit_note", DocumentKind::creditNote, QStringLiteral("Bill to"), QString(),
            {"Number", "Date", "Currency", "Language"},
            {"number", "issueDate", "currency", "language", "delivery"}},
        {"recurring", DocumentKind::recurring, QStringLiteral("Bill to"), QStringLiteral("Name"),
            {"Terms", "Currency", "Language"}, {"paymentTerms", "currency", "language"}},
    };

    for (const auto &row : rows) {
        // The credit note shows the header before a client is chosen.
        const bool withClient = row.kind != DocumentKind::creditNote;
        const auto session = newSession(row.kind, withClient ? acme : nullptr);
        const auto view = header(session.get());

        EXPECT_EQ(view->findChild<EditorHeading *>()->text(), row.heading) << row.name;
        const auto *title = find<QLineEdit>(*view, "title");
        EXPECT_EQ(title ? title->accessibleName() : QString(), row.titleField) << row.name;
        EXPECT_EQ(gridLabels(*view), row.labels) << row.name;
        for (const char *control : controls)
            EXPECT_EQ(shows(*view, control), row.shown.contains(QLatin1String(control)))
                << row.name << ' ' << control;
        // The grid has the same fixed width for every kind, whichever rows it holds.
        EXPECT_EQ(find<QWidget>(*view, "headerGrid")->width(), DocumentHeader::gridWidth);
        EXPECT_EQ(find<QLabel>(*view, "clientName")->text(),
            withClient ? acme->name() : QString::fromUtf16(u"Choose Client\u2026"))
            << row.name;
        // Without a client the label holds the call to choose one, and its link colour sets it
        // apart from a real name.
        EXPECT_EQ(find<QLabel>(*view, "clientName")->palette().color(QPalette::WindowText),
            view->palette().color(withClient ? QPalette::WindowText : QPalette::Link))
            << row.name;
        EXPECT_EQ(shows(*view, "clientAddress"), withClient) << row.name;
        EXPECT_EQ(shows(*view, "clientEmail"), withClient) << row.name;
        if (withClient) {
            // The postal code and city share a line, and the country code DE is written out as the
            // country's name.
            EXPECT_EQ(find<QLabel>(*view, "clientAddress")->text(),
                QString::fromUtf16(u"Hauptstraße 5\n10115 Berlin\nGermany"))
                << row.name;
            EXPECT_EQ(find<QLabel>(*view, "clientEmail")->text(), acme->email()) << row.name;
        }
        grab(*view, QStringLiteral("document-header-%1.png").arg(QLatin1String(row.name)));
    }
}

// Invoices and credit notes share one group of numbers, so a credit note typed as INV-7 clashes
// with the invoice, while a quote may use INV-7 freely. The warning names the kind being edited,
// not the kind that already has the number.
TEST_F(DocumentHeaderTest, warns_of_a_number_another_document_of_the_group_has)
{
    // Only the saved record matters here; the returned session is dropped at once.
    opened(DocumentKind::invoice, QStringLiteral("INV-7"));
    // Not saved yet: the session's context sees its parent's pending records too.
    Document *pending = store.insert<Document>();
    pending->setKind(DocumentKind::invoice);
    pending->setNumber(QStringLiteral("INV-9"));
    const struct
    {
        const char *name;
        DocumentKind kind;
        QString typed;
        // Empty where no warning may show.
        QString warning;
    } rows[] = {
        {"credit_note_with_an_invoices_number", DocumentKind::creditNote, QStringLiteral("INV-7"),
            QStringLiteral("Another credit note has this number.")},
        {"quote_with_an_invoices_number", DocumentKind::quote, QStringLiteral("INV-7"), QString()},
        {"spaces_around", DocumentKind::invoice, QStringLiteral("  INV-7  "),
            QStringLiteral("Another invoice has this number.")},
        {"not_yet_saved", DocumentKind::invoice, QStringLiteral("INV-9"),
            QStringLiteral("Another invoice has this number.")},
        {"unused", DocumentKind::invoice, QStringLiteral("INV-8"), QString()},
    };

    for (const auto &row : rows) {
        const auto session = newSession(row.kind);
        const auto view = header(session.get());
        auto *number = find<QLineEdit>(*view, "number");
        auto *warning = find<QLabel>(*view, "numberWarning");

        type(number, row.typed);
        settle(session.get());

        // Written as typed, never refused.
        EXPECT_EQ(session->document()->number(), row.typed) << row.name;
        EXPECT_EQ(warning->isVisibleTo(view.get()), !row.warning.isEmpty()) << row.name;
        // The text counts only while the label is visible, since a hidden label may still hold an
        // earlier warning.
        EXPECT_EQ(warning->isVisibleTo(view.get()) ? warning->text() : QString(), row.warning)
            << row.name;

        // An empty number clashes with nothing, so clearing the field must also take the warning
        // away.
        type(number, QString());
        settle(session.get());

        EXPECT_FALSE(warning->isVisibleTo(view.get())) << row.name << " cleared";
    }
}

// Today is only what the field displays: the document must stay without an issue date until one is
// set in the field, and without it there is nothing to count the due date from.
TEST_F(DocumentHeaderTest, without_an_issue_date_shows_today_and_no_due_date_until_one_is_chosen)
{
    const auto session = newSession(DocumentKind::invoice);
    session->document()->setIssueDate(std::nullopt);
    session->document()->setDueDate(std::nullopt);
    const auto view = header(session.get());
    auto *date = find<QDateEdit>(*view, "issueDate");

    EXPECT_EQ(date->date(), QDate::currentDate());
    EXPECT_FALSE(shows(*view, "dueDate"));
    EXPECT_FALSE(session->document()->issueDate());

    date->setDate(QDate(2025, 4, 1));
    settle(session.get());

    // The document holds a point in time, not a bare date, so the chosen day is compared as its
    // start in the system calendar.
    EXPECT_EQ(
        session->document()->issueDate(), DayCalendar::system().startOfDay(QDate(2025, 4, 1)));
    // April 1 plus the 14 days of terms taken from the business.
    EXPECT_EQ(find<QLabel>(*view, "dueDate")->text(), QStringLiteral("April 15, 2025"));
}

TEST_F(DocumentHeaderTest, a_delivery_kind_starts_on_the_issue_date_and_none_hides_the_dates)
{
    const auto session = newSession(DocumentKind::invoice);
    const auto view = header(session.get());
    Document *document = session->document();
    auto *delivery = find<QComboBox>(*view, "delivery");
    // Entry 0 is the choice for no delivery, which the test picks by index further down.
    EXPECT_EQ(delivery->itemText(0), QStringLiteral("No delivery date"));
    EXPECT_EQ(deliverySpan(*view), 2);

    // Found by its raw value, so the test does not depend on the order of the entries.
    choose(delivery, delivery->findData(rawValue(DeliveryKind::deliveryPeriod)));
    settle(session.get());

    EXPECT_EQ(document->deliveryKind(), DeliveryKind::deliveryPeriod);
    EXPECT_EQ(document->deliveryStart(), document->issueDate());
    // The end stays unset in the document although its field has to display some day; it shows the
    // issue date, March 10, as checked below.
    EXPECT_FALSE(document->deliveryEnd());
    EXPECT_TRUE(shows(*view, "deliveryStart"));
    EXPECT_TRUE(shows(*view, "deliveryEnd"));
    EXPECT_EQ(find<QDateEdit>(*view, "deliveryEnd")->date(), QDate(2025, 3, 10));
    EXPECT_EQ(deliverySpan(*view), 2) << "the dates have a row of their own";
    grab(*view, QStringLiteral("document-header-delivery-period.png"));

    choose(delivery, 0);
    settle(session.get());

    EXPECT_FALSE(shows(*view, "deliveryStart"));
    EXPECT_FALSE(shows(*view, "deliveryEnd"));
    EXPECT_EQ(deliverySpan(*view), 2);
    // Choosing no delivery hides the fields but keeps the stored start.
    EXPECT_EQ(document->deliveryStart(), document->issueDate());
}

// Date forms differ in length between languages, so the two date fields of a period are measured
// in each of them.
TEST_F(DocumentHeaderTest, service_period_dates_show_whole_in_each_language_date_form)
{
    for (const char *name : {"en_US", "en_GB", "de_DE", "fr_FR", "nl_NL", "it_IT"}) {
        SCOPED_TRACE(name);
        // The default locale belongs to the whole process and must be set before the widgets are
        // made, so that they take it up.
        QLocale::setDefault(QLocale(QString::fromLatin1(name)));
        const auto session = newSession(DocumentKind::invoice);
        const auto view = header(session.get());
        auto *delivery = find<QComboBox>(*view, "delivery");
        choose(delivery, delivery->findData(rawValue(DeliveryKind::servicePeriod)));
        settle(session.get());
        // Showing the date fields posts layout requests; they have to run before the widths below
        // mean anything.
        QCoreApplication::processEvents();

        const QWidget *grid = find<QWidget>(*view, "headerGrid");
        // The grid and the date fields are both mapped to the header's coordinates, because a
        // position alone is relative to the widget's own parent.
        const QRect gridArea(grid->mapTo(view.get(), QPoint()), grid->size());
        for (const char *field : {"deliveryStart", "deliveryEnd"}) {
            auto *day = find<QDateEdit>(*view, field);
            EXPECT_GE(day->width(), day->sizeHint().width()) << field << " is squeezed";
            EXPECT_TRUE(gridArea.contains(QRect(day->mapTo(view.get(), QPoint()), day->size())))
                << field << " is cut";
        }
        grab(*view, QStringLiteral("document-header-service-period-%1.png").arg(QLatin1String(name)));
    }
    // Keeps the last language of the loop from carrying over into later tests.
    QLocale::setDefault(QLocale::system());
}

// A stored document may have a delivery kind without a start. The field then displays the issue
// date, but merely opening the header must not write it back and mark the session as changed.
TEST_F(DocumentHeaderTest, opening_a_document_with_a_delivery_kind_and_no_start_changes_nothing)
{
    const auto session = opened(DocumentKind::invoice, QStringLiteral("INV-1"),
        [](Document *document) { document->setDeliveryKind(DeliveryKind::serviceDate); });

    const auto view = header(session.get());
    settle(session.get());

    EXPECT_FALSE(session->hasChanges());
    EXPECT_FALSE(session->document()->deliveryStart());
    EXPECT_EQ(find<QDateEdit>(*view, "deliveryStart")->date(), QDate(2025, 3, 10));
    // A service date is a single day, so there is no end to show.
    EXPECT_FALSE(shows(*view, "deliveryEnd"));
}

// The client's language and terms replace the document's own in every row, but the currency
// switches only while the document has no price. With a unit price of 1000 the invoice stays in
// EUR and USD is merely suggested; with 0 it becomes USD.
TEST_F(DocumentHeaderTest, choosing_a_client_applies_its_currency_language_and_terms)
{
    Client *dollars = client(QStringLiteral("Dollar Inc."));
    dollars->setCurrencyCode(QStringLiteral("USD"));
    dollars->setLanguageCode(QStringLiteral("nl"));
    dollars->setPaymentTermsDays(7);
    Client *defaults = client(QStringLiteral("Defaults Ltd"));
    defaults->setLanguageCode(QString());
    // Negative terms count as none set, just as the empty language does, so the business's 14 days
    // and German apply.
    defaults->setPaymentTermsDays(-5);
    store.context()->save();
    const struct
    {
        const char *name;
        Client *client;
        qint64 price;
        QString currency;
        QString suggested;
        QString language;
        int terms;
    } rows[] = {
        {"blank_document_switches", dollars, 0, QStringLiteral("USD"), QString(),
            QStringLiteral("nl"), 7},
        {"priced_document_suggests", dollars, 1000, QStringLiteral("EUR"), QStringLiteral("USD"),
            QStringLiteral("nl"), 7},
        {"business_language_and_terms", defaults, 0, QStringLiteral("EUR"), QString(),
            QStringLiteral("de"), 14},
    };

    for (const auto &row : rows) {
        const auto session = newSession(DocumentKind::invoice);
        // 30 days and French match neither client nor the business, so a value that was not
        // replaced would show up in the checks.
        session->document()->setPaymentTermsDays(30);
        session->document()->setLanguageCode(QStringLiteral("fr"));
        // Relies on a new invoice starting out with at least one line item.
        session->document()->sortedItems().first()->setUnitPriceMinorUnits(row.price);
        const auto view = header(session.get());

        pick(*view, row.client);
        settle(session.get());

        EXPECT_EQ(find<QLabel>(*view, "clientName")->text(), row.client->name()) << row.name;
        EXPECT_EQ(view->clientChooser(), nullptr) << row.name;
        EXPECT_EQ(session->document()->currencyCode(), row.currency) << row.name;
        EXPECT_EQ(find<QComboBox>(*view, "currency")->currentData().toString(), row.currency)
            << row.name;
        EXPECT_EQ(session->suggestedCurrencyText(), row.suggested) << row.name;
        EXPECT_EQ(find<QComboBox>(*view, "language")->currentData().toString(), row.language)
            << row.name;
        EXPECT_EQ(find<PaymentTermsPicker>(*view, "paymentTerms")->days(), row.terms) << row.name;
    }
}

// The pickers report a choice even when the entry was already current; writing the same value
// again must not leave the session with changes.
TEST_F(DocumentHeaderTest, picking_the_currency_or_language_already_set_changes_nothing)
{
    const auto session = opened(DocumentKind::invoice, QStringLiteral("INV-1"));
    const auto view = header(session.get());
    auto *currency = find<QComboBox>(*view, "currency");
    auto *language = find<QComboBox>(*view, "language");
    // Makes sure the picker stands on the document's currency, as otherwise the next step would
    // not pick the same entry again.
    ASSERT_EQ(currency->currentText(), QStringLiteral("EUR \u2013 Euro"));

    choose(currency, currency->currentIndex());
    choose(language, language->currentIndex());
    settle(session.get());

    EXPECT_FALSE(session->hasChanges());
}

TEST_F(DocumentHeaderTest, an_unusable_number_pattern_is_explained_under_the_empty_number)
{
    // Set and saved before the session is made, because a new document gets its number at that
    // moment. With this pattern the number stays empty and the session holds the reason.
    business->setInvoiceNumberFormat(QStringLiteral("INV-{yyyy}"));
    store.context()->save();
    const auto session = newSession(DocumentKind::invoice);
    const auto view = header(session.get());
    auto *failure = find<QLabel>(*view, "numberingFailure");

    EXPECT_TRUE(session->document()->number().isEmpty());
    EXPECT_FALSE(session->numberingFailure().isEmpty());
    EXPECT_TRUE(failure->isVisibleTo(view.get()));
    EXPECT_EQ(failure->text(), session->numberingFailure());

    // A number typed by hand makes the explanation pointless, so it has to go away.
    type(find<QLineEdit>(*view, "number"), QStringLiteral("A-1"));
    settle(session.get());

    EXPECT_FALSE(failure->isVisibleTo(view.get()));
}

TEST_F(DocumentHeaderTest, shows_client_texts_as_plain_text)
{
    Client *bold = client(QStringLiteral("<b>Bold</b>"));
    bold->setCity(QStringLiteral("<i>Town</i>"));
    bold->setEmail(QStringLiteral("<u>x@y.example</u>"));
    store.context()->save();
    const auto session = newSession(DocumentKind::invoice, bold);
    const auto view = header(session.get());

    EXPECT_EQ(find<QLabel>(*view, "clientName")->text(), QStringLiteral("<b>Bold</b>"));
    // By default a QLabel guesses the format and would render such a text as rich text. The format
    // is checked as well because text() returns the tags in either case.
    for (const char *name : {"clientName", "clientAddress", "clientEmail"})
        EXPECT_EQ(find<QLabel>(*view, name)->textFormat(), Qt::PlainText) << name;
    EXPECT_TRUE(
        find<QLabel>(*view, "clientAddress")->text().contains(QStringLiteral("<i>Town</i>")));
}

} // namespace
