/*
 * Finds the document a tool's argument names and shows it as a list entry, a text description or
 * JSON. The detailed forms work from a Document and one DocumentLines reading of its lines and
 * totals; the overloads without a reading make their own, while get shares one between the review,
 * the text and the JSON so that they agree. From that reading, lines makes plain Line values,
 * which rows prints and listed turns into JSON. The short forms, line and brief, take the totals
 * cached on the document instead and read no lines.
 */
#include "core/assistant/DocumentDetails.h"

#include "core/assistant/ArgumentValues.h"
#include "core/assistant/AssistantActions.h"
#include "core/assistant/AssistantError.h"
#include "core/documents/DisplayStatus.h"
#include "core/documents/DocumentTotals.h"
#include "core/model/Business.h"
#include "core/model/Client.h"
#include "core/model/CustomUnit.h"
#include "core/model/Document.h"
#include "core/model/LineItem.h"
#include "core/model/Payment.h"
#include "core/model/Saturating.h"
#include "core/store/Context.h"
#include "core/values/DateText.h"
#include "core/values/Money.h"
#include "core/values/Percent.h"
#include "core/values/UnitLibrary.h"

namespace {

QString moneyText(int64_t minorUnits, const Document &document)
{
    return document.money(minorUnits).formatted(AssistantActions::locale());
}

// A date for use inside text: whatever iso gives that isn't a string, as for a missing date,
// becomes empty text.
QString dayText(const std::optional<QDateTime> &date, const DayCalendar &calendar)
{
    return ArgumentValues::iso(date, calendar).string().value_or(QString());
}

// The line's amount as the totals worked it out, or on its own where they hold fewer.
int64_t lineAmount(const Totals::Result &totals, qsizetype position, const LineItem &line)
{
    // The position is the line's place in DocumentLines::lines, so lineAmounts has to run in the
    // same order.
    if (position < totals.lineAmounts.size())
        return totals.lineAmounts[position];
    return Totals::amount(line.quantityThousandths(), line.unitPriceMinorUnits());
}

// Quantities are whole thousandths, so 12500 stands for 12.5.
QString quantityText(int64_t thousandths)
{
    return AssistantActions::decimalText(thousandths, 3);
}

QString serviceText(const Document &document, const DayCalendar &calendar)
{
    // A stored kind that isn't known is treated like none, giving empty text.
    const std::optional<DeliveryKind> kind = deliveryKindFromRawValue(document.deliveryKindRaw());
    if (!kind || *kind == DeliveryKind::none)
        return {};
    const QString start = dayText(document.deliveryStart(), calendar);
    // Only a period shows two days, as "start..end"; other kinds show the start alone. A period
    // without an end day reads "start..".
    if (!isPeriod(*kind))
        return start;
    return start + QStringLiteral("..") + dayText(document.deliveryEnd(), calendar);
}

} // namespace

DocumentDetails::DocumentDetails(const AssistantActions &runner)
    : m_runner(runner)
{ }

Document *DocumentDetails::find(const std::optional<JSON> &argument) const
{
    const std::optional<QString> text = argument ? argument->text() : std::nullopt;
    if (!text)
        throw AssistantError(QStringLiteral("Which document? Give its id or number."));
    FetchRequest request;
    QList<Document *> found;
    // An id is looked up among all documents, recurring ones included, unlike a number.
    if (const std::optional<QUuid> uuid = ArgumentValues::identifier(*text)) {
        request.predicate = Predicate::equal(QStringLiteral("uuid"), *uuid);
        found = m_runner.context()->fetchAs<Document>(request);
    } else {
        // SQLite's NOCASE folds ASCII only, so the numbers are compared here, read as plain
        // values; records are made only for the matches.
        request.entityName = QString::fromLatin1(Document::entityName);
        // Recurring documents are left out, so their numbers can neither match nor make another
        // document's number ambiguous.
        request.predicate
            = Predicate::notEqual(QStringLiteral("kindRaw"), rawValue(DocumentKind::recurring));
        const QString folded = ArgumentValues::caseFolded(*text);
        // Only the number column is asked for, so it is value 0 of each row. The whole number has
        // to match, not a part of it.
        for (const RowSnapshot &row :
            m_runner.context()->fetchRows(request, {QStringLiteral("number")})) {
            if (ArgumentValues::caseFolded(row.values.value(0).toString()) == folded)
                found.append(static_cast<Document *>(m_runner.context()->existingObject(row.id)));
        }
        // existingObject may give null for a row; those go before the size checks, since the code
        // below dereferences what is left.
        found.removeAll(nullptr);
    }
    if (found.isEmpty())
        throw AssistantError(QStringLiteral("There's no invoice or quote \u201c") + *text
            + QStringLiteral("\u201d. find_documents lists them."));
    // An invoice and a quote can share a number, for example. The entries give kind and id because
    // the number can't tell them apart.
    if (found.size() > 1) {
        QStringList entries;
        for (const Document *document : std::as_const(found))
            entries.append(title(document->kind()) + QStringLiteral(" [")
                + ArgumentValues::identifierText(document->uuid()) + u']');
        throw AssistantError(QStringLiteral("More than one document is numbered ") + *text
            + QStringLiteral(": ") + entries.join(QStringLiteral(", "))
            + QStringLiteral(". Use the id."));
    }
    return found.first();
}

