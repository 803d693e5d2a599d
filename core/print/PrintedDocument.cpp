/*
 * Turns a document record and its business into the finished texts of a printed page. read() runs
 * readFrom() on the model inside a fresh Draft: it settles labels, addresses, totals and payment
 * details and sets the line items aside as plain values. Draft::formatted() then copies that model
 * and writes the lines out, needing no record. The constructor does both steps in a row, while
 * reminder() reads the same way, drops the lines and overwrites the parts in which a letter
 * differs from its invoice. Within one model the locale and currency come from Formats, and the
 * draft carries both on so that line amounts look like the totals.
 */
#include "core/print/PrintedDocument.h"

#include "core/documents/DocumentTotals.h"
#include "core/documents/PaymentQR.h"
#include "core/documents/Totals.h"
#include "core/model/Business.h"
#include "core/model/Client.h"
#include "core/model/ContactPerson.h"
#include "core/model/CustomUnit.h"
#include "core/model/Discount.h"
#include "core/model/Document.h"
#include "core/model/Fee.h"
#include "core/model/LineItem.h"
#include "core/model/Saturating.h"
#include "core/model/SortedParts.h"
#include "core/print/MarkdownLight.h"
#include "core/print/PostalAddress.h"
#include "core/store/StoreError.h"
#include "core/values/DateText.h"
#include "core/values/Money.h"
#include "core/values/Percent.h"
#include "core/values/PlainText.h"
#include "core/values/Quantity.h"
#include "core/values/TextTrim.h"
#include "core/values/UnitLibrary.h"
#include "core/values/Validation.h"

#include <QSet>

#include <algorithm>

namespace {

using Row = PrintedDocument::Row;
using Key = DocumentStrings::Key;

// Goes through Saturating because the lowest int64_t has no positive counterpart and a plain minus
// would be undefined for it. 1500 becomes -1500.
int64_t negated(int64_t value)
{
    return Saturating::subtract(0, value);
}

// Long dates of one locale in one zone.
class DateFormatter
{
public:
    DateFormatter(const QLocale &locale, const QTimeZone &zone)
        : m_locale(locale)
        , m_zone(zone)
    { }

    // An absent date is passed on as it is, so callers need no check of their own before
    // formatting.
    [[nodiscard]] QString operator()(const std::optional<QDateTime> &date) const
    {
        return DateText::longDate(date, m_locale, m_zone);
    }

private:
    QLocale m_locale;
    QTimeZone m_zone;
};

// What every builder needs: the language, locale and formats of one document.
struct Formats
{
    // The country that shapes the locale is the business's, not the client's. The currency code is
    // put in upper case once here, so the amounts made through money() share one spelling.
    Formats(DocumentLanguage language, const Document &document, const Business &business,
        const QTimeZone &zone)
        : locale(PrintedDocument::locale(language, business.countryCode()))
        , currencyCode(document.currencyCode().toUpper())
        , date(locale, zone)
    { }

    // Must stay declared before `date`: members are initialised in declaration order, and the date
    // formatter is built from this locale.
    QLocale locale;
    QString currencyCode;
    DateFormatter date;

