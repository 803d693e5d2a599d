/*
 * Checks a document and its business before sending and sorts the findings into questions to ask,
 * problems that block sending and defaults already filled in. DocumentLines::read takes the lines
 * and totals once, review() packs them with the business into a ReviewInput, and the review steps
 * append to one DocumentReview in a fixed order. isReady(), text() and json() then derive their
 * answers from those three lists. The lookups at the end (recent clients, unbilled time, last
 * invoice) supply the ready-made options of the questions. Nothing here changes the document; an
 * answer is applied by whoever reads the question's field name.
 */
#include "core/assistant/DocumentReview.h"

#include "core/documents/DocumentTotals.h"
#include "core/documents/TimeInvoicing.h"
#include "core/documents/TimeMath.h"
#include "core/model/Business.h"
#include "core/model/CatalogItem.h"
#include "core/model/Client.h"
#include "core/model/Document.h"
#include "core/model/LineItem.h"
#include "core/model/QuietFetch.h"
#include "core/model/Saturating.h"
#include "core/model/TimeEntry.h"
#include "core/store/Context.h"
#include "core/values/Countries.h"
#include "core/values/DateText.h"
#include "core/values/Money.h"
#include "core/values/Percent.h"
#include "core/values/TextTrim.h"

#include <QSet>

#include <algorithm>
#include <utility>

