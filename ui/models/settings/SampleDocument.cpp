/*
 * Builds a preview invoice in a fresh child context: first the business, then the client, the
 * invoice, the tax rate and the lines that link to it. Store errors in the two lookups and
 * numbering errors are caught where they arise and replaced by a fallback, so building goes on.
 * The returned Sample owns the context, and its document pointer is good only while that context
 * lives.
 */
#include "ui/models/settings/SampleDocument.h"

#include "core/documents/DayCalendar.h"
#include "core/documents/Numbering.h"
#include "core/model/Business.h"
#include "core/model/Client.h"
#include "core/model/Document.h"
#include "core/model/LineItem.h"
#include "core/model/TaxRate.h"
#include "core/store/Context.h"
#include "core/store/StoreError.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>

namespace {

struct Line
{
    const char16_t *title;
    qint64 quantityThousandths;
    const char16_t *unit;
    qint64 unitPriceMinorUnits;
};

// 6000 thousandths at 9500 minor units are 6 hours at 95.00, or 570.00, in a currency with two
// decimals. The three lines come to 1,939.00 before tax.
constexpr Line kLines[] = {
    {u"Design", 6000, u"hour", 9500},
    {u"Development", 12000, u"hour", 11000},
    {u"Hosting", 1000, u"month", 4900},
};

QString orElse(const QString &text, const QString &fallback)
{
    return text.isEmpty() ? fallback : text;
}

} // namespace

SampleDocument::Sample SampleDocument::make(Context *parent, Business *business)
{
    Sample sample;
    sample.context = std::make_unique<Context>(parent);
    Context *const context = sample.context.get();

    const Business *seen = business;
    try {
        seen = Business::current(context, QLocale());
    } catch (const StoreError &) {
        // The caller's record still gives the preview the user's values.
    }

    auto *client = context->insertNew<Client>();
    client->setName(QStringLiteral("Acme Inc."));
    client->setNumber(QStringLiteral("C-0042"));
    client->setAddressLine(QStringLiteral("1 Ledger Lane"));
    client->setPostalCode(orElse(seen->postalCode(), QStringLiteral("94105")));
    client->setCity(orElse(seen->city(), QStringLiteral("San Francisco")));
    client->setCountryCode(seen->countryCode());

    // The number and the due date share this one moment, so they can't fall on different sides of
    // midnight.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const DayCalendar calendar = DayCalendar::system();
    auto *document = context->insertNew<Document>();
    document->setKind(DocumentKind::invoice);
    QString number;
    try {
        // An example only: no number of the user's sequences is taken.
        number = Numbering::example(NumberedKind::invoice, now, *seen, calendar);
    } catch (const NumberingError &) {
        number = QStringLiteral("INV-0001");
    }
    document->setNumber(number);
    document->setClient(client);
    document->setCurrencyCode(seen->currencyCode());
    document->setLanguage(seen->language());
    // Negative terms become 0, which makes the invoice due today. The due date reads the value
    // back from the document, so both agree: 14 days' terms give a date 14 days from now.
    document->setPaymentTermsDays(std::max<qint16>(seen->paymentTermsDays(), 0));
    document->setDueDate(calendar.addingDays(document->paymentTermsDays(), now));
    document->setIntroText(
        orElse(seen->invoiceIntroText(), QStringLiteral("Thank you for your business.")));

    // Stays 0 when there is no default rate or it can't be read. Rates are in basis points, so
    // 1900 means 19 %.
    qint32 rate = 0;
    try {
        if (const TaxRate *defaultRate = TaxRate::defaultRate(context))
            rate = defaultRate->basisPoints();
    } catch (const StoreError &) {
        // A preview at 0 % beats no preview.
    }

    qint32 sortIndex = 0;
    for (const Line &line : kLines) {
        auto *item = context->insertNew<LineItem>();
        item->setTitle(QString::fromUtf16(line.title));
        item->setQuantityThousandths(line.quantityThousandths);
        item->setUnitPriceMinorUnits(line.unitPriceMinorUnits);
        item->setVatBasisPoints(rate);
        item->setUnit(QString::fromUtf16(line.unit));
        item->setSortIndex(sortIndex++);
        item->setDocument(document);
    }
    sample.document = document;
    return sample;
}