    // Takes minor units, the form in which the document's amounts are stored and calculated.
    [[nodiscard]] QString money(int64_t minorUnits) const
    {
        return Money(minorUnits, currencyCode).formatted(locale);
    }
};

// The unit library of the document's store; none for a document outside a context.
std::optional<UnitLibrary> unitLibrary(const Document &document, const Business &business)
{
    Context *context = document.managedObjectContext();
    // Without a context there is no store to look units up in. The caller then leaves the unit of
    // its lines empty.
    if (!context)
        return std::nullopt;
    // A store failure costs the printout its unit words but not the whole document: the exception
    // ends here and the quantities print as bare numbers.
    try {
        return CustomUnit::library(context, business);
    } catch (const StoreError &) {
        return std::nullopt;
    }
}

QString taxLabel(const Business &business, const DocumentStrings &strings)
{
    return strings.taxLabel(business.taxLabelRaw(), business.taxLabelText());
}

QString taxIDLabel(const Business &business, const DocumentStrings &strings)
{
    return strings.taxIDLabel(business.taxLabelRaw(), business.taxLabelText());
}

// Splitting an empty text gives one empty piece, which is skipped, so the result is an empty list.
// "A\n\nB" gives "A" and "B".
QList<QString> nonEmptyLines(const QString &text)
{
    QList<QString> lines;
    // The pieces are views into `text`. They are copied with toString() because callers pass a
    // temporary address that is gone once their statement ends.
    for (QStringView line : QStringView(text).split(u'\n')) {
        if (!line.isEmpty())
            lines.append(line.toString());
    }
    return lines;
}

// No payload means no code, and the page then gets none. The amount is passed in rather than read
// from the document, since an invoice asks for what is still open and a reminder adds late fees to
// that.
std::optional<QByteArray> paymentCode(
    const Document &document, const Business &business, int64_t amount)
{
    const std::optional<QString> payload = PaymentQR::payload(document, business, amount);
    if (!payload)
        return std::nullopt;
    return PaymentQR::png(*payload, 8);
}

} // namespace

QLocale PrintedDocument::locale(DocumentLanguage language, const QString &country)
{
    return formattingLocale(language, country);
}

QString PrintedDocument::localeName(DocumentLanguage language, const QString &country)
{
    return formattingLocaleName(language, country);
}

QString PrintedDocument::longDate(
    const std::optional<QDateTime> &date, const QLocale &locale, const QTimeZone &zone)
{
    return DateText::longDate(date, locale, zone);
}

// A detail the business has not filled in gives no row, so the list can be empty.
QList<Row> PrintedDocument::bankRowsFor(
    const Business &business, const DocumentStrings &strings, const QString &currencyCode)
{
    QList<Row> rows;
    // The business name stands in for a missing account holder.
    const QString holder
        = business.accountHolder().isEmpty() ? business.name() : business.accountHolder();
    // A holder is printed just with an account to go with it. A business with a name and a bank
    // name but neither IBAN nor account number gets the bank row alone.
    if (!holder.isEmpty() && (!business.iban().isEmpty() || !business.accountNumber().isEmpty()))
        rows.append({strings[Key::accountHolder], holder});
    if (!business.bankName().isEmpty())
        rows.append({strings[Key::bank], business.bankName()});
    if (!business.iban().isEmpty())
        rows.append({QStringLiteral("IBAN"), Validation::groupedIBAN(business.iban())});
    if (!business.bic().isEmpty())
        rows.append({QStringLiteral("BIC"), business.bic().toUpper()});
    if (!business.accountNumber().isEmpty())
        rows.append({strings[Key::accountNumber], business.accountNumber()});
    if (!business.bankCode().isEmpty())
        rows.append({strings[Key::bankCode], business.bankCode()});
    if (currencyCode == u"INR" && !business.upiID().isEmpty())
        rows.append({QStringLiteral("UPI"), business.upiID()});
    return rows;
}

// Assigning to *this does not recurse: the Draft holds a model made by the default constructor,
// not by this one.
PrintedDocument::PrintedDocument(const Document &document, const Business &business,
    const std::optional<TemplateSettings> &settings, const QTimeZone &zone)
{
    *this = read(document, business, settings, zone).formatted();
}

// The draft is both the owner of the model being filled and an argument of the call, so readFrom()
// can put the line values next to the model. For that reason readFrom() must change members of the
// draft and not assign it as a whole.
PrintedDocument::Draft PrintedDocument::read(const Document &document, const Business &business,
    const std::optional<TemplateSettings> &givenSettings, const QTimeZone &zone)
{
    Draft draft;
    draft.document.readFrom(document, business, givenSettings, zone, draft);
    return draft;
}

