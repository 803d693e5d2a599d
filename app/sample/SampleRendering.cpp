/*
 * Fills a business with an invented design studio and creates clients, invoices, payments, a
 * reminder and a quote around it. makeSample() sets up the business, tax rates and client, then
 * hands over to makeSampleDocument(), which builds the document in a DocumentSession, saves it and
 * returns the record found in the caller's context. makeYear() and makeOverdue() both start from
 * makeSample(), so a call to either adds a fresh sample client and invoice as well. The fixed
 * texts come from one table that also serves as the dictionary for translateSample(). Failed saves
 * are swallowed, so callers learn of a missing document through a null pointer.
 */
#include "app/sample/SampleRendering.h"

#include "app/sample/SampleLogo.h"
#include "app/sample/SampleSaving.h"
#include "core/documents/DocumentFigures.h"
#include "core/documents/DocumentSession.h"
#include "core/documents/DocumentSessionError.h"
#include "core/documents/Numbering.h"
#include "core/documents/Payments.h"
#include "core/documents/StatusAction.h"
#include "core/documents/WallTime.h"
#include "core/model/Business.h"
#include "core/model/Client.h"
#include "core/model/ContactPerson.h"
#include "core/model/Discount.h"
#include "core/model/Document.h"
#include "core/model/Fee.h"
#include "core/model/LineItem.h"
#include "core/model/TaxRate.h"
#include "core/print/LogoImage.h"
#include "core/store/Context.h"
#include "core/store/StoreError.h"
#include "core/values/TaxLabel.h"

#include <QCoreApplication>

#include <array>