namespace {

// Shared by the findings of businessProblems, so that they point to the same place in the same
// words. The string is built once and handed out by reference.
const QString &profileFix()
{
    static const QString fix = QStringLiteral("Set it once with update_business_profile, or in "
                                              "Quillmoor \u203a Settings \u203a Business.");
    return fix;
}

// A field holding nothing but spaces or tabs counts as missing, just like an empty one.
bool isBlankText(const QString &text)
{
    return TextTrim::spacesAndTabs(text).isEmpty();
}

// A code that Countries can't name is shown as it stands, so the sentences built around it still
// identify the country.
QString countryName(const QString &code, const QLocale &locale)
{
    return Countries::name(code, locale).value_or(code);
}

JSON reviewOptionJSON(const DocumentReview::Option &option)
{
    return JSON::fromPairs({{QStringLiteral("value"), JSON(option.value)},
        {QStringLiteral("label"), JSON(option.label)}});
}

// "options" is written even when there are none, as an empty array, so a reader needn't test for
// the key.
JSON reviewQuestionJSON(const DocumentReview::Question &question)
{
    JSON::Array options;
    for (const DocumentReview::Option &option : question.options)
        options.append(reviewOptionJSON(option));
    return JSON::fromPairs({{QStringLiteral("field"), JSON(question.field)},
        {QStringLiteral("question"), JSON(question.question)},
        {QStringLiteral("why"), JSON(question.why)},
        {QStringLiteral("required"), JSON(question.required)},
        {QStringLiteral("options"), JSON(std::move(options))}});
}

// One numbered row of text(). Number 2, an optional question with field "currency" and option EUR
// gives "2. … (optional) → set currency. Options: EUR [EUR]": the label comes first, and the value
// to pass back stands in brackets.
QString questionLine(int number, const DocumentReview::Question &question)
{
    QString line = QString::number(number) + QStringLiteral(". ") + question.question;
    if (!question.required)
        line += QStringLiteral(" (optional)");
    line += QStringLiteral(" \u2192 set ") + question.field + u'.';
    if (!question.options.isEmpty()) {
        QStringList options;
        for (const DocumentReview::Option &option : question.options)
            options.append(option.label + QStringLiteral(" [") + option.value + u']');
        line += QStringLiteral(" Options: ") + options.join(QStringLiteral("; "));
    }
    return line;
}

// What one review reads once and the steps share.
struct ReviewInput
{
    // The reference members borrow from review()'s arguments, so a ReviewInput must not outlive
    // that call. review() fills the struct by position: a field added or moved here has to be
    // added or moved there too.
    const Document &document;
    const Business &business;
    // Used for amounts and country names; the dates in the defaults use userLocale instead.
    const QLocale &locale;
    const QTimeZone &zone;
    const QLocale &userLocale;
    DocumentKind kind;
    // True for invoices and credit notes. Other kinds, recurring templates among them, skip the
    // service date, the due date and most of the problems.
    bool billing;
    // The business's country in upper case, as the country sets and the comparisons with "DE"
    // expect it. The client's country is upper-cased separately in reviewCrossBorder.
    QString country;
    bool inEU;
    // Null while no client is chosen. reviewClient then asks for one, and the other steps must
    // test it before use.
    Client *client;
    QString taxWord;
    const QList<LineItem *> &lines;
    const Totals::Result &totals;
};

DocumentReview::Option option(const QString &value, const QString &label)
{
    return {value, label};
}

// A chosen client is listed as a default; a missing one becomes a required question, which keeps
// isReady() false.
void reviewClient(const ReviewInput &in, DocumentReview &review)
{
    if (in.client) {
        review.defaults.append(QStringLiteral("Client: ") + in.client->displayName());
        return;
    }
    const QString kind = title(in.kind).toLower();
    DocumentReview::Question question {QStringLiteral("client"),
        QStringLiteral("Who is this ") + kind + QStringLiteral(" for?"),
        QStringLiteral("Every ") + kind + QStringLiteral(" needs a client."), {}, true};
    // Up to five clients are offered, each by identifier rather than by name, so two clients with
    // the same name stay distinct.
    for (Client *client :
        DocumentReview::recentClients(in.document.managedObjectContext(), in.business, 5))
        question.options.append(
            option(client->id().toString(QUuid::WithoutBraces).toUpper(), client->displayName()));
    // Added after the known clients and without a condition, so the question has an answer even in
    // a store with no clients.
    question.options.append(
        option(QStringLiteral("new"), QStringLiteral("Someone new (create_client)")));
    review.questions.append(std::move(question));
}

// Names the invoice by its number and up to three titles, for example "The same as 2026-001:
// Design, Hosting". Lines without a title are passed over and don't use up one of the three
// places.
QString lastInvoiceLabel(const Document &invoice)
{
    QStringList titles;
    for (const LineItem *line : invoice.linesInOrder()) {
        if (titles.size() == 3)
            break;
        if (!line->title().isEmpty())
            titles.append(line->title());
    }
    return QStringLiteral("The same as ") + invoice.number() + QStringLiteral(": ")
        + titles.join(QStringLiteral(", "));
}

// Asked in place of the per-line questions when no line has content. The shortcuts run from the
// most specific to the client to the most general: unbilled time, the last invoice, then catalog
// items. The question is required even when no shortcut is found.
void askForLines(const ReviewInput &in, DocumentReview &review)
{
    DocumentReview::Question question {QStringLiteral("add_lines"),
        QStringLiteral("What should it bill for?"), QStringLiteral("It has no lines yet."), {},
        true};
    if (in.client) {
        const DocumentReview::UnbilledTime time
            = DocumentReview::unbilledTime(*in.client, in.business);
        // Time that adds up to nothing is not worth an option, so at least one billed second is
        // needed.
        if (time.seconds >= 1)
            question.options.append(option(QStringLiteral("add_unbilled_time"),
                TimeMath::hoursAndMinutes(time.seconds) + QStringLiteral(" h of unbilled time (")
                    + in.document.money(time.amount).formatted(in.locale) + u')'));
        // The document under review is passed as the exception, so it can't be offered as a copy
        // of itself.
        if (const Document *last = DocumentReview::lastInvoice(*in.client, &in.document))
            question.options.append(
                option(QStringLiteral("copy_last_invoice"), lastInvoiceLabel(*last)));
    }
    // Catalog items don't depend on a client, so they are offered even while the client is still
    // open. The "catalog:" prefix tells these values from the fixed words above.
    for (const CatalogItem *item : CatalogItem::recent(in.document.managedObjectContext(), 3))
        question.options.append(
            option(QStringLiteral("catalog:") + item->id().toString(QUuid::WithoutBraces).toUpper(),
                item->displayName() + QStringLiteral(" (")
                    + item->price(in.business).formatted(in.locale) + u')'));
    review.questions.append(std::move(question));
}

void reviewLines(const ReviewInput &in, DocumentReview &review)
{
    const QList<LineItem *> &lines = in.lines;
    // A price or a title is enough to count as content. A document with no lines, or with just
    // blank rows, therefore gets the single question of askForLines instead of one per row.
    const bool anyContent = std::any_of(lines.cbegin(), lines.cend(), [](const LineItem *line) {
        return line->unitPriceMinorUnits() != 0 || !isBlankText(line->title());
    });
    if (!anyContent) {
        askForLines(in, review);
        return;
    }
    int number = 0;
    for (const LineItem *line : lines) {
        const QString n = QString::number(++number);
        const bool priced = line->unitPriceMinorUnits() != 0;
        const QString title = TextTrim::spacesAndTabs(line->title());
        // A sub-line may go without a price of its own, so it raises no question. A sub-line that
        // has a price is still checked for a title below.
        if (!priced && line->parent())
            continue;
        // A titled line with sub-lines isn't asked for a price either. A line with neither price
        // nor title matches no branch and passes without a question, as long as another line has
        // content.
        if (!priced && !title.isEmpty() && line->children().isEmpty()) {
            review.questions.append({QStringLiteral("change_lines: line ") + n
                    + QStringLiteral(" unit_price"),
                QStringLiteral("What's the price for \u201c") + title + QStringLiteral("\u201d?"),
                QStringLiteral("It's at ")
                    + Money::zero(in.document.currencyCode()).formatted(in.locale) + u'.',
                {}, true});
        } else if (priced && title.isEmpty()) {
            review.questions.append(
                {QStringLiteral("change_lines: line ") + n + QStringLiteral(" title"),
                    QStringLiteral("What should line ") + n + QStringLiteral(" say?"),
                    QStringLiteral("It has a price but no description."), {}, true});
        }
    }
}

// The document and business charge tax, and the business is in the EU: the cross-border
// questions can apply.
bool crossBorder(const ReviewInput &in)
{
    // Quotes and other kinds that don't bill pass this test too; recurring templates are the one
    // kind left out.
    return in.kind != DocumentKind::recurring && in.inEU && !in.business.taxExempt()
        && !in.document.taxExempt();
}

// Asks about currency and about VAT across borders. These questions are all optional, so they are
// put to the user but don't make isReady() false.
void reviewCrossBorder(const ReviewInput &in, DocumentReview &review)
{
    if (!in.client)
        return;
    const Client &client = *in.client;
    const QString name = client.displayName();
    const QString clientCurrency = client.effectiveCurrencyCode(in.business);
    const QString documentCurrency = in.document.currencyCode();
    // Compared before the tax conditions, because a currency mismatch matters just as much outside
    // the EU or on a tax-exempt document.
    if (clientCurrency != documentCurrency) {
        review.questions.append({QStringLiteral("currency"),
            name + QStringLiteral(" is usually billed in ") + clientCurrency
                + QStringLiteral("; this is in ") + documentCurrency
                + QStringLiteral(". Which should it be?"),
            QStringLiteral("The currency differs from the client's."),
            {option(clientCurrency, clientCurrency), option(documentCurrency, documentCurrency)},
            false});
    }
    const QString country = client.countryCode().toUpper();
    // A client without a country is not in the set, so it doesn't count as abroad. A client in the
    // business's own country gets none of the VAT questions.
    const bool euAbroad = DocumentReview::euCountries().contains(country) && country != in.country;
    const bool hasVatID = !isBlankText(client.vatID());
    if (!crossBorder(in))
        return;
    // Comes before the test for a person on purpose of order: a client recorded as a person but
    // holding a VAT ID is still asked about reverse charge.
    if (euAbroad && hasVatID) {
        review.questions.append({QStringLiteral("reverse_charge"),
            name + QStringLiteral(" is a business in ") + countryName(country, in.locale)
                + QStringLiteral(" with a VAT ID. Use reverse charge (no VAT, with the note)?"),
            QStringLiteral("Services to EU businesses abroad are usually invoiced without VAT "
                           "under reverse charge."),
            {option(QStringLiteral("true"), QStringLiteral("Yes, reverse charge")),
                option(QStringLiteral("false"), QStringLiteral("No, charge VAT"))},
            false});
    }
    // From here on the questions assume a business client, so a person without a VAT ID is simply
    // charged tax as usual.
    if (client.kind() == ClientKind::person)
        return;
    // The counterpart of the reverse charge question: that one needs the VAT ID to be there, this
    // one needs it to be missing, so the two can't both appear.
    if (euAbroad && !hasVatID) {
        review.questions.append({QStringLiteral("update_client vat_id"),
            name + QStringLiteral(" is in ") + countryName(country, in.locale)
                + QStringLiteral(". If they're a VAT-registered business, what's their VAT ID? "
                                 "(Then reverse charge usually applies.)"),
            QStringLiteral("Invoices to EU businesses abroad usually use reverse charge, which "
                           "needs the client's VAT ID."),
            {option(QStringLiteral("none"), QStringLiteral("They have none: charge VAT as usual"))},
            false});
    } else if (!country.isEmpty() && !DocumentReview::euCountries().contains(country)) {
        // Reached for a known country outside the EU. An empty country is left alone, since
        // nothing can be concluded from it.
        review.questions.append({QStringLiteral("outside_eu"),
            name + QStringLiteral(" is a business outside the EU (")
                + countryName(country, in.locale) + QStringLiteral("). Invoice without ")
                + in.taxWord + QStringLiteral(", with the note?"),
            QStringLiteral("Services to businesses abroad are usually taxed where the client is, "
                           "not here."),
            {option(QStringLiteral("true"), QStringLiteral("Yes, no ") + in.taxWord),
                option(QStringLiteral("false"), QStringLiteral("No, charge ") + in.taxWord)},
            false});
    }
}

// Adds the dates that matter for the kind: the validity date for documents that don't bill, the
// service date and due date for those that do.
void reviewDates(const ReviewInput &in, DocumentReview &review)
{
    const Document &document = in.document;
    if (!in.billing) {
        if (document.validUntil())
            review.defaults.append(QStringLiteral("Valid until ")
                + DateText::longDate(document.validUntil(), in.userLocale, in.zone));
        return;
    }
    // Empty when the stored value matches no known kind; the test below treats that the same as no
    // service date at all.
    const std::optional<DeliveryKind> delivery
        = deliveryKindFromRawValue(document.deliveryKindRaw());
    // In these countries the service date is required, so an open one holds back isReady().
    // Elsewhere it isn't asked for.
    if (DocumentReview::serviceDateCountries().contains(in.country)
        && (!delivery || *delivery == DeliveryKind::none)) {
        review.questions.append({QStringLiteral("service_date"),
            QStringLiteral("When was the work done (or delivered)?"),
            QStringLiteral("Invoices in ") + countryName(in.country, in.locale)
                + QStringLiteral(" must give the date or period of the service."),
            {option(QStringLiteral("invoice_date"), QStringLiteral("The same day as the invoice")),
                option(QStringLiteral("last_month"), QStringLiteral("Last month")),
                option(QStringLiteral("this_month"), QStringLiteral("This month"))},
            true});
    }
    // A document without a due date gets no entry here and no question either.
    if (document.dueDate())
        review.defaults.append(QStringLiteral("Due ")
            + DateText::longDate(document.dueDate(), in.userLocale, in.zone) + QStringLiteral(" (")
            + QString::number(document.paymentTermsDays()) + QStringLiteral(" days)"));
}

void reviewDefaults(const ReviewInput &in, DocumentReview &review)
{
    const Document &document = in.document;
    const std::optional<DeliveryKind> delivery
        = deliveryKindFromRawValue(document.deliveryKindRaw());
    // Comparing an empty optional with a value is false, so an unknown delivery kind falls through
    // both branches. A kind whose dates are not filled in adds nothing.
    if ((delivery == DeliveryKind::deliveryDate || delivery == DeliveryKind::serviceDate)
        && document.deliveryStart()) {
        review.defaults.append(QStringLiteral("Service date ")
            + DateText::longDate(document.deliveryStart(), in.userLocale, in.zone));
    } else if (delivery && isPeriod(*delivery) && document.deliveryStart()
        && document.deliveryEnd()) {
        review.defaults.append(QStringLiteral("Service period ")
            + DateText::abbreviatedDate(document.deliveryStart(), in.userLocale, in.zone)
            + QStringLiteral(" \u2013 ")
            + DateText::abbreviatedDate(document.deliveryEnd(), in.userLocale, in.zone));
    }
    review.defaults.append(QStringLiteral("Language: ") + nativeName(document.language())
        + QStringLiteral(", currency: ") + document.currencyCode());
    // Exemption is tested first, so an exempt document shows its reason rather than a rate.
    // Without a reason the default says so, and reviewProblems reports it for a billing document
    // with a total other than zero.
    if (document.taxExempt()) {
        const QString note = document.taxExemptNote();
        review.defaults.append(QStringLiteral("No ") + in.taxWord + QStringLiteral(": ")
            + (note.isEmpty() ? QStringLiteral("(no reason given)") : note));
    } else if (!in.totals.taxLines.isEmpty()) {
        // last() needs a non-empty list, which the condition above ensures. One rate is named,
        // that of the last tax line, even if the document has several.
        review.defaults.append(
            in.taxWord + u' ' + Percent::format(in.totals.taxLines.last().basisPoints));
    }
}

// Collects what blocks sending. A single entry makes isReady() false, whatever the questions say.
void reviewProblems(const ReviewInput &in, DocumentReview &review)
{
    const Document &document = in.document;
    // Documents that don't bill are held to the business name alone; addresses, tax numbers and
    // VAT IDs are not checked for them.
    if (!in.billing) {
        if (isBlankText(in.business.name()))
            review.problems.append({QStringLiteral("Your business name is missing."),
                QStringLiteral("Set it with update_business_profile or in Quillmoor \u203a "
                               "Settings \u203a Business.")});
        return;
    }
    review.problems.append(DocumentReview::businessProblems(in.business, in.country, in.inEU));
    const Client *client = in.client;
    // A missing client is not repeated as a problem, because reviewClient already asks for one as
    // a required question.
    if (client) {
        if (client->name().isEmpty() && client->firstName().isEmpty())
            review.problems.append({QStringLiteral("The client has no name."),
                QStringLiteral("Give the client a name in Quillmoor \u203a Clients.")});
        // Small German invoices in euros may leave the address out.
        const bool addressRequired = in.inEU
            && !(in.country == u"DE" && document.currencyCode() == u"EUR"
                && in.totals.total <= 25000);
        // The totals are in minor units, so the German limit of 25000 is €250.00 and includes that
        // amount: at 25000 the address may be missing, at 25001 it is reported. A missing street
        // or a missing city is enough.
        if (addressRequired && (isBlankText(client->addressLine()) || isBlankText(client->city())))
            review.problems.append({client->displayName()
                    + QStringLiteral("'s address is missing; invoices must show it."),
                QStringLiteral("Ask for it and set it with update_client, or add it in Quillmoor "
                               "\u203a Clients.")});
        // Reverse charge is recognised by the wording of the note. Each text of reverseChargeNote
        // contains "196", whatever its language, and "reverse" in any case catches notes worded by
        // hand.
        const QString note = document.taxExemptNote();
        const bool reverseCharge = note.contains(QStringLiteral("196"))
            || note.contains(QStringLiteral("reverse"), Qt::CaseInsensitive);
        if (document.taxExempt() && reverseCharge && isBlankText(client->vatID()))
            review.problems.append({QStringLiteral("Reverse charge needs ") + client->displayName()
                    + QStringLiteral("'s VAT ID."),
                QStringLiteral("Ask for it and set it with update_client.")});
    }
    // Stands outside the client block, so it applies while the client is still open. A total of
    // zero needs no reason.
    if (document.taxExempt() && isBlankText(document.taxExemptNote()) && in.totals.total != 0)
        review.problems.append({QStringLiteral("It charges no ") + in.taxWord
                + QStringLiteral(" but doesn't say why."),
            QStringLiteral("Set tax_exempt_note to the reason, as your tax rules word it.")});
}

} // namespace