// Expects a freshly constructed model: rows are appended to lists such as meta, seller and totals,
// so a second call on the same model would print them twice. Settings and strings are set first
// because the steps after them read both.
void PrintedDocument::readFrom(const Document &document, const Business &business,
    const std::optional<TemplateSettings> &givenSettings, const QTimeZone &zone, Draft &draft)
{
    settings = givenSettings ? *givenSettings : TemplateSettings::read(business);
    language = document.language();
    strings = DocumentStrings(language);
    const Formats formats(language, document, business, zone);
    // The automatic paper size is settled here from the business's country, so the page receives a
    // real size.
    paper = resolved(settings.paperSize, business.countryCode());

    kind = document.kind();
    title = strings.title(kind);
    number = document.number();
    if (kind == DocumentKind::quote)
        subtitle = TextTrim::spacesAndTabs(document.title());

    // Meta block.
    meta.append({strings[Key::number], document.number()});
    meta.append({strings[Key::date], formats.date(document.issueDate())});
    if (kind == DocumentKind::invoice && document.dueDate())
        meta.append({strings[Key::dueDate], formats.date(document.dueDate())});
    if (kind == DocumentKind::quote && document.validUntil())
        meta.append({strings[Key::validUntil], formats.date(document.validUntil())});
    const DeliveryKind delivery = document.deliveryKind();
    // A delivery needs both a kind and a start date to be printed. A period without an end date
    // shows its start alone, and a kind that is not a period ignores an end date.
    if (delivery != DeliveryKind::none && document.deliveryStart()) {
        QString value = formats.date(document.deliveryStart());
        if (isPeriod(delivery) && document.deliveryEnd())
            value += QStringLiteral(" \u2013 ") + formats.date(document.deliveryEnd());
        meta.append({strings.deliveryLabel(delivery), value});
    }
    const Client *client = document.client();
    // A client record marked as deleted counts as no client: the buyer block, the client number
    // and the foreign address handling are then skipped together.
    if (client && client->isDeleted())
        client = nullptr;
    if (settings.showClientNumber && client && !client->number().isEmpty())
        meta.append({strings[Key::clientNumber], client->number()});

    // The reference stays empty when a credit note has no source document.
    if (kind == DocumentKind::creditNote) {
        if (const Document *source = document.sourceDocument()) {
            reference = strings.format(Key::creditNoteFor,
                {{QStringLiteral("number"), source->number()},
                    {QStringLiteral("date"), formats.date(source->issueDate())}});
        }
    }

    const QByteArray logo = business.logoData();
    if (!logo.isNull())
        logoPNG = logo;

    // Seller and sender line.
    const QString businessCountry = business.countryCode();
    if (!business.name().isEmpty())
        seller.append(business.name());
    // "de" and "DE" are the same country; a case difference must not print a country line.
    const bool foreignClient
        = client && client->countryCode().compare(businessCountry, Qt::CaseInsensitive) != 0;
    // The same flag adds the country line to the seller's and to the buyer's address. A business
    // in "DE" with a client in "AT" prints both countries; with a client in "de" it prints
    // neither.
    seller.append(nonEmptyLines(PostalAddress::format(business.addressLine(), business.postalCode(),
        business.city(), business.state(), businessCountry, foreignClient, formats.locale)));
    if (settings.showSellerContact) {
        for (const QString &contact : {business.phone(), business.email(), business.website()}) {
            if (!contact.isEmpty())
                sellerContact.append(contact);
        }
    }
    // The sender line is a single line, so it takes just the first street line with visible text.
    // A street of "\n  \nMain St 1\nFloor 2" contributes "Main St 1".
    QString firstStreetLine;
    // Held here: the lines are views of it.
    const QString street = business.addressLine();
    for (QStringView line : QStringView(street).split(u'\n')) {
        if (!TextTrim::whiteSpaceAndLineBreaks(line).isEmpty()) {
            firstStreetLine = line.toString();
            break;
        }
    }
    // The name is isolated here because it shares a line with the address parts, which
    // PostalAddress isolates itself. The country is left out, so the default locale passed below
    // has no effect on the text.
    QList<QString> senderParts {PlainText::isolated(business.name())};
    senderParts.append(nonEmptyLines(PostalAddress::format(firstStreetLine, business.postalCode(),
        business.city(), business.state(), businessCountry, false, QLocale())));
    // Empty parts go before the join, otherwise a separator would stand at an end of the line or
    // next to another one.
    senderParts.removeIf([](const QString &part) { return part.isEmpty(); });
    senderLine = senderParts.join(QStringLiteral(" \u00B7 "));

    // Buyer.
    if (client) {
        // A name of nothing but white space counts as missing, and the placeholder keeps the first
        // line of the buyer block filled.
        QString name = TextTrim::whiteSpaceAndLineBreaks(client->name());
        buyer.append(name.isEmpty() ? QStringLiteral("Untitled Client") : name);
        if (client->kind() != ClientKind::person) {
            // The contact with the lowest sort index is the one considered. If its name is empty,
            // the block goes without a contact, and no later one is tried.
            const QList<ContactPerson *> contacts = SortedParts::bySortIndex(client->contacts());
            if (!contacts.isEmpty() && !contacts.constFirst()->name().isEmpty())
                buyer.append(contacts.constFirst()->name());
        }
        buyer.append(nonEmptyLines(
            PostalAddress::format(client->addressLine(), client->postalCode(), client->city(),
                client->state(), client->countryCode(), foreignClient, formats.locale)));
        // The label follows the business's tax label settings, so the buyer's and the seller's ID
        // carry the same wording.
        if (!client->vatID().isEmpty())
            buyerIDs.append({taxIDLabel(business, strings), client->vatID()});
    }

    introHTML = MarkdownLight::html(document.introText());
    outroHTML = MarkdownLight::html(document.outroText());

    // Lines: their values only; formatted() writes them out.
    const QList<LineItem *> items = document.linesInOrder();
    const std::optional<UnitLibrary> library = unitLibrary(document, business);
    QSet<int32_t> rates;
    draft.lines.reserve(items.size());
    for (const LineItem *item : items) {
        rates.insert(item->vatBasisPoints());
        Draft::LineValues line;
        line.title = item->title();
        line.details = item->details();
        line.quantityThousandths = item->quantityThousandths();
        if (library)
            line.unit = item->unitLabel(language, *library);
        line.unitPriceMinorUnits = item->unitPriceMinorUnits();
        line.vatBasisPoints = item->vatBasisPoints();
        line.isSubItem = item->parent() != nullptr;
        draft.lines.append(line);
    }
    // The set keeps distinct rates, sub-items included. Lines at 1900 and 700 basis points show
    // the column; when the lines share one rate the tax rows of the totals already tell it.
    showsTaxColumn = !document.taxExempt() && rates.size() > 1;
    // formatted() has no access to Formats, so the draft needs its own copy of what the line
    // amounts depend on.
    draft.locale = formats.locale;
    draft.currencyCode = formats.currencyCode;

    // Totals, of the lines just read.
    const QList<Discount *> discounts = document.sortedDiscounts();
    const QList<Fee *> fees = document.sortedFees();
    const Totals::Result result = DocumentTotals::calculate(document, items);
    totals.append({strings[Key::subtotal], formats.money(result.subtotal)});
    // Discounts and calculated amounts are paired by index. The double bound keeps the loop inside
    // the shorter list should their lengths differ.
    for (qsizetype i = 0; i < discounts.size() && i < result.discountAmounts.size(); ++i) {
        const Discount *discount = discounts[i];
        QString label = TextTrim::spacesAndTabs(discount->title());
        if (label.isEmpty())
            label = strings[Key::discount];
        // A discount that is not a fixed amount shows its percentage behind the title. The title
        // is isolated so that its writing direction cannot pull the number out of place.
        if (discount->kindRaw() != rawValue(Totals::DiscountKind::fixed))
            label = PlainText::isolated(label) + u' ' + Percent::format(discount->basisPoints());
        // The calculated amount is turned around to read as a deduction: 1500 minor units print as
        // minus 15.00 in a currency with two decimals.
        totals.append({label, formats.money(negated(result.discountAmounts[i]))});
    }
    for (const Fee *fee : fees) {
        // A fee without a title gets an en dash, so the amount does not stand next to an empty
        // label.
        const QString label = fee->title().isEmpty() ? QStringLiteral("\u2013") : fee->title();
        totals.append({label, formats.money(fee->amountMinorUnits())});
    }
    if (!document.taxExempt()) {
        // Without discounts or fees the net row is left out, and the tax rows follow the subtotal
        // directly.
        if (result.totalDiscount != 0 || result.totalFees != 0)
            totals.append({strings[Key::net], formats.money(result.net)});
        const QString tax = taxLabel(business, strings);
        for (const Totals::TaxLine &line : result.taxLines) {
            totals.append({strings.format(Key::taxOn,
                               {{QStringLiteral("label"), tax},
                                   {QStringLiteral("rate"), Percent::format(line.basisPoints)},
                                   {QStringLiteral("base"), formats.money(line.base)}}),
                formats.money(line.tax)});
        }
    }
    total = {strings[Key::total], formats.money(result.total)};
    if (document.taxExempt())
        taxExemptNote = document.taxExemptNote();

    // Payments received and the request to pay.
    if (kind == DocumentKind::invoice) {
        const int64_t paid = document.paidMinorUnits();
        // With a total of 11900 and 2000 paid, 9900 is due: the paid row shows -2000 and the
        // sentence asks for 9900. With 12000 paid against 10000 the difference is -2000, so the
        // amount due prints as zero and no payment is requested.
        const int64_t due = Saturating::subtract(result.total, paid);
        if (paid != 0) {
            paidRows.append({strings[Key::paid], formats.money(negated(paid))});
            // The explicit int64_t is needed because std::max cannot deduce one type from an
            // int64_t and a plain 0.
            amountDueRow = Row {strings[Key::amountDue], formats.money(std::max<int64_t>(due, 0))};
        }
        if (due > 0) {
            // A date is named when the document has payment terms other than zero days as well as
            // a due date; otherwise payment is asked for on receipt.
            const bool hasTerms = document.paymentTermsDays() != 0 && document.dueDate();
            paymentSentence = strings.format(hasTerms ? Key::payBy : Key::payOnReceipt,
                {{QStringLiteral("total"), formats.money(due)},
                    {QStringLiteral("date"), formats.date(document.dueDate())}});
            bankRows = bankRowsFor(business, strings, document.currencyCode());
            // The code carries the open amount, the same one the sentence names, not the invoice
            // total.
            if (settings.showPaymentQRCode)
                qrPNG = paymentCode(document, business, due);
        }
    }

    if (!business.vatID().isEmpty())
        sellerIDs.append({taxIDLabel(business, strings), business.vatID()});
    if (!business.taxID().isEmpty())
        sellerIDs.append({strings[Key::taxNumber], business.taxID()});

    footerNote = settings.footerNote;
    showsLines = true;
    pageFormat = strings[Key::page];
}