namespace SampleRendering {

using namespace Saving;

namespace {

// Compared with whole arguments, so the text must match exactly, dashes included.
constexpr auto sampleEnglishOption = "--sample-english";

// The sample texts in the order of allDocumentLanguages; a row's index links its versions.
// All 54 are different, so a text names its row whatever language it is in.
constexpr int sampleTextRows = 9;
using SampleTextRow = std::array<const char *, allDocumentLanguages.size()>;
// The initialisers must fill all sampleTextRows rows: a surplus row does not compile, while a
// missing one would leave null pointers that read as empty texts. The row constants below are
// positions in this table, so a row inserted in the middle shifts those after it.
constexpr std::array<SampleTextRow, sampleTextRows> sampleTextTable {{
    {"Thank you for the great collaboration. As agreed, I'm billing:",
        "Vielen Dank für die gute Zusammenarbeit. Wie vereinbart berechne ich:",
        "Merci pour cette belle collaboration. Comme convenu, je facture :",
        "Gracias por la gran colaboración. Según lo acordado, facturo:",
        "Bedankt voor de fijne samenwerking. Zoals afgesproken breng ik in rekening:",
        "Grazie per l'ottima collaborazione. Come concordato, fatturo:"},
    {"Questions? Just reply to this email.\n- Payment by bank transfer\n"
     "- **Please** quote the invoice number",
        "Fragen? Antworten Sie einfach auf diese E-Mail.\n- Zahlung per Überweisung\n"
        "- **Bitte** geben Sie die Rechnungsnummer an",
        "Des questions ? Répondez simplement à cet e-mail.\n- Paiement par virement\n"
        "- **Merci** d'indiquer le numéro de facture",
        "¿Preguntas? Responda a este correo.\n- Pago por transferencia\n"
        "- **Indique** el número de factura",
        "Vragen? Beantwoord gewoon deze e-mail.\n- Betaling per overschrijving\n"
        "- **Vermeld** het factuurnummer",
        "Domande? Rispondi pure a questa e-mail.\n- Pagamento con bonifico\n"
        "- **Indica** il numero di fattura"},
    {"Brand workshop", "Marken-Workshop", "Atelier de marque", "Taller de marca", "Merkworkshop",
        "Workshop di brand"},
    {"Two half-day sessions with the founding team",
        "Zwei halbtägige Termine mit dem Gründungsteam",
        "Deux demi-journées avec l'équipe fondatrice", "Dos medias jornadas con el equipo fundador",
        "Twee halve dagen met het oprichtersteam", "Due mezze giornate con il team fondatore"},
    {"Workshop preparation", "Workshop-Vorbereitung", "Préparation de l'atelier",
        "Preparación del taller", "Voorbereiding workshop", "Preparazione del workshop"},
    {"Logo design", "Logo-Design", "Création du logo", "Diseño del logotipo", "Logo-ontwerp",
        "Design del logo"},
    {"- Three concepts\n- **Two** rounds of changes", "- Drei Entwürfe\n- **Zwei** Korrekturrunden",
        "- Trois concepts\n- **Deux** séries de corrections",
        "- Tres conceptos\n- **Dos** rondas de cambios",
        "- Drie concepten\n- **Twee** correctierondes",
        "- Tre concept\n- **Due** giri di modifiche"},
    {"Design iteration 2", "Designrunde 2", "Itération 2", "Iteración de diseño 2",
        "Ontwerpronde 2", "Iterazione di design 2"},
    {"Travel", "Anfahrt", "Déplacement", "Desplazamiento", "Reiskosten", "Trasferta"},
}};

// Indices into a row of the table above.
constexpr int introRow = 0;
constexpr int outroRow = 1;
constexpr int workshopRow = 2;
constexpr int workshopDetailsRow = 3;
constexpr int preparationRow = 4;
constexpr int logoDesignRow = 5;
constexpr int logoDesignDetailsRow = 6;
// Row 7, "Design iteration 2", has no constant because makeSampleDocument() builds that title from
// its loop counter.
constexpr int travelRow = 8;

// The enum value itself is the column, so the columns must follow the numeric values of
// DocumentLanguage. Neither index is checked: `row` has to lie between 0 and sampleTextRows - 1.
// The table holds UTF-8 text with umlauts and accents, hence fromUtf8().
QString sampleText(int row, DocumentLanguage language = DocumentLanguage::english)
{
    return QString::fromUtf8(sampleTextTable[row][static_cast<size_t>(language)]);
}

// The row of the table holding exactly `text`, English looked at first.
std::optional<int> sampleTextRow(const QString &text)
{
    // No table text is empty, so this only spares a document's blank fields the search through all
    // the texts.
    if (text.isEmpty())
        return std::nullopt;
    for (DocumentLanguage language : allDocumentLanguages) {
        for (int row = 0; row < sampleTextRows; ++row) {
            if (text == sampleText(row, language))
                return row;
        }
    }
    return std::nullopt;
}

// The lookup covers all the languages, so a text can go from German straight to French without
// passing through English. A text that is not in the table, such as one typed by hand, comes back
// unchanged.
QString translatedText(const QString &text, DocumentLanguage language)
{
    const std::optional<int> row = sampleTextRow(text);
    return row ? sampleText(*row, language) : text;
}

constexpr auto studioName = "Northwind Studio";
// The .example ending is reserved for documentation, so the web and e-mail addresses built on it
// belong to nobody.
constexpr auto studioDomain = "northwind-studio.example";
constexpr auto studioEmail = "hello@northwind-studio.example";

// Sets the fields in memory and leaves saving to the caller. Only the English branch writes the
// state, language, account number and bank code; the German branch leaves whatever the business
// already holds there. The English branch clears the VAT ID, IBAN and BIC, so those do not linger
// from an earlier German fill.
void fillBusiness(Business &business, Variant variant)
{
    business.setName(QString::fromLatin1(studioName));
    business.setEmail(QString::fromLatin1(studioEmail));
    business.setWebsite(QString::fromLatin1(studioDomain));
    business.setAccountHolder(QString::fromLatin1(studioName));
    if (variant == Variant::english) {
        business.setAddressLine(QStringLiteral("350 Mission Street"));
        business.setPostalCode(QStringLiteral("94105"));
        business.setCity(QStringLiteral("San Francisco"));
        business.setState(QStringLiteral("CA"));
        business.setCountryCode(QStringLiteral("US"));
        business.setCurrencyCode(QStringLiteral("USD"));
        business.setLanguage(DocumentLanguage::english);
        business.setPhone(QStringLiteral("+1 415 555 0123"));
        business.setVatID(QString());
        business.setTaxID(QStringLiteral("12-3456789"));
        business.setBankName(QStringLiteral("First National"));
        business.setIban(QString());
        business.setBic(QString());
        business.setAccountNumber(QStringLiteral("000123456789"));
        business.setBankCode(QStringLiteral("121000248"));
        business.setTaxLabel(TaxLabel::salesTax);
    } else {
        business.setAddressLine(QStringLiteral("Torstraße 118"));
        business.setPostalCode(QStringLiteral("10119"));
        business.setCity(QStringLiteral("Berlin"));
        business.setCountryCode(QStringLiteral("DE"));
        business.setCurrencyCode(QStringLiteral("EUR"));
        business.setPhone(QStringLiteral("+49 30 1234567"));
        business.setVatID(QStringLiteral("DE123456789"));
        business.setTaxID(QStringLiteral("30/123/45678"));
        business.setBankName(QStringLiteral("Deutsche Bank"));
        business.setIban(QStringLiteral("DE89370400440532013000"));
        business.setBic(QStringLiteral("DEUTDEFF"));
        business.setTaxLabel(TaxLabel::vat);
    }
    // When no logo can be made, for example without a GUI application, this stores empty data and
    // so replaces any logo the business had.
    business.setLogoData(sampleLogo().value_or(QByteArray()));
}

// Rates are in basis points, hundredths of a percent: 850 is 8.5 %. The English variant has this
// single rate, and the German one takes the presets for "DE".
QList<TaxPresets::Rate> taxPresets(Variant variant)
{
    if (variant == Variant::english)
        return {{QStringLiteral("Sales tax"), 850}};
    return TaxPresets::rates(u"DE");
}

// Makes a new client on each call, even if one of the same name exists, and leaves saving it to
// the caller.
Client *makeClient(Business &business, Variant variant, const DayCalendar &calendar)
{
    Client *client = Numbering::createClient(business, calendar);
    client->setName(clientName(QStringLiteral("Müller GmbH"), variant));
    const bool english = variant == Variant::english;
    client->setAddressLine(
        english ? QStringLiteral("1420 Fifth Avenue") : QStringLiteral("Hohe Straße 52"));
    client->setPostalCode(english ? QStringLiteral("98101") : QStringLiteral("50667"));
    client->setCity(english ? QStringLiteral("Seattle") : QStringLiteral("Köln"));
    client->setState(english ? QStringLiteral("WA") : QString());
    client->setCountryCode(english ? QStringLiteral("US") : QStringLiteral("DE"));
    client->setVatID(english ? QString() : QStringLiteral("DE811234567"));
    client->addContact()->setName(
        english ? QStringLiteral("Emily Parker") : QStringLiteral("Anna Schmidt"));
    return client;
}

// `germanRate` counts only in the German variant: 1900 (19 %) or 700 (7 %) passed in becomes 850
// for English, since the studio there has one sales tax rate.
int32_t sampleRate(Variant variant, int32_t germanRate)
{
    return variant == Variant::english ? 850 : germanRate;
}

// The start of the day `days` days after `today`'s.
QDateTime dayFrom(const QDateTime &today, int64_t days, const DayCalendar &calendar)
{
    // Every offset used here stays far inside the calendar's range.
    return calendar.addingDays(days, today).value_or(today);
}

} // namespace

namespace Saving {

// Swallows StoreError alone; any other exception still reaches the caller.
void saveIgnoringErrors(Context *context)
{
    try {
        context->save();
    } catch (const StoreError &) { }
}

// Saving a session can fail in the store or in the session itself, so both error types are caught.
// Success is not reported here; callers find out by looking the document up with savedDocument().
void saveIgnoringErrors(DocumentSession &session)
{
    try {
        session.save();
    } catch (const StoreError &) {
    } catch (const DocumentSessionError &) { }
}

// The session's own document must not be handed out, as callers let the session go when they are
// done. The same record is therefore looked up by its object ID in `context`; the result may be
// null and has to be checked.
Document *savedDocument(const DocumentSession &session, Context *context)
{
    return static_cast<Document *>(context->existingObject(session.document()->objectID()));
}

// The assertion stops debug builds only; in release builds an empty document yields null. The
// callers here use the result unchecked, so they rely on a new document starting with one line.
LineItem *firstLine(const Document &document)
{
    const QList<LineItem *> lines = document.sortedItems();
    Q_ASSERT(!lines.isEmpty());
    return lines.isEmpty() ? nullptr : lines.first();
}

} // namespace Saving

bool american()
{
    // The static is initialised on the first call and keeps that answer for the rest of the
    // process.
    static const bool value
        = QCoreApplication::arguments().contains(QLatin1String(sampleEnglishOption));
    return value;
}

Variant currentVariant()
{
    return american() ? Variant::english : Variant::german;
}

// Names are compared exactly, so a changed spelling at a call site silently loses its English
// counterpart. "Bright Labs Ltd" has no entry and is the same in both variants.
QString clientName(const QString &name, Variant variant)
{
    if (variant != Variant::english)
        return name;
    if (name == u"Müller GmbH")
        return QStringLiteral("Harbour Labs");
    if (name == u"Café Zürich AG")
        return QStringLiteral("Northpeak Inc");
    if (name == u"Atelier Rossi")
        return QStringLiteral("Maple & Co");
    return name;
}

std::optional<QByteArray> sampleLogo()
{
    const QByteArray png = SampleLogo::png(560, QColor::fromRgbF(0.18f, 0.44f, 0.93f, 1.0f));
    if (png.isEmpty())
        return std::nullopt;
    try {
        return LogoImage::normalize(png);
    } catch (const LogoImage::Failure &) {
        return std::nullopt;
    }
}

Document *makeSample(Business &business, Context *context, int lines, Variant variant,
    const QDateTime &now, const DayCalendar &calendar)
{
    fillBusiness(business, variant);
    // Checked first so that a second sample in the same store does not add the presets again. A
    // failed append is ignored and the sample goes on without them.
    if (!TaxRate::defaultRate(context)) {
        try {
            (void)TaxRate::append(taxPresets(variant), false, context);
        } catch (const StoreError &) { }
    }
    Client *client = makeClient(business, variant, calendar);
    saveIgnoringErrors(context);
    return makeSampleDocument(DocumentKind::invoice, client, context, lines, variant, now, calendar);
}

Document *makeSampleDocument(DocumentKind kind, Client *client, Context *context, int lines,
    Variant variant, const QDateTime &now, const DayCalendar &calendar)
{
    Q_ASSERT(lines >= 1);
    // The session owns the document and its lines while they are edited, so the raw pointers below
    // are valid only as long as it lives.
    const std::unique_ptr<DocumentSession> session
        = DocumentSession::newDocument(kind, client, context, now);
    Document *document = session->document();
    document->setIntroText(sampleText(introRow));
    document->setOutroText(sampleText(outroRow));
    document->setDeliveryKind(DeliveryKind::servicePeriod);
    // Goes back 30 calendar days at the same wall-clock time instead of subtracting 30 × 24 hours,
    // so a clock change in between does not shift the hour. With `now` at 14:30 on 31 March the
    // period starts at 14:30 on 1 March; seconds are dropped. If no valid time results, the start
    // is left unset.
    const QDateTime local = now.toTimeZone(calendar.timeZone());
    const QDateTime start = WallTime::on(
        local.date().addDays(-30), local.time().hour(), local.time().minute(), calendar.timeZone());
    document->setDeliveryStart(start.isValid() ? std::optional(start) : std::nullopt);
    document->setDeliveryEnd(now);

    LineItem *workshop = firstLine(*document);
    workshop->setTitle(sampleText(workshopRow));
    workshop->setDetails(sampleText(workshopDetailsRow));
    // Quantities are in thousandths and prices in minor units: 2.5 hours at 800.00 each. No tax
    // rate is set here for this line or its sub-line, unlike the lines added in the loop.
    workshop->setQuantityThousandths(2500);
    workshop->setUnitPriceMinorUnits(80000);
    workshop->setUnit(QStringLiteral("hour"), session->units());

    LineItem *preparation = session->addLine(nullptr, workshop);
    preparation->setTitle(sampleText(preparationRow));
    preparation->setUnitPriceMinorUnits(15000);

    // Starts at 1 because the workshop already counts as the first top-level line. With `lines` =
    // 3 this adds the logo design and "Design iteration 2"; with 1 it adds nothing.
    for (int i = 1; i < lines; ++i) {
        LineItem *line = session->addLine(nullptr, nullptr);
        if (i == 1) {
            line->setTitle(sampleText(logoDesignRow));
            line->setDetails(sampleText(logoDesignDetailsRow));
            line->setUnitPriceMinorUnits(125050);
        } else {
            // Only number 2 has a row in the text table. In a longer sample, "Design iteration 3"
            // and later ones stay English when the document is translated.
            line->setTitle(QStringLiteral("Design iteration %1").arg(i));
            line->setUnitPriceMinorUnits(9000);
        }
        line->setQuantityThousandths(1000);
        // In the German variant the third top-level line gets 7 % and the other lines added here
        // 19 %, so an invoice of three or more lines mixes two rates.
        line->setVatBasisPoints(sampleRate(variant, i == 2 ? 700 : 1900));
    }

    // 500 basis points, a discount of 5 %.
    session->addDiscount(Totals::DiscountKind::percentage)->setBasisPoints(500);
    Fee *travel = session->addFee();
    travel->setTitle(sampleText(travelRow));
    travel->setAmountMinorUnits(5000);

    saveIgnoringErrors(*session);
    return savedDocument(*session, context);
}

void makeYear(Business &business, Context *context, Variant variant, const QDateTime &now,
    const DayCalendar &calendar)
{
    const Document *sample = makeSample(business, context, 3, variant, now, calendar);
    const QDateTime today = calendar.startOfDay(now);

    // The sample's client takes index 0, as null if the sample could not be saved, so that the
    // three clients added next keep indices 1 to 3 either way.
    QList<Client *> clients {sample ? sample->client() : nullptr};
    for (const char *name : {"Café Zürich AG", "Bright Labs Ltd", "Atelier Rossi"}) {
        Client *client = Numbering::createClient(business, calendar);
        client->setName(clientName(QString::fromUtf8(name), variant));
        clients.append(client);
    }

    static constexpr std::array titles {
        "Design", "Development", "Workshop", "Hosting", "Consulting"};
    for (int i = 0; i < 26; ++i) {
        // Runs from the newest to the oldest: i = 0 is issued 3 days ago, i = 1 17 days ago and i
        // = 25 353 days ago. The remainders below vary client, title, quantity (1 to 2.5) and
        // price (600.00 to 1,400.00) in a fixed pattern, so each run gives the same mix.
        const QDateTime issue = dayFrom(today, -(3 + 14 * i), calendar);
        const std::unique_ptr<DocumentSession> session = DocumentSession::newDocument(
            DocumentKind::invoice, clients.at(i % 4), context, issue);
        LineItem *line = firstLine(*session->document());
        line->setTitle(QString::fromLatin1(titles.at(i % titles.size())));
        line->setQuantityThousandths(1000 + 500 * (i % 4));
        line->setUnitPriceMinorUnits(60000 + 10000 * (i % 9));
        line->setVatBasisPoints(sampleRate(variant, i % 7 == 0 ? 700 : 1900));
        // Marked as sent before the save, and dated to the issue day, so that the stored invoice
        // does not look as if it was sent today.
        session->apply(StatusAction::markSent, issue);
        saveIgnoringErrors(*session);

        Document *invoice = savedDocument(*session, context);
        // The five newest invoices, up to 59 days old, stay without payment. An invoice that could
        // not be saved has no record to pay and is passed over too.
        if (!invoice || i < 5)
            continue;
        // Payment comes 10 to 18 days after the issue. For i = 5, issued 73 days ago, that is 15
        // days later, or 58 days ago.
        const QDateTime paid = dayFrom(issue, 10 + i % 9, calendar);
        const int64_t total = invoice->cachedTotalMinorUnits();
        // Invoices 5, 11, 17 and 23 are half paid, rounded down to a whole minor unit; the rest
        // are paid in full. The date check keeps full payments out of the future should the
        // intervals above be changed.
        if (i % 6 == 5)
            Payments::recordPayment(*invoice, total / 2, paid, PaymentMethod::bankTransfer, {});
        else if (paid <= today)
            Payments::recordPayment(*invoice, total, paid, PaymentMethod::bankTransfer, {});
    }

    // Index 2 is "Bright Labs Ltd". The quote is dated five days ago but marked as sent at `now`.
    const std::unique_ptr<DocumentSession> quote = DocumentSession::newDocument(
        DocumentKind::quote, clients.at(2), context, dayFrom(today, -5, calendar));
    quote->document()->setTitle(QStringLiteral("Brand refresh"));
    LineItem *line = firstLine(*quote->document());
    line->setTitle(QStringLiteral("Brand refresh"));
    line->setUnitPriceMinorUnits(480000);
    line->setVatBasisPoints(sampleRate(variant, 1900));
    quote->apply(StatusAction::markSent, now);
    saveIgnoringErrors(*quote);

    // The payments were recorded on the records in `context` after their sessions had saved, so
    // they still need this save.
    saveIgnoringErrors(context);
}

Document *makeOverdue(Business &business, Context *context, Variant variant, const QDateTime &now,
    const DayCalendar &calendar)
{
    // From here on the stored invoice is edited directly in `context`, without a session.
    Document *invoice = makeSample(business, context, 3, variant, now, calendar);
    if (!invoice)
        return nullptr;
    const QDateTime today = calendar.startOfDay(now);
    const bool english = variant == Variant::english;

    const QDateTime issue = dayFrom(today, -40, calendar);
    invoice->setIssueDate(issue);
    // Due 14 days after the issue. The deposit of 1,000.00 follows 6 days after that, and the
    // first reminder, 12 days ago, sets a new date that passed 5 days ago, so the invoice is late
    // by both dates.
    invoice->setDueDate(calendar.addingDays(-26, today));
    // The service period moves with the dates: the month up to the issue, never after it.
    invoice->setDeliveryStart(dayFrom(issue, -30, calendar));
    invoice->setDeliveryEnd(issue);
    const DocumentLanguage language = english ? DocumentLanguage::english : DocumentLanguage::german;
    // translateSample() changes only the texts, so the document's language has to be set
    // separately to match them.
    invoice->setLanguage(language);
    translateSample(*invoice, language);
    ::apply(*invoice, StatusAction::markSent, issue);
    Payments::recordPayment(*invoice, 100000, dayFrom(today, -20, calendar),
        PaymentMethod::bankTransfer,
        english ? QStringLiteral("Deposit") : QStringLiteral("Anzahlung"));
    Payments::addReminder(*invoice, ReminderLevel::first, 0, dayFrom(today, -12, calendar),
        calendar.addingDays(-5, today));
    // No session refreshes the figures for these direct edits, so the cached totals and then the
    // payment state are brought up to date by hand before saving.
    DocumentFigures::updateCachedTotals(*invoice);
    Payments::refreshPayments(*invoice);

    saveIgnoringErrors(context);
    return invoice;
}

void translateSample(Document &document, DocumentLanguage language)
{
    document.setIntroText(translatedText(document.introText(), language));
    document.setOutroText(translatedText(document.outroText(), language));
    for (LineItem *line : document.linesInOrder()) {
        line->setTitle(translatedText(line->title(), language));
        line->setDetails(translatedText(line->details(), language));
    }
    for (Fee *fee : document.sortedFees())
        fee->setTitle(translatedText(fee->title(), language));
}

} // namespace SampleRendering