// One entry of a list, built without reading the lines. A missing number or client is put into
// words, so the comma-separated parts keep their places.
QString DocumentDetails::line(const Document &document) const
{
    const DayCalendar &calendar = m_runner.calendar();
    const Client *client = document.client();
    return title(document.kind()) + u' '
        + (document.number().isEmpty() ? QStringLiteral("(no number)") : document.number())
        + QStringLiteral(" [") + ArgumentValues::identifierText(document.uuid())
        + QStringLiteral("], ") + (client ? client->displayName() : QStringLiteral("no client"))
        + QStringLiteral(", ") + dayText(document.issueDate(), calendar) + QStringLiteral(", ")
        + moneyText(document.cachedTotalMinorUnits(), document) + QStringLiteral(", ")
        + title(displayStatus(document, m_runner.now(), calendar), document.kind());
}

// The short object used for lists and for a client's last invoice; fields starts from it as well,
// so a key added here also appears in the full document.
JSON DocumentDetails::brief(const Document &document) const
{
    const DayCalendar &calendar = m_runner.calendar();
    const Client *client = document.client();
    const QString code = document.currencyCode();
    // What is still owed, in minor units: a total of 10000 with late fees of 500 and 4000 paid
    // leaves 6500. The saturating steps stop at the type's limits instead of wrapping. A payment
    // above the total gives a negative figure, which is passed on as it is.
    const int64_t due = Saturating::subtract(
        Saturating::add(document.cachedTotalMinorUnits(), document.cachedLateFeesMinorUnits()),
        document.cachedPaidMinorUnits());
    return JSON::fromPairs({
        {QStringLiteral("id"), JSON(ArgumentValues::identifierText(document.uuid()))},
        {QStringLiteral("number"), JSON(document.number())},
        {QStringLiteral("kind"), JSON(title(document.kind()))},
        {QStringLiteral("status"),
            JSON(title(displayStatus(document, m_runner.now(), calendar), document.kind()))},
        {QStringLiteral("client"), JSON(client ? client->displayName() : QString())},
        {QStringLiteral("issue_date"), ArgumentValues::iso(document.issueDate(), calendar)},
        {QStringLiteral("due_date"), ArgumentValues::iso(document.dueDate(), calendar)},
        {QStringLiteral("total"), m_runner.money(document.cachedTotalMinorUnits(), code)},
        {QStringLiteral("due"), m_runner.money(due, code)},
        {QStringLiteral("made_by"), JSON(document.madeBy())},
    });
}

QString DocumentDetails::describe(const Document &document) const
{
    return describe(document, DocumentLines::read(document));
}

// The opening sentence comes first and the rows follow; rows starts with its own line break, so
// nothing is needed between them.
QString DocumentDetails::describe(const Document &document, const DocumentLines &read) const
{
    return opening(document, read) + rows(lines(document, read), document.currencyCode().toUpper());
}