// Works on a copy and leaves the draft as it was, so it can be called again with the same result.
// It reads the draft's own values and no record.
PrintedDocument PrintedDocument::Draft::formatted() const
{
    PrintedDocument printed = document;
    auto money = [this](int64_t minorUnits) {
        return Money(minorUnits, currencyCode).formatted(locale);
    };
    printed.lines.clear();
    printed.lines.reserve(lines.size());
    for (const LineValues &values : lines) {
        Line line;
        line.title = values.title;
        line.detailsHTML = MarkdownLight::html(values.details);
        // Quantities are stored in thousandths: 1500 stands for one and a half. The unit follows
        // after a space, isolated so that it cannot reorder the number.
        line.quantity = Quantity::format(values.quantityThousandths, locale);
        if (!values.unit.isEmpty())
            line.quantity += u' ' + PlainText::isolated(values.unit);
        line.unitPrice = money(values.unitPriceMinorUnits);
        line.taxRate = Percent::format(values.vatBasisPoints);
        // Calculated from the stored integers rather than the printed texts: 1500 thousandths at
        // 2000 minor units make 3000.
        line.amount = money(Totals::amount(values.quantityThousandths, values.unitPriceMinorUnits));
        line.isSubItem = values.isSubItem;
        printed.lines.append(line);
    }
    return printed;
}