// Optional questions don't count here, so a review can be ready and still have something to ask;
// text() words that case separately.
bool DocumentReview::isReady() const
{
    return problems.isEmpty()
        && std::none_of(questions.cbegin(), questions.cend(),
            [](const Question &question) { return question.required; });
}

// Builds up to four sections, separated by blank lines: questions, problems, defaults and a
// closing line. Empty ones are left out, so no heading stands without content.
QString DocumentReview::text() const
{
    QStringList sections;
    if (!questions.isEmpty()) {
        QStringList lines {QStringLiteral("Ask the user (only these; one message):")};
        for (int i = 0; i < questions.size(); ++i)
            lines.append(questionLine(i + 1, questions[i]));
        sections.append(lines.join(u'\n'));
    }
    if (!problems.isEmpty()) {
        QStringList lines {QStringLiteral("Before it can be sent:")};
        for (const Problem &problem : problems)
            lines.append(QStringLiteral("- ") + problem.problem + u' ' + problem.fix);
        sections.append(lines.join(u'\n'));
    }
    if (!defaults.isEmpty())
        sections.append(QStringLiteral("Filled in: ") + defaults.join(QStringLiteral("; ")));
    // The closing line depends on what is open. With no problems and no questions it says ready;
    // with just optional questions it says to ask first. With a problem or a required question
    // there is none, as the sections above already say what to do.
    if (problems.isEmpty()) {
        if (questions.isEmpty())
            sections.append(QStringLiteral("Ready: nothing required is missing. Show the preview "
                                           "and ask before marking it sent or emailing it."));
        else if (isReady())
            sections.append(QStringLiteral("Nothing required is missing, but ask the question "
                                           "above first: it changes this invoice. Then show the "
                                           "preview."));
    }
    return sections.join(QStringLiteral("\n\n"));
}