// The sentence on status, number, client and money. Its total and taxes come from the reading, but
// the paid amount is the one cached on the document.
QString DocumentDetails::opening(const Document &document, const DocumentLines &read) const
{
    const Totals::Result &totals = read.totals;
    const Client *client = document.client();
    QString text
        = title(displayStatus(document, m_runner.now(), m_runner.calendar()), document.kind())
        + u' ' + title(document.kind()).toLower() + u' '
        + (document.number().isEmpty() ? QStringLiteral("(no number yet)") : document.number())
        + QStringLiteral(" [") + ArgumentValues::identifierText(document.uuid()) + u']'
        + QStringLiteral(" for ")
        + (client ? client->displayName() : QStringLiteral("no client yet"))
        + QStringLiteral(": total ") + moneyText(totals.total, document);
    QStringList taxParts;
    // Without a business the label is empty, and the rest of the sentence is still made.
    const QString taxWord = m_runner.business() ? m_runner.business()->taxLabelText() : QString();
    // Each rate with tax on it gets its own part. Net 100.00 at 19% reads "net 100.00 + label 19%
    // 19.00" in the brackets; when no rate brings any tax, the brackets are left out.
    for (const Totals::TaxLine &tax : totals.taxLines) {
        if (tax.tax != 0)
            taxParts.append(taxWord + u' ' + Percent::format(tax.basisPoints) + u' '
                + moneyText(tax.tax, document));
    }
    if (!taxParts.isEmpty())
        text += QStringLiteral(" (net ") + moneyText(totals.net, document) + QStringLiteral(" + ")
            + taxParts.join(QStringLiteral(" + ")) + u')';
    // Only an invoice's due date is put into the sentence; the JSON gives the date whatever the
    // kind.
    if (document.dueDate() && document.kind() == DocumentKind::invoice)
        text += QStringLiteral(", due ")
            + DateText::longDate(
                document.dueDate(), AssistantActions::locale(), m_runner.calendar().timeZone());
    if (document.cachedPaidMinorUnits() > 0)
        text += QStringLiteral(", ") + moneyText(document.cachedPaidMinorUnits(), document)
            + QStringLiteral(" paid");
    return text + u'.';
}

QList<DocumentDetails::Line> DocumentDetails::lines(
    const Document &document, const DocumentLines &read) const
{
    QList<Line> result;
    // Unit labels need the business's library, so without a business there are no lines: the text
    // ends after its opening and the JSON has an empty array.
    if (read.lines.isEmpty() || !m_runner.business())
        return result;
    // Built once for the whole document rather than for each line.
    const UnitLibrary library = CustomUnit::library(m_runner.context(), *m_runner.business());
    // Units are worded in the document's language, not the user's.
    const DocumentLanguage language = document.language();
    result.reserve(read.lines.size());
    for (qsizetype i = 0; i < read.lines.size(); ++i) {
        const LineItem &line = *read.lines[i];
        // The values are matched to Line's members by position. Quantity, price and amount are all
        // integers, so swapping two would still compile and show wrong figures.
        result.append({line.title(), line.details(), line.unitLabel(language, library),
            line.quantityThousandths(), line.unitPriceMinorUnits(),
            lineAmount(read.totals, i, line), line.vatBasisPoints(), line.parent() != nullptr});
    }
    return result;
}

QString DocumentDetails::rows(const QList<Line> &lines, const QString &currency)
{
    if (lines.isEmpty())
        return {};
    // Takes the currency from the argument, as rows gets only plain lines and no document.
    const auto money = [&currency](int64_t minorUnits) {
        return Money(minorUnits, currency).formatted(AssistantActions::locale());
    };
    QString text = QStringLiteral("\nLines:");
    // Numbers run through sub-items too, which are only indented: a line with one sub-item gives 1
    // and 2, and the next line is 3.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const Line &line = lines[i];
        // A row reads "2. Setup: 3 hours × 50.00 = 150.00", with the currency in each amount.
        // Without a unit its space goes too.
        text += u'\n' + (line.subItem ? QStringLiteral("  ") : QString()) + QString::number(i + 1)
            + QStringLiteral(". ")
            + (line.title.isEmpty() ? QStringLiteral("(no title)") : line.title)
            + QStringLiteral(": ") + quantityText(line.quantityThousandths)
            + (line.unit.isEmpty() ? QString() : u' ' + line.unit) + QStringLiteral(" \u00d7 ")
            + money(line.unitPriceMinorUnits) + QStringLiteral(" = ") + money(line.amount);
    }
    return text;
}

JSON DocumentDetails::full(const Document &document) const
{
    return full(document, DocumentLines::read(document));
}

JSON DocumentDetails::full(const Document &document, const DocumentLines &read) const
{
    // The lines are added here and not in fields, so fields alone gives a document without them.
    JSON::Object result = fields(document, read);
    // The currency for amounts is worked out once and handed over, since listed has no runner to
    // ask.
    result.insert(QStringLiteral("lines"),
        listed(lines(document, read), m_runner.moneyCurrency(document.currencyCode())));
    return JSON(std::move(result));
}