QString PrintedDocument::documentTitle() const
{
    return title + u' ' + PlainText::isolated(number);
}

// Starts from the invoice's own model, so seller, buyer, logo, tax IDs and footer match the
// invoice. What follows replaces or clears the parts that belong to the invoice itself.
PrintedDocument PrintedDocument::reminder(const Document &document, ReminderLevel level,
    int64_t fee, const QDateTime &date, const QDateTime &payBy, const Business &business,
    const std::optional<TemplateSettings> &settings, const QTimeZone &zone)
{
    Draft draft = read(document, business, settings, zone);
    // A letter lists no lines: none is written out.
    draft.lines.clear();
    PrintedDocument letter = draft.formatted();
    // A reference into the letter, used to the end of the method, so letter.strings must not be
    // replaced on the way.
    const DocumentStrings &strings = letter.strings;
    const Formats formats(letter.language, document, business, zone);

    const int64_t invoiceTotal = DocumentTotals::calculate(document).total;
    const int64_t paid = document.paidMinorUnits();
    // The new fee joins the late fees already on the document. With 500 stored, a fee of 1000, an
    // invoice total of 10000 and 4000 paid, the late fees are 1500 and 7500 is due.
    const int64_t lateFees
        = Saturating::add(document.lateFeesMinorUnits(), std::max<int64_t>(fee, 0));
    const int64_t due = Saturating::subtract(Saturating::add(invoiceTotal, lateFees), paid);

    const QString invoiceDate = formats.date(document.issueDate());
    letter.title = strings.title(level);
    letter.subtitle.clear();

    QList<Row> meta {{strings[Key::date], formats.date(date)},
        {strings[Key::invoiceNumber], document.number()}, {strings[Key::invoiceDate], invoiceDate}};
    if (document.dueDate())
        meta.append({strings[Key::dueDate], formats.date(document.dueDate())});
    // The client number row is found by its label among the invoice's rows. It is there just when
    // the settings show it and the client has one, so those conditions are not repeated. This has
    // to happen before letter.meta is overwritten.
    for (const Row &row : std::as_const(letter.meta)) {
        if (row.label == strings[Key::clientNumber])
            meta.append(row);
    }
    letter.meta = meta;

    letter.reference.clear();
    letter.introHTML = MarkdownLight::html(strings.format(DocumentStrings::reminderText(level),
        {{QStringLiteral("number"), document.number()}, {QStringLiteral("date"), invoiceDate}}));
    letter.outroHTML.clear();
    letter.lines.clear();
    letter.showsTaxColumn = false;
    letter.showsLines = false;

    letter.totals = {{strings[Key::invoiceTotal], formats.money(invoiceTotal)}};
    if (paid != 0)
        letter.totals.append({strings[Key::paid], formats.money(negated(paid))});
    if (lateFees != 0)
        letter.totals.append({strings[Key::lateFee], formats.money(lateFees)});
    letter.total = {strings[Key::amountDue], formats.money(due)};
    letter.taxExemptNote.clear();
    letter.paidRows.clear();
    letter.amountDueRow.reset();

    // read() may have filled these for the invoice, with an amount that lacks the late fees. They
    // are cleared first so that nothing of it remains when no payment is due.
    letter.paymentSentence.clear();
    letter.bankRows.clear();
    letter.qrPNG.reset();
    if (due >= 1) {
        // The deadline is the letter's own `payBy`, not the invoice's due date.
        letter.paymentSentence = strings.format(Key::payBy,
            {{QStringLiteral("total"), formats.money(due)},
                {QStringLiteral("date"), formats.date(payBy)}});
        letter.bankRows = bankRowsFor(business, strings, document.currencyCode());
        if (letter.settings.showPaymentQRCode)
            letter.qrPNG = paymentCode(document, business, due);
    }
    return letter;
}