// Carries the same findings as text() as data. The three lists are present even when empty, and
// "ready" is worked out from them at the time of the call.
JSON DocumentReview::json() const
{
    JSON::Array questionList;
    for (const Question &question : questions)
        questionList.append(reviewQuestionJSON(question));
    JSON::Array problemList;
    for (const Problem &problem : problems)
        problemList.append(JSON::fromPairs({{QStringLiteral("problem"), JSON(problem.problem)},
            {QStringLiteral("fix"), JSON(problem.fix)}}));
    JSON::Array filledIn;
    for (const QString &value : defaults)
        filledIn.append(JSON(value));
    return JSON::fromPairs({{QStringLiteral("ready"), JSON(isReady())},
        {QStringLiteral("questions"), JSON(std::move(questionList))},
        {QStringLiteral("problems"), JSON(std::move(problemList))},
        {QStringLiteral("filled_in"), JSON(std::move(filledIn))}});
}

// A new or reworded text must keep "196" or "reverse" in it, since reviewProblems finds reverse
// charge by those and then asks for the client's VAT ID.
QString DocumentReview::reverseChargeNote(DocumentLanguage language)
{
    switch (language) {
    case DocumentLanguage::german:
        return QStringLiteral(
            "Steuerschuldnerschaft des Leistungsempf\u00e4ngers (Reverse Charge, Art. 196 "
            "MwStSystRL).");
    case DocumentLanguage::french:
        return QStringLiteral(
            "Autoliquidation : TVA due par le preneur (art. 196 de la directive TVA).");
    case DocumentLanguage::spanish:
        return QStringLiteral(
            "Inversi\u00f3n del sujeto pasivo (art. 196 de la Directiva del IVA).");
    case DocumentLanguage::dutch:
        return QStringLiteral("Btw verlegd (art. 196 btw-richtlijn).");
    case DocumentLanguage::italian:
        return QStringLiteral("Inversione contabile (art. 196 direttiva IVA).");
    // English leaves the switch for the return below it, which also gives any value outside the
    // listed ones a text.
    case DocumentLanguage::english:
        break;
    }
    return QStringLiteral(
        "Reverse charge: VAT to be accounted for by the recipient (Art. 196 VAT Directive).");
}