JSON DocumentDetails::listed(const QList<Line> &lines, const QString &currency)
{
    JSON::Array listed;
    listed.reserve(lines.size());
    // Counts as rows does, so "line" 2 here is the row numbered 2 in the text.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const Line &line = lines[i];
        // Quantity and tax rate go out as formatted text, not as JSON numbers.
        listed.append(JSON::fromPairs({
            {QStringLiteral("line"), JSON(i + 1)},
            {QStringLiteral("title"), JSON(line.title)},
            {QStringLiteral("details"), JSON(line.details)},
            {QStringLiteral("quantity"), JSON(quantityText(line.quantityThousandths))},
            {QStringLiteral("unit"), JSON(line.unit)},
            {QStringLiteral("unit_price"),
                AssistantActions::moneyIn(line.unitPriceMinorUnits, currency)},
            {QStringLiteral("tax_rate"), JSON(Percent::format(line.vatBasisPoints))},
            {QStringLiteral("amount"), AssistantActions::moneyIn(line.amount, currency)},
            {QStringLiteral("sub_item"), JSON(line.subItem)},
        }));
    }
    return JSON(std::move(listed));
}

JSON::Object DocumentDetails::fields(const Document &document, const DocumentLines &read) const
{
    const DayCalendar &calendar = m_runner.calendar();
    const Totals::Result &totals = read.totals;
    const QString code = document.currencyCode();
    const Client *client = document.client();

    JSON::Array taxes;
    // Rates whose tax is zero are listed here, unlike in the opening sentence.
    for (const Totals::TaxLine &tax : totals.taxLines)
        taxes.append(
            JSON::fromPairs({{QStringLiteral("rate"), JSON(Percent::format(tax.basisPoints))},
                {QStringLiteral("amount"), m_runner.money(tax.tax, code)}}));
    JSON::Array payments;
    for (const Payment *payment : document.sortedPayments())
        payments.append(JSON::fromPairs(
            {{QStringLiteral("date"), ArgumentValues::iso(payment->date(), calendar)},
                {QStringLiteral("amount"), m_runner.money(payment->amountMinorUnits(), code)}}));

    // Dereferenced without a test because brief builds its result from pairs, so it is an object.
    // Its total and due are the cached figures, while net, tax and discounts below come from the
    // reading.
    JSON::Object result = *brief(document).object();
    result.insert(QStringLiteral("title"), JSON(document.title()));
    result.insert(QStringLiteral("currency"), JSON(code));
    result.insert(QStringLiteral("language"), JSON(rawValue(document.language())));
    // Without a client this is a null value, whereas brief's "client" is then an empty string.
    result.insert(QStringLiteral("client_id"),
        client ? JSON(ArgumentValues::identifierText(client->uuid())) : JSON());
    result.insert(QStringLiteral("net"), m_runner.money(totals.net, code));
    result.insert(QStringLiteral("tax"), JSON(std::move(taxes)));
    result.insert(QStringLiteral("discounts"), m_runner.money(totals.totalDiscount, code));
    result.insert(QStringLiteral("service"), JSON(serviceText(document, calendar)));
    result.insert(QStringLiteral("intro"), JSON(document.introText()));
    result.insert(QStringLiteral("footer"), JSON(document.outroText()));
    result.insert(QStringLiteral("tax_exempt"), JSON(document.taxExempt()));
    result.insert(QStringLiteral("tax_exempt_note"), JSON(document.taxExemptNote()));
    result.insert(QStringLiteral("payments"), JSON(std::move(payments)));
    return result;
}

ToolResult DocumentDetails::get(const JSON &arguments) const
{
    // Never null: find throws when nothing fits or several documents do.
    const Document *document = find(arguments[QStringLiteral("document")]);
    // Read once and handed to the review, the text and the JSON, so the three can't show different
    // totals and the lines aren't worked out again.
    const DocumentLines read = DocumentLines::read(*document);
    const DocumentReview review = m_runner.review(*document, read);
    QString text = describe(*document, read);
    const std::optional<DocumentStatus> status = documentStatusFromRawValue(document->statusRaw());
    // The review's text is added for drafts and for a status that can't be recognised; its JSON
    // goes into the data whatever the status.
    if (!status || *status == DocumentStatus::draft)
        text += QStringLiteral("\n\n") + review.text();
    ToolResult result {text};
    result.data = JSON::fromPairs({{QStringLiteral("document"), full(*document, read)},
        {QStringLiteral("review"), review.json()}});
    return result;
}