// These texts cite article 44 and contain neither "196" nor "reverse". If one did, reviewProblems
// would take it for reverse charge and demand a VAT ID from a client outside the EU.
QString DocumentReview::outsideEUNote(DocumentLanguage language)
{
    switch (language) {
    case DocumentLanguage::german:
        return QStringLiteral("Nicht im Inland steuerbare Leistung (Leistungsort au\u00dferhalb "
                              "der EU, Art. 44 MwStSystRL).");
    case DocumentLanguage::french:
        return QStringLiteral("Prestation non soumise \u00e0 la TVA : lieu de prestation hors de "
                              "l'UE (art. 44 de la directive TVA).");
    case DocumentLanguage::spanish:
        return QStringLiteral("Operaci\u00f3n no sujeta al IVA: lugar de prestaci\u00f3n fuera "
                              "de la UE (art. 44 de la Directiva del IVA).");
    case DocumentLanguage::dutch:
        return QStringLiteral(
            "Niet belast met btw: plaats van dienst buiten de EU (art. 44 btw-richtlijn).");
    case DocumentLanguage::italian:
        return QStringLiteral("Operazione non soggetta a IVA: luogo della prestazione fuori "
                              "dall'UE (art. 44 direttiva IVA).");
    case DocumentLanguage::english:
        break;
    }
    return QStringLiteral(
        "Not subject to VAT: place of supply outside the EU (Art. 44 VAT Directive).");
}

// Lookups are case-sensitive, so callers pass codes in upper case. Greece is listed under its
// country code GR, not the EL that begins its VAT numbers.
const QSet<QString> &DocumentReview::euCountries()
{
    static const QSet<QString> codes = [] {
        QSet<QString> result;
        for (const char *code :
            {"AT", "BE", "BG", "HR", "CY", "CZ", "DK", "EE", "FI", "FR", "DE", "GR", "HU", "IE",
                "IT", "LV", "LT", "LU", "MT", "NL", "PL", "PT", "RO", "SK", "SI", "ES", "SE"})
            result.insert(QString::fromLatin1(code));
        return result;
    }();
    return codes;
}

// Used for two rules: reviewDates requires a service date in these countries, and businessProblems
// requires a tax number or VAT ID. The latter calls any member other than DE "Austria", so adding
// a country means changing that too.
const QSet<QString> &DocumentReview::serviceDateCountries()
{
    static const QSet<QString> codes {QStringLiteral("DE"), QStringLiteral("AT")};
    return codes;
}

// The lines are read first and the totals calculated from that same list, so the two agree and the
// lines aren't read again for the sums.
DocumentLines DocumentLines::read(const Document &document)
{
    DocumentLines read {document.linesInOrder(), {}};
    read.totals = DocumentTotals::calculate(document, read.lines);
    return read;
}

DocumentReview DocumentReview::review(const Document &document, const Business &business,
    QDate today, const QLocale &locale, const QTimeZone &zone, const QLocale &userLocale)
{
    // The temporary DocumentLines lives until this whole statement is done, so the references the
    // other overload takes to it stay valid throughout the review.
    return review(
        document, DocumentLines::read(document), business, today, locale, zone, userLocale);
}

DocumentReview DocumentReview::review(const Document &document, const DocumentLines &read,
    const Business &business, QDate today, const QLocale &locale, const QTimeZone &zone,
    const QLocale &userLocale)
{
    Q_UNUSED(today);
    const DocumentKind kind = document.kind();
    const QString country = business.countryCode().toUpper();
    // The values follow the order of ReviewInput's fields. The lines and totals are borrowed from
    // `read`, not copied.
    const ReviewInput in {document, business, locale, zone, userLocale, kind,
        kind == DocumentKind::invoice || kind == DocumentKind::creditNote, country,
        euCountries().contains(country), document.client(), business.taxLabelText(), read.lines,
        read.totals};
    DocumentReview review;
    // The order of these calls is the order in which the user sees the questions and their
    // numbers: client, lines, currency and VAT, then dates.
    reviewClient(in, review);
    reviewLines(in, review);
    reviewCrossBorder(in, review);
    reviewDates(in, review);
    reviewDefaults(in, review);
    reviewProblems(in, review);
    return review;
}

// Checks the business alone, without a document. The country must be in upper case, and `inEU`
// must belong to it.
QList<DocumentReview::Problem> DocumentReview::businessProblems(
    const Business &business, const QString &country, bool inEU)
{
    QList<Problem> result;
    if (isBlankText(business.name()))
        result.append({QStringLiteral("Your business name is missing."), profileFix()});
    if (inEU && (isBlankText(business.addressLine()) || isBlankText(business.city())))
        result.append(
            {QStringLiteral("Your address is missing; invoices must show it."), profileFix()});
    // Either number is enough, so the rules below apply when both are blank.
    if (!isBlankText(business.vatID()) || !isBlankText(business.taxID()))
        return result;
    // This comes before the general EU rule, as DE and AT are EU members too. Here a tax number
    // will do in place of a VAT ID, and a tax-exempt business must show one as well; elsewhere in
    // the EU an exempt business is let off.
    if (serviceDateCountries().contains(country)) {
        const QString name
            = country == u"DE" ? QStringLiteral("Germany") : QStringLiteral("Austria");
        result.append({QStringLiteral("Invoices in ") + name
                + QStringLiteral(" must show your tax number or VAT ID."),
            profileFix()});
    } else if (inEU && !business.taxExempt()) {
        result.append(
            {QStringLiteral("Your VAT ID is missing; VAT invoices must show it."), profileFix()});
    }
    return result;
}

// Lists clients by their latest document first, then fills up with the newest clients. With a
// limit of 5 and recent documents for A, A and B, the result is A, B and up to three others by
// creation date.
QList<Client *> DocumentReview::recentClients(Context *context, const Business &business, int limit)
{
    Q_UNUSED(business);
    QList<Client *> result;
    // The limit must be above zero for the loops below, which stop when the size equals it
    // exactly.
    if (!context || limit <= 0)
        return result;
    FetchRequest documents;
    // Recurring templates are left out, so a client known just from a template is found by the
    // second pass, if at all.
    documents.predicate = Predicate::isNotNull(QStringLiteral("client"))
        && Predicate::notEqual(QStringLiteral("kindRaw"), rawValue(DocumentKind::recurring));
    documents.sortDescriptors = {SortDescriptor {QStringLiteral("issueDate"), false}};
    // Bounds the work in a large store. If a few clients fill these 200 documents, the second pass
    // supplies the rest.
    documents.fetchLimit = 200;
    for (const Document *document : QuietFetch::all<Document>(context, documents)) {
        Client *client = document->client();
        // Documents come newest first, so keeping a client's first appearance ranks it by its
        // latest document.
        if (client && !result.contains(client)) {
            result.append(client);
            if (result.size() == limit)
                return result;
        }
    }
    FetchRequest clients;
    clients.sortDescriptors = {SortDescriptor {QStringLiteral("createdAt"), false}};
    for (Client *client : QuietFetch::all<Client>(context, clients)) {
        if (!result.contains(client)) {
            result.append(client);
            if (result.size() == limit)
                break;
        }
    }
    return result;
}

// Sums the billed time and its value for one client, and keeps the entries themselves in start
// order for the caller.
DocumentReview::UnbilledTime DocumentReview::unbilledTime(
    const Client &client, const Business &business)
{
    UnbilledTime result;
    result.entries = TimeInvoicing::inStartOrder(TimeInvoicing::candidates(&client, {}));
    const int64_t rounding = business.timeRoundingMinutes();
    const int64_t rate = TimeMath::hourlyRate(&client, business);
    // Rounding and pricing happen per entry before adding. Rounding the summed time once instead
    // could give a different figure.
    for (const TimeEntry *entry : std::as_const(result.entries)) {
        // Candidates are finished, so their duration needs no clock.
        const int64_t seconds
            = TimeMath::billedSeconds(*entry, rounding, entry->end().value_or(QDateTime()));
        // Saturating sums stop at the limit of the type rather than overflow, which for signed
        // integers would be undefined behaviour.
        result.seconds = Saturating::add(result.seconds, seconds);
        result.amount = Saturating::add(result.amount, TimeMath::amount(seconds, rate));
    }
    return result;
}

// Returns the client's latest invoice that has at least one top-level line, or null. Drafts are
// not told apart from sent invoices here.
Document *DocumentReview::lastInvoice(const Client &client, const Document *except)
{
    // An absent date is the distant past: it loses to any date and ties with another absence.
    const auto earlier = [](const std::optional<QDateTime> &a, const std::optional<QDateTime> &b) {
        // Strictly earlier, as sorting requires: two absent dates or two equal ones give false
        // both ways round.
        return b && (!a || *a < *b);
    };
    QList<Document *> invoices;
    for (Document *document : client.documents()) {
        // A stored kind that isn't recognised is treated as an invoice rather than dropped.
        const std::optional<DocumentKind> kind = documentKindFromRawValue(document->kindRaw());
        if ((!kind || *kind == DocumentKind::invoice) && document != except
            && !document->isDeleted())
            invoices.append(document);
    }
    // Leaves before the query, so a client without invoices needs neither a context nor a read.
    if (invoices.isEmpty())
        return nullptr;
    // The invoices with a top-level line, from one read: asking each for its lines costs a
    // query each.
    QVariantList ids;
    for (const Document *document : std::as_const(invoices))
        ids.append(QVariant::fromValue(document->objectID()));
    // A set, because the query gives one row per line: an invoice with four top-level lines
    // appears four times but counts once.
    QSet<ObjectID> withLines;
    for (const RowSnapshot &row :
        client.requireContext().fetchRows({QString::fromLatin1(LineItem::entityName),
                                              Predicate::in(QStringLiteral("document"), ids)
                                                  && Predicate::isNull(QStringLiteral("parent"))},
            {QStringLiteral("document")}))
        withLines.insert(row.values.at(0).value<ObjectID>());
    // Latest first, equal dates in the client's order.
    std::stable_sort(invoices.begin(), invoices.end(), [&](const Document *a, const Document *b) {
        // The arguments are swapped to put later dates first: a goes before b when b's date is the
        // earlier one. With issue dates of 1 and 5 March, the 5th leads. The creation date decides
        // just when neither issue date is earlier.
        return earlier(b->issueDate(), a->issueDate())
            || (!earlier(a->issueDate(), b->issueDate())
                && earlier(b->createdAt(), a->createdAt()));
    });
    // The first match in this order is the latest one. If the newest invoice is still empty, the
    // next one with lines is returned instead.
    for (Document *document : std::as_const(invoices)) {
        if (withLines.contains(document->objectID()))
            return document;
    }
    return nullptr;
}
